#include "core/db/db.hpp"

#include "core/storage/config.hpp"
#include "core/db/dbcrypt.hpp"
#include "platform/private_files.hpp"
#include "core/storage/logger.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

namespace vantrel::core {
namespace {

// The ladder of vantrel.db: step n leaves user_version n. Each text is plain
// CREATE/ALTER/INSERT/DROP without IF NOT EXISTS, so a half-known schema fails
// loudly instead of being papered over.
constexpr std::array<std::string_view, 11> kSteps = {
    // 1
    R"sql(CREATE TABLE journal (
    id INTEGER PRIMARY KEY,
    character_id INTEGER NOT NULL,
    date TEXT NOT NULL,
    ref_type TEXT NOT NULL,
    amount REAL NOT NULL DEFAULT 0,
    balance REAL,
    first_party_id INTEGER,
    second_party_id INTEGER,
    description TEXT
);
CREATE INDEX journal_char_date ON journal (character_id, date);
CREATE TABLE transactions (
    transaction_id INTEGER PRIMARY KEY,
    character_id INTEGER NOT NULL,
    date TEXT NOT NULL,
    type_id INTEGER NOT NULL,
    quantity INTEGER NOT NULL,
    unit_price REAL NOT NULL,
    is_buy INTEGER NOT NULL,
    location_id INTEGER,
    client_id INTEGER
);
CREATE INDEX tx_char_date ON transactions (character_id, date);
CREATE TABLE networth (
    date TEXT NOT NULL,
    character_id INTEGER NOT NULL,
    wallet REAL NOT NULL DEFAULT 0,
    assets REAL NOT NULL DEFAULT 0,
    sell_orders REAL NOT NULL DEFAULT 0,
    buy_escrow REAL NOT NULL DEFAULT 0,
    PRIMARY KEY (date, character_id)
);
CREATE TABLE skill_plans (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    character_id INTEGER NOT NULL,
    name TEXT NOT NULL,
    template TEXT,
    items TEXT NOT NULL,
    updated TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE settings (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
))sql",
    // 2: wallet ids are only unique per character, so the keys become two columns.
    R"sql(BEGIN;
CREATE TABLE journal_v2 (
    id INTEGER NOT NULL,
    character_id INTEGER NOT NULL,
    date TEXT NOT NULL,
    ref_type TEXT NOT NULL,
    amount REAL NOT NULL DEFAULT 0,
    balance REAL,
    first_party_id INTEGER,
    second_party_id INTEGER,
    description TEXT,
    PRIMARY KEY (character_id, id)
);
INSERT INTO journal_v2 SELECT id, character_id, date, ref_type, amount, balance, first_party_id, second_party_id, description FROM journal;
DROP TABLE journal;
ALTER TABLE journal_v2 RENAME TO journal;
CREATE INDEX journal_char_date ON journal (character_id, date);
CREATE TABLE transactions_v2 (
    transaction_id INTEGER NOT NULL,
    character_id INTEGER NOT NULL,
    date TEXT NOT NULL,
    type_id INTEGER NOT NULL,
    quantity INTEGER NOT NULL,
    unit_price REAL NOT NULL,
    is_buy INTEGER NOT NULL,
    location_id INTEGER,
    client_id INTEGER,
    PRIMARY KEY (character_id, transaction_id)
);
INSERT INTO transactions_v2 SELECT transaction_id, character_id, date, type_id, quantity, unit_price, is_buy, location_id, client_id FROM transactions;
DROP TABLE transactions;
ALTER TABLE transactions_v2 RENAME TO transactions;
CREATE INDEX tx_char_date ON transactions (character_id, date);
PRAGMA user_version = 2;
COMMIT;)sql",
    // 3
    R"sql(CREATE TABLE wh_links (
    a INTEGER NOT NULL,
    b INTEGER NOT NULL,
    kind TEXT NOT NULL,
    first_seen REAL NOT NULL,
    last_seen REAL NOT NULL,
    character_id INTEGER NOT NULL DEFAULT 0,
    eol_at REAL,
    mass_crit INTEGER NOT NULL DEFAULT 0,
    note TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (a, b)
);
CREATE TABLE jumps (
    ts REAL NOT NULL,
    character_id INTEGER NOT NULL,
    from_id INTEGER NOT NULL,
    to_id INTEGER NOT NULL,
    kind TEXT NOT NULL,
    ship_type_id INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX jumps_char_ts ON jumps (character_id, ts))sql",
    // 4
    R"sql(CREATE TABLE signatures (
    system_id INTEGER NOT NULL,
    sig_id TEXT NOT NULL,
    grp TEXT NOT NULL DEFAULT '',
    name TEXT NOT NULL DEFAULT '',
    signal REAL NOT NULL DEFAULT 0,
    code TEXT NOT NULL DEFAULT '',
    note TEXT NOT NULL DEFAULT '',
    first_seen REAL NOT NULL,
    pasted_at REAL NOT NULL,
    PRIMARY KEY (system_id, sig_id)
))sql",
    // 5
    R"sql(ALTER TABLE wh_links ADD COLUMN code TEXT NOT NULL DEFAULT '';
ALTER TABLE wh_links ADD COLUMN sig_a TEXT NOT NULL DEFAULT '';
ALTER TABLE wh_links ADD COLUMN sig_b TEXT NOT NULL DEFAULT '';
ALTER TABLE wh_links ADD COLUMN life REAL NOT NULL DEFAULT 86400)sql",
    // 6
    R"sql(CREATE TABLE market_history (
    region_id INTEGER NOT NULL,
    type_id INTEGER NOT NULL,
    date TEXT NOT NULL,
    average REAL NOT NULL,
    highest REAL,
    lowest REAL,
    volume INTEGER,
    order_count INTEGER,
    PRIMARY KEY (region_id, type_id, date)
))sql",
    // 7
    R"sql(CREATE TABLE mining_ledger (
    character_id INTEGER NOT NULL,
    date TEXT NOT NULL,
    type_id INTEGER NOT NULL,
    solar_system_id INTEGER NOT NULL,
    quantity INTEGER NOT NULL,
    PRIMARY KEY (character_id, date, type_id, solar_system_id)
);
CREATE TABLE mining_ticks (
    ts REAL NOT NULL,
    character_id INTEGER NOT NULL,
    type_id INTEGER NOT NULL,
    solar_system_id INTEGER NOT NULL,
    quantity INTEGER NOT NULL,
    span REAL NOT NULL
);
CREATE INDEX mining_ticks_ts ON mining_ticks (ts);
CREATE TABLE mining_checks (
    character_id INTEGER PRIMARY KEY,
    checked_at REAL NOT NULL
))sql",
    // 8
    R"sql(CREATE TABLE gank_kills (
    killmail_id INTEGER PRIMARY KEY,
    time TEXT NOT NULL,
    system_id INTEGER NOT NULL,
    value REAL NOT NULL DEFAULT 0,
    attackers TEXT NOT NULL
);
CREATE INDEX gank_kills_time ON gank_kills (time))sql",
    // 9
    R"sql(CREATE TABLE industry_jobs (
    job_id INTEGER PRIMARY KEY,
    character_id INTEGER NOT NULL,
    activity INTEGER NOT NULL,
    blueprint_type_id INTEGER NOT NULL,
    product_type_id INTEGER,
    runs INTEGER NOT NULL,
    units INTEGER NOT NULL,
    cost REAL NOT NULL DEFAULT 0,
    material_cost REAL NOT NULL DEFAULT 0,
    facility_id INTEGER,
    start_date TEXT NOT NULL,
    end_date TEXT NOT NULL,
    status TEXT NOT NULL
);
CREATE INDEX industry_jobs_product ON industry_jobs (product_type_id))sql",
    // 10
    R"sql(CREATE TABLE pi_daily (
    date TEXT NOT NULL,
    character_id INTEGER NOT NULL,
    planet_id INTEGER NOT NULL,
    product_id INTEGER NOT NULL,
    units REAL NOT NULL DEFAULT 0,
    value REAL NOT NULL DEFAULT 0,
    PRIMARY KEY (date, character_id, planet_id, product_id)
))sql",
    // 11
    R"sql(CREATE TABLE dscans (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    system_id INTEGER NOT NULL,
    at REAL NOT NULL,
    text TEXT NOT NULL
);
CREATE INDEX dscans_system ON dscans (system_id, at))sql",
};

static_assert(kSteps.size() == kSchemaVersion);

constexpr std::string_view kTarget = "vantrel_core::db";
constexpr std::string_view kOwnBegin = "BEGIN;";

std::mutex g_migration_mutex;

constexpr int kBusyTimeoutMs = 30'000;

// The last connection of a process to close checkpoints; without this it would
// then delete -wal and -shm, and the next open would create, size and sync them
// anew. With a size limit set, that close empties the kept journal instead, so
// no stale frames sit beside a file that is later moved or replaced. The limit
// is twice what the automatic checkpoint lets the journal reach, so only a
// journal a large transaction swelled is cut back when it next starts over.
constexpr std::string_view kJournalSizeLimit = "PRAGMA journal_size_limit = 8388608";

Status keep_journal_files(DbConn& db) {
    int persist = 1;
    if (int rc = sqlite3_file_control(db.get(), "main", SQLITE_FCNTL_PERSIST_WAL, &persist); rc != SQLITE_OK)
        return std::unexpected(db.error(rc));
    return db.exec(kJournalSizeLimit);
}

// Two processes switching a new file to WAL at once each hold a read lock and
// want the other's gone; SQLite answers one of them "database is locked" at once
// rather than wait for ever, so that one tries again within the busy timeout.
Status use_wal(DbConn& db) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    for (int attempt = 1;; ++attempt) {
        auto r = db.exec("PRAGMA journal_mode = WAL");
        if (r || !r.error().is_sqlite(SQLITE_BUSY) || std::chrono::steady_clock::now() >= deadline) return r;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(5 * attempt, 100)));
    }
}

// One step under the write lock. The version is read again once the lock is
// held: another process (the console beside the desktop) may have taken the
// step while this one waited, and running it twice would fail on "already exists".
Result<int64_t> run_step(DbConn& db, int64_t n, std::string_view text) {
    TRY_VOID(db.exec("BEGIN IMMEDIATE"));
    auto now = user_version(db);
    if (!now) {
        (void)db.exec("ROLLBACK");
        return std::unexpected(now.error());
    }
    if (*now >= n) {
        TRY_VOID(db.exec("COMMIT"));
        return *now;
    }
    std::string batch;
    if (auto at = text.find(kOwnBegin); at != std::string_view::npos) {
        // The step sets its own version and commits; its BEGIN is the one taken above.
        batch = std::string(text.substr(at + kOwnBegin.size()));
    } else {
        batch = fmt::format("{}; PRAGMA user_version = {}; COMMIT;", text, n);
    }
    if (auto r = db.exec(batch); !r) {
        if (!sqlite3_get_autocommit(db.get())) (void)db.exec("ROLLBACK");
        return std::unexpected(r.error());
    }
    return n;
}

}  // namespace

fs::path db_path() { return config()->db_file; }

Result<DbConn> open_connection(const fs::path& path) {
    // A folder that can't be made shows as the open's own error.
    if (path.has_parent_path()) (void)platform::create_private_folders(path.parent_path());
    std::error_code ec;
    // Files a conversion left half-moved, or a cache from before caches were
    // keyed, are settled before the open could create a new file beside them.
    if (!fs::exists(path, ec)) {
        if (auto line = recover_conversion(path)) log_warn(kTarget, "{}", *line);
    }
    if (path.filename() == kEsiCacheName) {
        if (auto line = set_aside_plain_cache(path)) log_warn(kTarget, "{}", *line);
    }

    auto db = TRY(DbConn::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI));
    TRY_VOID(apply_database_key(db, path));
    TRY_VOID(keep_journal_files(db));
    return db;
}

Result<DbConn> open_db(const fs::path& path) {
    auto db = TRY(open_connection(path));
    db.busy_timeout(kBusyTimeoutMs);
    TRY_VOID(use_wal(db));

    std::scoped_lock lock(g_migration_mutex);
    int64_t version = TRY(user_version(db));
    if (version < 0) version = 0;
    for (int64_t n = 1; n <= kSchemaVersion; ++n) {
        if (n <= version) continue;
        version = TRY(run_step(db, n, kSteps[static_cast<size_t>(n - 1)]));
    }
    return db;
}

}  // namespace vantrel::core
