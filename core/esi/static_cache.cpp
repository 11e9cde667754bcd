#include "core/esi/static_cache.hpp"

#include "core/storage/config.hpp"
#include "core/db/db.hpp"
#include "core/esi/esi_clock.hpp"
#include "core/esi/esi_paging.hpp"
#include "base/json_text.hpp"
#include "core/storage/logger.hpp"
#include "core/esi/request_tracker.hpp"
#include "base/probe_cache.hpp"
#include "base/siphash.hpp"
#include "core/storage/own_changes.hpp"

#include <atomic>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>

#include <sys/stat.h>

namespace vantrel::core {

namespace json = boost::json;

namespace {

// Other processes of the program share the file; a writer waits for another
// rather than failing at once.
constexpr int kBusyTimeoutMs = 30'000;

constexpr std::string_view kNamePrefix = "name:";

constexpr std::string_view kTables =
    "PRAGMA journal_mode=WAL;\n"
    "CREATE TABLE IF NOT EXISTS static (key TEXT PRIMARY KEY, body TEXT NOT NULL, fetched_at REAL NOT NULL);\n"
    "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);\n"
    "CREATE TABLE IF NOT EXISTS ttl (key TEXT PRIMARY KEY, body TEXT NOT NULL, expires REAL NOT NULL);";

struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FileId&) const = default;
};

std::optional<FileId> file_id(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

// The process's one connection to the cache, kept open between operations:
// opening a keyed database for every read cost more than the read, and each
// last close checkpointed and deleted the journal. Every operation holds the
// mutex from finding the connection until its statements are done.
struct HeldCache {
    std::mutex mu;
    fs::path path;
    std::optional<FileId> id;
    std::optional<DbConn> db;
    DataVersionWatch watch;      // of db
    std::atomic<uint64_t> writes{0};   // this process's ttl_put and static_put calls
};

HeldCache& held() {
    static HeldCache h;
    return h;
}

// Under the mutex: the connection to `path`. A new one is opened when the one
// held is for another path, or the file at the path is no longer the one it
// holds (another program set it aside or put a new one there), so no write goes
// to a file nobody reads any more.
Result<DbConn*> connection(HeldCache& h, const fs::path& path) {
    if (h.db && h.path == path && h.id && file_id(path) == h.id) return &*h.db;
    h.watch.close();
    h.db.reset();
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    auto db = TRY(open_connection(path));
    db.busy_timeout(kBusyTimeoutMs);
    // Every entry commits by itself; with a disk flush per commit, storing the
    // thousand names of one lookup took seconds. In WAL mode NORMAL still keeps
    // the file whole through a crash; a cache may lose its last few entries.
    TRY_VOID(db.exec("PRAGMA synchronous=NORMAL"));
    // A file that can't take the tables may still be read; the statements meet
    // any problem themselves.
    (void)db.exec(kTables);
    h.path = path;
    h.id = file_id(path);
    h.db = std::move(db);
    h.watch.opened();
    return &*h.db;
}

// The key and body texts of the static rows among `keys`, 500 keys a statement.
// A chunk that can't be read is skipped; the others are still read.
void read_static_rows(DbConn& db, std::span<const std::string> keys, std::vector<std::pair<std::string, std::string>>& rows) {
    for (size_t start = 0; start < keys.size(); start += kKeysPerStatement) {
        const auto chunk = keys.subspan(start, std::min(kKeysPerStatement, keys.size() - start));
        std::string sql = "SELECT key, body FROM static WHERE key IN (";
        for (size_t i = 0; i < chunk.size(); ++i) sql += i ? ",?" : "?";
        sql += ")";
        auto st = db.prepare(sql);
        if (!st) continue;
        for (size_t i = 0; i < chunk.size(); ++i) st->bind(int(i + 1), chunk[i]);
        for (;;) {
            auto row = st->step();
            if (!row || !*row) break;
            if (st->col_null(0) || st->col_null(1)) continue;
            rows.emplace_back(st->col_text(0), st->col_text(1));
        }
    }
}

// The fingerprint a ttl entry is noted under in the tracker.
uint64_t body_hash(std::string_view body) {
    std::string framed(body);
    framed.push_back('\xFF');
    return siphash13(0, 0, framed);
}

std::string name_key(int64_t id) { return std::string(kNamePrefix) + std::to_string(id); }

std::optional<int64_t> id_of_name_key(std::string_view key) {
    if (!key.starts_with(kNamePrefix)) return std::nullopt;
    key.remove_prefix(kNamePrefix.size());
    int64_t id = 0;
    auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), id);
    if (key.empty() || ec != std::errc() || end != key.data() + key.size()) return std::nullopt;
    return id;
}

void store_names(const StaticCache& cache, const std::map<int64_t, std::string>& names,
                 std::map<int64_t, std::string>& result) {
    std::vector<std::pair<std::string, json::value>> entries;
    entries.reserve(names.size());
    for (const auto& [id, name] : names) entries.emplace_back(name_key(id), json::string(name));
    // The names are good whether or not they could be kept for next time.
    (void)static_put(cache.path, entries);
    for (const auto& [id, name] : names) result[id] = name;
}

}  // namespace

StaticCache open_static_cache() { return static_cache_open_at(config()->static_cache_file); }

StaticCache static_cache_open_at(const fs::path& path) {
    auto& h = held();
    std::lock_guard lock(h.mu);
    (void)connection(h, path);
    return StaticCache{path};
}

// ---------------------------------------------------------------- ttl

Result<std::optional<json::value>> ttl_get(const StaticCache& cache, std::string_view key) {
    auto entry = TRY(ttl_get_entry(cache, key));
    if (!entry) return std::nullopt;
    return esi_parse_body(entry->body);
}

Result<std::optional<TtlEntry>> ttl_get_entry(const StaticCache& cache, std::string_view key) {
    std::string body;
    double expires = 0;
    {
        auto& h = held();
        std::lock_guard lock(h.mu);
        DbConn* db = TRY(connection(h, cache.path));
        auto st = TRY(db->prepare("SELECT body, expires FROM ttl WHERE key = ?1"));
        st.bind(1, key);
        if (!TRY(st.step())) return std::nullopt;
        body = st.col_text(0);
        expires = st.col_double(1);
    }

    const double now = esi_now();
    if (!(expires > now) && !track_allows_stale()) return std::nullopt;
    const uint64_t fingerprint = body_hash(body);
    track_note_reply(key, fingerprint, expires, now);
    return TtlEntry{std::move(body), expires, fingerprint};
}

namespace {

uint64_t read_generation(const StaticCache& cache) {
    // The file is looked at before the lock is taken.
    const auto id = file_id(cache.path);
    auto& h = held();
    std::lock_guard lock(h.mu);
    Result<DbConn*> db = h.db && h.path == cache.path && h.id && id == h.id ? Result<DbConn*>(&*h.db)
                                                                            : connection(h, cache.path);
    if (!db) return 0;   // nothing can be read, so nothing kept is confirmed either
    return h.watch.generation(**db);
}

}  // namespace

// Asked for every page: the file is looked at again only when this process
// changed something since, or the last look is older than the period.
uint64_t static_cache_generation(const StaticCache& cache) {
    static ProbeCache* probes = new ProbeCache(kOtherProgramsShowWithin);
    const uint64_t key = std::hash<std::string_view>{}(cache.path.native());
    const uint64_t changes = own_changes() + static_cache_writes();
    return probes->get(key, changes, [&] { return read_generation(cache); });
}

uint64_t static_cache_writes() { return held().writes.load(std::memory_order_acquire); }

Status ttl_put(const StaticCache& cache, std::string_view key, const json::value& value, double lifetime_seconds) {
    const std::string body = json_compact(value);
    const double now = esi_now();
    // Noted before the write: the page used this value whether or not it could be kept.
    track_note_reply(key, body_hash(body), now + lifetime_seconds, now);

    auto& h = held();
    std::lock_guard lock(h.mu);
    h.writes.fetch_add(1, std::memory_order_acq_rel);
    DbConn* db = TRY(connection(h, cache.path));
    auto st = TRY(db->prepare("INSERT OR REPLACE INTO ttl VALUES (?1, ?2, ?3)"));
    st.bind(1, key).bind(2, body).bind(3, esi_now() + lifetime_seconds);
    return st.run();
}

// ---------------------------------------------------------------- static

std::map<std::string, json::value> static_get_many(const fs::path& path, std::span<const std::string> keys) {
    std::map<std::string, json::value> found;
    if (keys.empty()) return found;
    std::vector<std::pair<std::string, std::string>> rows;   // parsed once the connection is free again
    {
        auto& h = held();
        std::lock_guard lock(h.mu);
        auto db = connection(h, path);
        if (!db) return found;
        read_static_rows(**db, keys, rows);
    }
    for (auto& [key, body] : rows) found.insert_or_assign(std::move(key), esi_parse_body(body));
    return found;
}

Status static_put(const fs::path& path, std::span<const std::pair<std::string, json::value>> entries) {
    auto& h = held();
    std::lock_guard lock(h.mu);
    h.writes.fetch_add(1, std::memory_order_acq_rel);
    DbConn* db = TRY(connection(h, path));
    auto st = TRY(db->prepare("INSERT OR REPLACE INTO static VALUES (?1, ?2, ?3)"));
    for (const auto& [key, value] : entries) {
        if (value.is_null()) continue;
        st.reset();
        st.bind(1, key).bind(2, json_compact(value)).bind(3, esi_now());
        TRY_VOID(st.run());
    }
    return ok();
}

std::optional<json::value> static_lookup(const StaticCache& cache, std::string_view key) {
    const std::string k(key);
    auto found = static_get_many(cache.path, std::span(&k, 1));
    auto it = found.find(k);
    if (it == found.end()) return std::nullopt;
    return std::move(it->second);
}

EsiResult<json::value> static_fetch(const StaticCache& cache, const EsiClient& client, std::string_view route) {
    // A null here is a row that no longer reads as JSON; fetching it again mends it.
    if (auto stored = static_lookup(cache, route); stored && !stored->is_null()) return std::move(*stored);
    json::value value = TRY(esi_get(client, route));
    const std::pair<std::string, json::value> entry{std::string(route), value};
    (void)static_put(cache.path, std::span(&entry, 1));
    return value;
}

// ---------------------------------------------------------------- names

std::map<int64_t, std::string> static_names(const StaticCache& cache, const EsiClient& client,
                                            std::span<const int64_t> ids) {
    std::vector<int64_t> wanted;
    std::vector<std::string> keys;
    for (int64_t id : ids) {
        if (id < kFirstNamedId || id > kLastNamedId) continue;
        wanted.push_back(id);
        keys.push_back(name_key(id));
    }

    std::map<int64_t, std::string> result;
    for (auto& [key, value] : static_get_many(cache.path, keys)) {
        auto id = id_of_name_key(key);
        if (id && value.is_string()) result[*id] = std::string(value.get_string());
    }

    std::vector<int64_t> missing;
    for (int64_t id : wanted)
        if (!result.contains(id)) missing.push_back(id);
    if (missing.empty()) return result;

    auto fetched = fetch_missing_names(client, missing);
    if (fetched) {
        store_names(cache, *fetched, result);
    } else {
        log_warn(kCacheLogTarget, "{}{}", kNameLookupStoppedText, esi_error_text(fetched.error()));
        store_names(cache, fetched.error().extra, result);
    }
    return result;
}

EsiResult<std::map<int64_t, std::string>> fetch_missing_names(const EsiClient& client, std::span<const int64_t> ids) {
    std::vector<int64_t> sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());

    std::map<int64_t, std::string> names;
    for (size_t start = 0; start < sorted.size(); start += kNamesPerRequest) {
        const auto batch = std::span(sorted).subspan(start, std::min(kNamesPerRequest, sorted.size() - start));
        std::map<int64_t, std::string> batch_names;
        if (auto r = esi_universe_names(client, batch, batch_names); !r) {
            EsiError e = std::move(r.error());
            e.extra = std::move(names);
            return std::unexpected(std::move(e));
        }
        names.merge(batch_names);
    }
    return names;
}

}  // namespace vantrel::core
