// esi_cache.db: ESI replies of the kept routes on disk between runs (body, entity
// tag, page count per reply key), behind one process-wide connection, and the
// lookup over the reply memory and this file that esi_fetch and the paged readers
// use. esi_fetch writes it, removing a pilot purges its rows.
#pragma once
#include "core/db/sqlite.hpp"
#include "core/esi/reply_memory.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::core {

inline constexpr std::string_view kEsiStoreLogTarget = "vantrel_core::esi_store";
inline constexpr size_t kEsiStoreMaxBody = 2'097'152;   // 2 MiB

struct ReplyRow {
    std::optional<std::string> etag;
    std::string body;
    std::optional<std::string> pages;   // the X-Pages text
};

// Keys named by a token hash have no pilot part that a purge could find, so
// their replies stay in memory only.
bool reply_key_may_be_stored(std::string_view key);

// The stored row of a key, or nothing (also when the store can't be read).
std::optional<ReplyRow> reply_get(std::string_view key);
// The stored reply of a key (null when there is none): from the memory, or for a
// kept route from esi_cache.db (then remembered, with only x-pages and an expiry of 0).
SharedReply esi_reply_lookup(std::string_view key, bool kept);

// Stores a row; a body over 2 MiB is refused. Failures are dropped.
void reply_put(std::string_view key, const ReplyRow& row);
// Removes a pilot's replies from the memory and from the file.
void purge_pilot_replies(int64_t character_id);

// Sets up a freshly opened connection: WAL, NORMAL writes, a 2 s busy time-out,
// the table, and pruning of rows older than 30 days.
Status open_reply_store(DbConn& db, double now);

// Tests: closes the one connection, so the next operation opens the file again.
void close_reply_store_for_tests();

}  // namespace vantrel::core
