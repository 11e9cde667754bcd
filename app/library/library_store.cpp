/*
 * Opens the SQLite file, sets up its tables, and reads and writes the key-value rows of kept.
 * Opening takes two steps, the connection and then the schema batch, and a failure of either gets
 * the same leading text. Reads of kept values turn a failure into nothing or JSON null, while
 * writes and deletes hand an error back. The made-from text is built from such forgiving reads, so
 * a part that can't be read leaves an empty or null item instead of stopping the caller.
 */
#include "app/library/library_store.hpp"

#include "base/ascii.hpp"
#include "base/json_text.hpp"
#include "base/number_text.hpp"
#include "core/db/db.hpp"
#include "core/sde/universe_db.hpp"
#include "core/storage/config.hpp"

#include <boost/json/parse.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace vantrel::app {

namespace {

namespace json = boost::json;

constexpr std::string_view kOpeningBatch =
    "PRAGMA journal_mode = WAL;"
    "PRAGMA busy_timeout = 10000;"
    "CREATE TABLE IF NOT EXISTS pages (title TEXT PRIMARY KEY, rev INTEGER NOT NULL, edited TEXT NOT NULL, "
    "text TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS members (category TEXT NOT NULL, title TEXT NOT NULL, PRIMARY KEY (category, title));"
    "CREATE TABLE IF NOT EXISTS kept (key TEXT PRIMARY KEY, value TEXT NOT NULL);";

constexpr size_t kKeptJsonDepth = 128;

// Two connections switching a new file to WAL at once each hold a read lock
// and want the other's gone; SQLite answers one of them "database is locked"
// at once instead of waiting, so the batch, which changes nothing the second
// time, runs again until the busy timeout has passed.
Status run_opening_batch(core::DbConn& db) {
    // Fixed before the first try and looked at only after a failed one, so the batch runs at least
    // once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLibraryBusyTimeoutMs);
    for (int attempt = 1;; ++attempt) {
        auto done = db.exec(kOpeningBatch);
        if (done || !done.error().is_sqlite(SQLITE_BUSY) || std::chrono::steady_clock::now() >= deadline) return done;
        // Waits 5 ms after the first try, 10 ms after the second, and so on, up to 100 ms from the
        // twentieth.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(5 * attempt, 100)));
    }
}

}  // namespace

std::filesystem::path library_db_path() { return core::config()->data_dir / kLibraryFileName; }

Result<core::DbConn> open_library_db() {
    auto db = core::open_connection(library_db_path());
    if (!db) return std::unexpected(db.error().retold(std::string(kLibraryCantOpen) + db.error().text));
    // The batch sets the same wait; set first, it also covers the batch's own tables.
    db->busy_timeout(kLibraryBusyTimeoutMs);
    if (auto done = run_opening_batch(*db); !done) {
        db->close();
        return std::unexpected(done.error().retold(std::string(kLibraryCantOpen) + done.error().text));
    }
    // *db names an object inside the result, so without the move the return would try to copy the
    // connection.
    return std::move(*db);
}

Error library_write_error(const Error& db_error) {
    return db_error.retold(std::string(kLibraryCantWrite) + db_error.text);
}

Status library_kept_put(core::DbConn& db, std::string_view key, std::string_view value) {
    auto st = db.prepare(kKeptPutSql);
    if (!st) return std::unexpected(library_write_error(st.error()));
    st->bind(1, key).bind(2, value);
    if (auto done = st->run(); !done) return std::unexpected(library_write_error(done.error()));
    return ok();
}

std::optional<std::string> library_kept_text(core::DbConn& db, std::string_view key) {
    auto st = db.prepare(kKeptGetSql);
    if (!st) return std::nullopt;
    st->bind(1, key);
    auto row = st->step();
    if (!row || !*row) return std::nullopt;
    return st->col_text(0);
}

boost::json::value library_kept_get(core::DbConn& db, std::string_view key) {
    auto text = library_kept_text(db, key);
    // A stored JSON null looks the same to the caller as a missing key or bad text.
    if (!text) return nullptr;
    json::parse_options options;
    options.max_depth = kKeptJsonDepth;
    json::error_code ec;
    // This overload reports bad text through ec instead of throwing.
    json::value v = json::parse(*text, ec, json::storage_ptr(), options);
    if (ec) return nullptr;
    return v;
}

std::string library_made_from(core::DbConn& db) {
    const json::value prices = library_kept_get(db, kKeptPrices);
    // Points into prices, which therefore has to live until the text below is formatted. A kept
    // value that is no object counts as one without "at".
    const json::value* at = prices.is_object() ? prices.get_object().if_contains("at") : nullptr;
    // With release "R" and neither wiki_at nor prices kept, this gives "1 R  null": the empty item
    // leaves two blanks in a row, so the other items keep their places.
    return fmt::format("{} {} {} {}", kLibraryRulesVersion, universe_released(kReleasedBoundSql),
                       library_kept_text(db, kKeptWikiAt).value_or(""),
                       at ? json_text(*at, {.sort_keys = true}) : std::string("null"));
}

Result<int> delete_wiki_page(core::DbConn& db, std::string_view title) {
    auto st = TRY(db.prepare(kPageDeleteSql));
    st.bind(1, title);
    TRY_VOID(st.run());
    // SQLite counts the rows of the connection's latest write, so this must directly follow the
    // run. The title is the primary key, so the count is 0 or 1.
    return db.changes();
}

std::string universe_released(std::string_view sql) {
    // Read-only: a missing file must stay missing, for the static-data check.
    auto db = core::DbConn::open(core::universe_db_path(), SQLITE_OPEN_READONLY);
    if (!db) return "";
    auto st = db->prepare(sql);
    if (!st) return "";
    // kReleasedSql has its key written in and no parameter, so binding index 1 there would be out
    // of range.
    if (sqlite3_bind_parameter_count(st->get()) > 0) st->bind(1, "released");
    auto row = st->step();
    if (!row || !*row) return "";
    return st->text_at(0).value_or("");
}

std::string library_time_text(double unix_seconds) { return plain_decimal_text(unix_seconds); }

std::optional<double> read_library_time(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return parse_decimal_f64(*text);
}

}  // namespace vantrel::app
