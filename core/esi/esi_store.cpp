/*
 * Answers reads of ESI replies from the reply memory first and an SQLite file second, and writes,
 * prunes and purges that file's rows. Reads, writes and purges share one connection, opened on
 * first use, and hold one mutex from finding it until their statement is gone. A file that can't
 * be opened or set up turns a read into a miss and a write into nothing; the next operation tries
 * to open it again.
 */
#include "core/esi/esi_store.hpp"

#include "core/storage/config.hpp"
#include "core/db/db.hpp"
#include "core/esi/esi_clock.hpp"
#include "core/esi/esi_error.hpp"
#include "core/storage/logger.hpp"
#include "core/esi/reply_memory.hpp"

#include <mutex>

namespace vantrel::core {

namespace {

constexpr double kPruneAge = 2'592'000;   // 30 days

struct ReplyStore {
    std::mutex mu;
    std::optional<DbConn> db;
};

ReplyStore& store() {
    static ReplyStore s;
    return s;
}

// Under the store's mutex: the open connection, opening it on first use.
DbConn* connection(ReplyStore& s) {
    // The pointer holds only while the caller keeps the mutex, as closing the store destroys the
    // connection.
    if (s.db) return &*s.db;
    const fs::path file = config()->data_dir / "esi_cache.db";
    auto db = open_connection(file);
    if (!db) {
        log_warn(kEsiStoreLogTarget, "ESI reply store: {}", db.error().text);
        return nullptr;
    }
    if (auto r = open_reply_store(*db, esi_now()); !r) {
        log_warn(kEsiStoreLogTarget, "ESI reply store: {}", r.error().text);
        return nullptr;
    }
    // Kept only once its setup has succeeded; after a failure above, the local connection goes and
    // the slot stays empty.
    s.db = std::move(*db);
    return &*s.db;
}

}  // namespace

bool reply_key_may_be_stored(std::string_view key) { return !key.starts_with("token:"); }

Status open_reply_store(DbConn& db, double now) {
    TRY_VOID(db.exec(
        "PRAGMA journal_mode = WAL;\n"
        "PRAGMA synchronous = NORMAL;\n"
        "PRAGMA busy_timeout = 2000;\n"
        "CREATE TABLE IF NOT EXISTS replies (\n"
        "key TEXT PRIMARY KEY, etag TEXT, body BLOB NOT NULL, pages TEXT, saved REAL NOT NULL);"));
    auto st = TRY(db.prepare("DELETE FROM replies WHERE saved < ?1"));
    // Age runs from the last write of the row: with now at 10,000,000, rows saved before 7,408,000
    // go and one saved exactly then stays.
    st.bind(1, now - kPruneAge);
    return st.run();
}

std::optional<ReplyRow> reply_get(std::string_view key) {
    if (!reply_key_may_be_stored(key)) return std::nullopt;
    auto& s = store();
    std::lock_guard lock(s.mu);
    DbConn* db = connection(s);
    if (!db) return std::nullopt;
    auto st = db->prepare("SELECT etag, body, pages FROM replies WHERE key = ?1");
    if (!st) return std::nullopt;
    st->bind(1, key);
    auto row = st->step();
    // A failed step and an absent row are the same miss to the caller.
    if (!row || !*row) return std::nullopt;
    ReplyRow out;
    if (!st->col_null(0)) out.etag = st->col_text(0);
    out.body = st->col_blob(1);
    if (!st->col_null(2)) out.pages = st->col_text(2);
    return out;
}

void reply_put(std::string_view key, const ReplyRow& row) {
    // Tested before the lock, so a refused reply opens no file; a body of exactly kEsiStoreMaxBody
    // bytes is still stored.
    if (row.body.size() > kEsiStoreMaxBody || !reply_key_may_be_stored(key)) return;
    auto& s = store();
    std::lock_guard lock(s.mu);
    DbConn* db = connection(s);
    if (!db) return;
    auto st = db->prepare("INSERT OR REPLACE INTO replies (key, etag, body, pages, saved) VALUES (?1, ?2, ?3, ?4, ?5)");
    if (!st) return;
    st->bind(1, key).bind(2, row.etag).bind_blob(3, row.body).bind(4, row.pages).bind(5, esi_now());
    (void)st->run();
}

SharedReply esi_reply_lookup(std::string_view key, bool kept) {
    if (auto hit = reply_memory().find(key)) return hit;
    if (!kept) return nullptr;
    // The memory's lock is not held here: a disk read must not stall every other reader.
    auto row = reply_get(key);
    if (!row) return nullptr;
    StoredReply reply;
    // Hashed before the next line moves the body out of the row.
    reply.fingerprint = sip_hash_str(row->body);
    reply.body = std::move(row->body);
    if (row->pages && is_header_value_text(*row->pages)) reply.headers.add("X-Pages", *row->pages);
    reply.etag = std::move(row->etag);
    reply.expires = 0;
    return reply_memory_put(std::string(key), std::move(reply));
}

void purge_pilot_replies(int64_t character_id) {
    const std::string prefix = fmt::format("char:{}", character_id);
    // The memory is cleared before the store's mutex is taken: the two locks are never held together.
    reply_memory_forget_pilot(prefix);
    auto& s = store();
    std::lock_guard lock(s.mu);
    DbConn* db = connection(s);
    auto warn = [] { log_warn(kEsiStoreLogTarget, "ESI reply store: couldn't delete a removed pilot's replies"); };
    if (!db) return warn();
    // The "|" ends the id: for "char:12" the first 8 characters are compared with "char:12|", so
    // the rows of "char:123" stay.
    auto st = db->prepare("DELETE FROM replies WHERE substr(key, 1, length(?1) + 1) = ?1 || '|'");
    if (!st) return warn();
    st->bind(1, prefix);
    if (!st->run()) warn();
}

void close_reply_store_for_tests() {
    auto& s = store();
    std::lock_guard lock(s.mu);
    s.db.reset();
}

}  // namespace vantrel::core
