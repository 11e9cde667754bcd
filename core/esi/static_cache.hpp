// static_cache.db: ESI documents that never change once published (types,
// stations, killmails, the names of ids) in `static`, and documents the caller
// gives a lifetime in `ttl`. Pages and jobs open a StaticCache where they need
// one; the operations share one long-lived connection behind a mutex.
#pragma once
#include "core/esi/esi_client.hpp"
#include "base/result.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::core {

namespace fs = std::filesystem;

inline constexpr std::string_view kCacheLogTarget = "vantrel_core::cache";
inline constexpr std::string_view kNameLookupStoppedText = "Name lookup stopped early: ";

// Ids that can name something in EVE; others are never looked up.
inline constexpr int64_t kFirstNamedId = 1;
inline constexpr int64_t kLastNamedId = 999'999'999'999;
// ESI takes at most this many ids in one /universe/names request.
inline constexpr size_t kNamesPerRequest = 1000;
// Keys read with one statement (SQLite's limit on bound parameters is far above).
inline constexpr size_t kKeysPerStatement = 500;

// Only the file's path. The process holds one connection, to the path last used,
// and opens it again when the file at that path is replaced.
struct StaticCache {
    fs::path path;
};

// The cache of the configured data folder. Never fails: the file and its tables
// are made on the way when they can be, and later operations meet any problem.
StaticCache open_static_cache();
StaticCache static_cache_open_at(const fs::path& path);

// A ttl entry: its value while fresh; past its expiry only on a thread whose
// tracker allows stale data (and the tracker then counts it as stale).
Result<std::optional<boost::json::value>> ttl_get(const StaticCache& cache, std::string_view key);
Status ttl_put(const StaticCache& cache, std::string_view key, const boost::json::value& value, double lifetime_seconds);

// What ttl_get finds, before it is parsed (esi_parse_body gives the value), with
// the entry's expiry and the fingerprint the tracker notes: for a caller that
// keeps what it worked out of an entry, to know the entry again without parsing
// it, or until when it holds (see static_cache_generation).
struct TtlEntry {
    std::string body;
    double expires = 0;
    uint64_t fingerprint = 0;
};
Result<std::optional<TtlEntry>> ttl_get_entry(const StaticCache& cache, std::string_view key);

// A number that changes whenever the cache's entries may have changed other than
// through this process's own ttl_put and static_put: the file opened again (or
// another file at the path), or another connection's commit, another program's
// included. What a caller keeps of an entry holds while it stays the same; 0
// (the file can't be read) confirms nothing.
uint64_t static_cache_generation(const StaticCache& cache);
// How many ttl_put and static_put calls this process has made: with the
// generation, a number that changes with every change of the cache.
uint64_t static_cache_writes();

// The static entries found among `keys` (nothing when the file can't be read).
std::map<std::string, boost::json::value> static_get_many(const fs::path& path, std::span<const std::string> keys);
// Writes entries in order, each by itself; the first failure stops and is
// returned, the entries before it stay. A JSON null is no document and is not
// written: a static entry is never fetched again, so it must not stand for
// "ESI said nothing".
Status static_put(const fs::path& path, std::span<const std::pair<std::string, boost::json::value>> entries);

// A route's document from the cache, else from ESI (then stored).
EsiResult<boost::json::value> static_fetch(const StaticCache& cache, const EsiClient& client, std::string_view route);
// A stored static entry, without ever asking ESI.
std::optional<boost::json::value> static_lookup(const StaticCache& cache, std::string_view key);

// The names of ids from 1 to 999,999,999,999, from the cache ("name:<id>") and
// from ESI for the ones it lacks. Ids that can't be resolved are left out.
std::map<int64_t, std::string> static_names(const StaticCache& cache, const EsiClient& client,
                                            std::span<const int64_t> ids);

// The names of `ids` from ESI, 1000 a request. The first failing request ends
// the work; its error carries in `extra` the names of the requests before it.
EsiResult<std::map<int64_t, std::string>> fetch_missing_names(const EsiClient& client, std::span<const int64_t> ids);

}  // namespace vantrel::core
