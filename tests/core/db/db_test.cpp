/*
 * Checks that open_db brings a database to the current schema, version 11, from wherever it
 * starts: no file, an early plain file, a half-migrated one, or several threads and processes at
 * once. The expected schema stands in kTables and kIndexes; expect_full_schema compares it with
 * what SQLite reports, read through column_texts and table_shape. Tests that need an older file
 * write one with make_plain_db and let open_db migrate it. The process tests fork children that
 * share only the data folder and some pipes, and judge by what is on disk afterwards. The rest
 * covers file modes and the quoting of SQL text.
 */
#include "core/db/db.hpp"

#include "core/db/dbcrypt.hpp"
#include "core/storage/seal.hpp"
#include "tests/core/db/plain_db.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <map>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>
#include <sys/stat.h>

namespace vantrel::core {
namespace {

using test::first_bytes;
using test::kPlainHeader;
using test::make_plain_db;
using test::TempHome;

constexpr auto kUserKey = TempHome::Sealing::UserKey;

// Runs a query and gives each row as one string with its columns joined by a bar. NULL is spelled
// out and an empty text is left empty, so a row of 8, NULL and '' becomes "8|NULL|".
std::vector<std::string> column_texts(DbConn& db, std::string_view sql) {
    std::vector<std::string> rows;
    auto st = db.prepare(sql);
    // EXPECT and a plain return, as ASSERT can't be used in a function that returns a value.
    EXPECT_TRUE(st) << sql;
    if (!st) return rows;
    // An error while stepping ends the loop just as the last row does, so it shows in the caller's
    // comparison as rows that are missing.
    while (st->step().value_or(false)) {
        std::string row;
        for (int i = 0; i < st->column_count(); ++i) {
            if (i) row += '|';
            row += st->col_null(i) ? "NULL" : st->col_text(i);
        }
        rows.push_back(row);
    }
    return rows;
}

// "name TYPE[ NN][ =default][ pkN]" for each column, in table order.
std::string table_shape(DbConn& db, const std::string& table) {
    std::string out;
    // table_info gives one row per column: 1 is the name, 2 the type, 3 the NOT NULL flag, 4 the
    // default and 5 the place in the primary key. A table that doesn't exist gives no rows, hence
    // an empty shape that matches no entry.
    auto st = db.prepare(fmt::format("PRAGMA table_info(\"{}\")", table));
    if (!st) return "no table_info";
    while (st->step().value_or(false)) {
        if (!out.empty()) out += " | ";
        out += st->col_text(1) + " " + st->col_text(2);
        if (st->col_int(3)) out += " NN";
        // The default is the text of its expression, so an empty string shows as ='' and can't be
        // taken for a column without a default.
        if (!st->col_null(4)) out += " =" + st->col_text(4);
        // The number is the column's place in the key, counted from 1, and 0 outside it. In
        // journal the key is (character_id, id), so id comes first in the table but is marked pk2.
        if (st->col_int(5)) out += fmt::format(" pk{}", st->col_int(5));
    }
    return out;
}

// The tables as they stand after the last step, by name. Column order counts: a column that a step
// adds to an existing table comes last, so a fresh database has to end up with that same order. A
// new step needs its change here and the version number raised in the tests.
const std::map<std::string, std::string> kTables = {
    {"settings", "key TEXT pk1 | value TEXT NN"},
    {"journal",
     "id INTEGER NN pk2 | character_id INTEGER NN pk1 | date TEXT NN | ref_type TEXT NN | amount REAL NN =0 | "
     "balance REAL | first_party_id INTEGER | second_party_id INTEGER | description TEXT"},
    {"transactions",
     "transaction_id INTEGER NN pk2 | character_id INTEGER NN pk1 | date TEXT NN | type_id INTEGER NN | "
     "quantity INTEGER NN | unit_price REAL NN | is_buy INTEGER NN | location_id INTEGER | client_id INTEGER"},
    {"networth",
     "date TEXT NN pk1 | character_id INTEGER NN pk2 | wallet REAL NN =0 | assets REAL NN =0 | "
     "sell_orders REAL NN =0 | buy_escrow REAL NN =0"},
    {"skill_plans",
     "id INTEGER pk1 | character_id INTEGER NN | name TEXT NN | template TEXT | items TEXT NN | "
     "updated TEXT NN =datetime('now')"},
    {"wh_links",
     "a INTEGER NN pk1 | b INTEGER NN pk2 | kind TEXT NN | first_seen REAL NN | last_seen REAL NN | "
     "character_id INTEGER NN =0 | eol_at REAL | mass_crit INTEGER NN =0 | note TEXT NN ='' | code TEXT NN ='' | "
     "sig_a TEXT NN ='' | sig_b TEXT NN ='' | life REAL NN =86400"},
    {"jumps",
     "ts REAL NN | character_id INTEGER NN | from_id INTEGER NN | to_id INTEGER NN | kind TEXT NN | "
     "ship_type_id INTEGER NN =0"},
    {"signatures",
     "system_id INTEGER NN pk1 | sig_id TEXT NN pk2 | grp TEXT NN ='' | name TEXT NN ='' | signal REAL NN =0 | "
     "code TEXT NN ='' | note TEXT NN ='' | first_seen REAL NN | pasted_at REAL NN"},
    {"market_history",
     "region_id INTEGER NN pk1 | type_id INTEGER NN pk2 | date TEXT NN pk3 | average REAL NN | highest REAL | "
     "lowest REAL | volume INTEGER | order_count INTEGER"},
    {"mining_ledger",
     "character_id INTEGER NN pk1 | date TEXT NN pk2 | type_id INTEGER NN pk3 | solar_system_id INTEGER NN pk4 | "
     "quantity INTEGER NN"},
    {"mining_ticks",
     "ts REAL NN | character_id INTEGER NN | type_id INTEGER NN | solar_system_id INTEGER NN | quantity INTEGER NN | "
     "span REAL NN"},
    {"mining_checks", "character_id INTEGER pk1 | checked_at REAL NN"},
    {"gank_kills",
     "killmail_id INTEGER pk1 | time TEXT NN | system_id INTEGER NN | value REAL NN =0 | attackers TEXT NN"},
    {"industry_jobs",
     "job_id INTEGER pk1 | character_id INTEGER NN | activity INTEGER NN | blueprint_type_id INTEGER NN | "
     "product_type_id INTEGER | runs INTEGER NN | units INTEGER NN | cost REAL NN =0 | material_cost REAL NN =0 | "
     "facility_id INTEGER | start_date TEXT NN | end_date TEXT NN | status TEXT NN"},
    {"pi_daily",
     "date TEXT NN pk1 | character_id INTEGER NN pk2 | planet_id INTEGER NN pk3 | product_id INTEGER NN pk4 | "
     "units REAL NN =0 | value REAL NN =0"},
    {"dscans", "id INTEGER pk1 | system_id INTEGER NN | at REAL NN | text TEXT NN"},
};

// Index, table and columns in index order, sorted by name as the query in expect_full_schema
// returns them.
const std::vector<std::string> kIndexes = {
    "dscans_system|dscans|system_id,at",
    "gank_kills_time|gank_kills|time",
    "industry_jobs_product|industry_jobs|product_type_id",
    "journal_char_date|journal|character_id,date",
    "jumps_char_ts|jumps|character_id,ts",
    "mining_ticks_ts|mining_ticks|ts",
    "tx_char_date|transactions|character_id,date",
};

void expect_full_schema(DbConn& db) {
    // A version that can't be read becomes -1, which fails the comparison instead of passing
    // unnoticed.
    EXPECT_EQ(user_version(db).value_or(-1), 11);
    std::vector<std::string> want_tables;
    for (const auto& [name, shape] : kTables) {
        want_tables.push_back(name);
        EXPECT_EQ(table_shape(db, name), shape) << name;
    }
    // SQLite makes this table itself as soon as a table with AUTOINCREMENT exists, so it is in the
    // catalogue but not in kTables.
    want_tables.push_back("sqlite_sequence");
    // The map is in order already, but sqlite_sequence was put at the end and belongs before
    // transactions and wh_links. The query sorts by name, and the lists are compared place by
    // place.
    std::sort(want_tables.begin(), want_tables.end());
    EXPECT_EQ(column_texts(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"), want_tables);

    std::vector<std::string> indexes;
    // SQLite makes an index of its own for keys such as the one of settings. Those carry the
    // sqlite_autoindex prefix and are left out, so only indexes created by name are compared.
    for (const auto& row : column_texts(db,
                                        "SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' "
                                        "AND name NOT LIKE 'sqlite_autoindex%' ORDER BY name")) {
        // The row reads "journal_char_date|journal"; the part before the first bar is the index
        // name. With the columns added it becomes "journal_char_date|journal|character_id,date".
        const auto name = row.substr(0, row.find('|'));
        std::string cols;
        for (const auto& c : column_texts(db, fmt::format("SELECT name FROM pragma_index_info('{}')", name))) {
            cols += (cols.empty() ? "" : ",") + c;
        }
        indexes.push_back(row + "|" + cols);
    }
    EXPECT_EQ(indexes, kIndexes);
    // table_info doesn't tell whether a key is AUTOINCREMENT, so the stored CREATE text is
    // searched. In these two tables the id of a deleted row is never given out again, which a
    // rebuilt table would lose if the word were dropped.
    EXPECT_EQ(column_texts(db,
                           "SELECT name FROM sqlite_master WHERE type = 'table' AND sql LIKE '%AUTOINCREMENT%' "
                           "ORDER BY name"),
              (std::vector<std::string>{"dscans", "skill_plans"}));
}

TEST(OpenDb, FreshHomeGetsAnEncryptedDatabaseWithTheWholeSchema) {
    TempHome home(kUserKey);
    const auto file = db_path();
    EXPECT_EQ(file, home.home() / "data" / "vantrel.db");
    {
        // The block closes the connection, so the bytes of the file are looked at with none open.
        auto db = open_db(file);
        ASSERT_TRUE(db) << db.error().text;
        expect_full_schema(*db);
        // WAL mode lets readers go on while one connection writes.
        EXPECT_EQ(column_texts(*db, "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
    }
    EXPECT_TRUE(fs::exists(home.data() / "db.key"));
    EXPECT_NE(first_bytes(file, 16), kPlainHeader);
    EXPECT_FALSE(is_plain_sqlite(file));

    // Without the key the file is noise.
    auto bare = DbConn::open(file);
    // Opening succeeds even without a key, because SQLite reads the file only when a statement
    // needs it. The first query then fails with SQLITE_NOTADB, as the header makes no sense
    // undecrypted.
    ASSERT_TRUE(bare);
    auto read = bare->query_int("SELECT COUNT(*) FROM sqlite_master");
    ASSERT_FALSE(read);
    EXPECT_TRUE(read.error().is_sqlite(SQLITE_NOTADB));

    // A second open runs no step and sees the same data.
    {
        auto db = open_db(file);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->exec("INSERT INTO settings VALUES ('k', '1')"));
    }
    auto again = open_db(file);
    ASSERT_TRUE(again);
    // Exactly the one row: running the steps again would have failed on tables that exist or lost
    // the setting.
    EXPECT_EQ(column_texts(*again, "SELECT key, value FROM settings"), std::vector<std::string>{"k|1"});
}

// The first schema as the earliest releases wrote it, with rows.
constexpr std::string_view kVersion1 = R"sql(
CREATE TABLE journal (id INTEGER PRIMARY KEY, character_id INTEGER NOT NULL, date TEXT NOT NULL,
    ref_type TEXT NOT NULL, amount REAL NOT NULL DEFAULT 0, balance REAL, first_party_id INTEGER,
    second_party_id INTEGER, description TEXT);
CREATE INDEX journal_char_date ON journal (character_id, date);
CREATE TABLE transactions (transaction_id INTEGER PRIMARY KEY, character_id INTEGER NOT NULL, date TEXT NOT NULL,
    type_id INTEGER NOT NULL, quantity INTEGER NOT NULL, unit_price REAL NOT NULL, is_buy INTEGER NOT NULL,
    location_id INTEGER, client_id INTEGER);
CREATE INDEX tx_char_date ON transactions (character_id, date);
CREATE TABLE networth (date TEXT NOT NULL, character_id INTEGER NOT NULL, wallet REAL NOT NULL DEFAULT 0,
    assets REAL NOT NULL DEFAULT 0, sell_orders REAL NOT NULL DEFAULT 0, buy_escrow REAL NOT NULL DEFAULT 0,
    PRIMARY KEY (date, character_id));
CREATE TABLE skill_plans (id INTEGER PRIMARY KEY AUTOINCREMENT, character_id INTEGER NOT NULL, name TEXT NOT NULL,
    template TEXT, items TEXT NOT NULL, updated TEXT NOT NULL DEFAULT (datetime('now')));
CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);
INSERT INTO journal VALUES (7, 90000001, '2024-01-02T03:04:05Z', 'market_transaction', -1500.5, 98.25, 1, 2, 'bought');
INSERT INTO journal VALUES (8, 90000002, '2024-01-03T00:00:00Z', 'bounty_prizes', 12.0, NULL, NULL, NULL, NULL);
INSERT INTO transactions VALUES (55, 90000001, '2024-01-02T03:04:05Z', 34, 100, 5.5, 1, 60003760, 9);
INSERT INTO settings VALUES ('hub', '"Jita"');
PRAGMA user_version = 1;
)sql";

TEST(OpenDb, EarlySchemasMigrateWithTheirRowsKept) {
    TempHome home(kUserKey);
    const auto file = home.data() / "vantrel.db";
    // Starts at version 1, so the later steps all run over tables that hold rows.
    make_plain_db(file, kVersion1);
    {
        auto db = open_db(file);
        ASSERT_TRUE(db) << db.error().text;
        expect_full_schema(*db);
        // Rows are compared whole because SQLite can't change a primary key in place: the table
        // has to be rebuilt and its rows copied, and swapped or dropped columns would show here.
        // In the first schema id alone was the key, so a second row with id 7 would have been
        // refused; now the character is part of it.
        EXPECT_EQ(
            column_texts(*db, "SELECT * FROM journal ORDER BY id"),
            (std::vector<std::string>{"7|90000001|2024-01-02T03:04:05Z|market_transaction|-1500.5|98.25|1|2|bought",
                                      "8|90000002|2024-01-03T00:00:00Z|bounty_prizes|12.0|NULL|NULL|NULL|NULL"}));
        EXPECT_EQ(column_texts(*db, "SELECT * FROM transactions"),
                  std::vector<std::string>{"55|90000001|2024-01-02T03:04:05Z|34|100|5.5|1|60003760|9"});
        EXPECT_EQ(column_texts(*db, "SELECT value FROM settings WHERE key = 'hub'"),
                  std::vector<std::string>{"\"Jita\""});
        // The same wallet id under another character is now a separate row.
        EXPECT_TRUE(db->exec("INSERT INTO journal (id, character_id, date, ref_type) VALUES (7, 90000002, 'd', 'r')"));
    }
    // A plain file of an earlier version stays plain until the desktop converts it.
    EXPECT_EQ(first_bytes(file, 16), kPlainHeader);
}

TEST(OpenDb, StepFiveGivesExistingWormholeLinksTheirDefaults) {
    TempHome home(kUserKey);
    const auto file = home.data() / "vantrel.db";
    // Version 4 with wh_links as its only table, so steps 5 to 11 run without the others. A later
    // step that altered journal, say, without checking that it exists would fail here.
    make_plain_db(file, R"sql(
CREATE TABLE wh_links (a INTEGER NOT NULL, b INTEGER NOT NULL, kind TEXT NOT NULL, first_seen REAL NOT NULL,
    last_seen REAL NOT NULL, character_id INTEGER NOT NULL DEFAULT 0, eol_at REAL,
    mass_crit INTEGER NOT NULL DEFAULT 0, note TEXT NOT NULL DEFAULT '', PRIMARY KEY (a, b));
INSERT INTO wh_links (a, b, kind, first_seen, last_seen) VALUES (31000001, 30000142, 'K162', 1.5, 2.5);
PRAGMA user_version = 4;)sql");
    auto db = open_db(file);
    ASSERT_TRUE(db) << db.error().text;
    EXPECT_EQ(user_version(*db).value_or(-1), 11);
    // The columns added by the step come out as three empty texts between the bars, for code,
    // sig_a and sig_b, and then the default life. The old row keeps its own a and kind.
    EXPECT_EQ(column_texts(*db, "SELECT a, kind, code, sig_a, sig_b, life FROM wh_links"),
              std::vector<std::string>{"31000001|K162||||86400.0"});
}

TEST(OpenDb, AFailingStepReturnsItsErrorAndKeepsThePreviousVersion) {
    TempHome home(kUserKey);
    const auto file = home.data() / "vantrel.db";
    {
        auto db = open_db(file);
        ASSERT_TRUE(db);
        // As if market_history had been made by hand before step 6 ran.
        ASSERT_TRUE(db->exec("PRAGMA user_version = 5"));
    }
    // Done twice, since a failed step must leave the file as it found it: the second open has to
    // meet the same error, not a half-made state.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto db = open_db(file);
        ASSERT_FALSE(db);
        EXPECT_EQ(db.error().text, "table market_history already exists");
        // open_connection runs no migration, so it still opens this file and shows the version
        // just as the failed open left it.
        auto check = open_connection(file);
        ASSERT_TRUE(check);
        EXPECT_EQ(user_version(*check).value_or(-1), 5);
    }
}

TEST(OpenDb, NegativeVersionCountsAsNew) {
    TempHome home(kUserKey);
    const auto file = home.data() / "vantrel.db";
    // A new SQLite file has version 0. With -3 and no tables left, the steps must still start from
    // the first one and end with the full schema.
    make_plain_db(file, "PRAGMA user_version = -3; CREATE TABLE scratch (x); DROP TABLE scratch;");
    auto db = open_db(file);
    ASSERT_TRUE(db) << db.error().text;
    expect_full_schema(*db);
}

TEST(OpenDb, ThreadsOpeningANewFileTogetherMigrateItOnce) {
    TempHome home(kUserKey);
    const auto file = home.data() / "vantrel.db";
    // One slot for each thread, and the vector isn't resized while they run, so they write their
    // errors without a lock.
    std::vector<std::string> errors(6);
    {
        // The threads are joined when this vector is destroyed at the end of the block. Only after
        // that may errors be read.
        std::vector<std::jthread> threads;
        for (size_t i = 0; i < errors.size(); ++i) {
            threads.emplace_back([&, i] {
                auto db = open_db(file);
                if (!db) errors[i] = db.error().text;
            });
        }
    }
    // Six empty texts: a thread that ran a step again would have met tables that already exist and
    // reported it.
    EXPECT_EQ(errors, std::vector<std::string>(6));
    auto db = open_db(file);
    ASSERT_TRUE(db);
    expect_full_schema(*db);
}

// Desktop and console program starting together on a fresh folder: both
// processes make a key and migrate; both must succeed and end with one key.
TEST(OpenDb, TwoProcessesOnAFreshFolderBothSucceedWithOneKey) {
    TempHome home(kUserKey);
    ASSERT_TRUE(seal_text("warm the sealing key"));   // the sealer's own key is not under test here
    // The race depends on timing and may not show in one try, so it is run six times, each in a
    // folder that has neither key nor database.
    for (int round = 0; round < 6; ++round) {
        const fs::path dir = home.data() / fmt::format("round{}", round);
        const fs::path file = dir / "vantrel.db";
        // One pipe holds both children back until they may start; the other two bring back each
        // child's key or error.
        int go[2], keys[2][2];
        ASSERT_EQ(pipe(go), 0);
        ASSERT_EQ(pipe(keys[0]), 0);
        ASSERT_EQ(pipe(keys[1]), 0);
        std::vector<pid_t> kids;
        for (int k = 0; k < 2; ++k) {
            pid_t pid = fork();
            if (pid == 0) {
                // The child has to close its copy of the write end, or its read below would wait
                // for ever: end of file comes only when no process holds that end. The parent's
                // close of go[1] is the signal that lets both go.
                close(go[1]);
                char c;
                (void)!read(go[0], &c, 1);   // released together
                auto db = open_db(file);
                auto key = database_key(dir);
                // The key on success, otherwise the error of the step that failed, so the parent
                // can print what went wrong in the child.
                std::string out = db && key ? *key : "error: " + (db ? key.error().text : db.error().text);
                (void)!write(keys[k][1], out.data(), out.size());
                // _exit ends the child at once. A normal return would go on with the parent's test
                // and run the destructor of home there as well.
                _exit(db && key ? 0 : 1);
            }
            kids.push_back(pid);
            // The parent gives up its write end, or its read loop would never see the end of the
            // child's output. Done before the next fork, it also keeps the second child from
            // inheriting the first one's pipe.
            close(keys[k][1]);
        }
        close(go[0]);
        close(go[1]);
        std::string got[2];
        for (int k = 0; k < 2; ++k) {
            char buf[256];
            ssize_t n;
            while ((n = read(keys[k][0], buf, sizeof buf)) > 0) got[k].append(buf, static_cast<size_t>(n));
            close(keys[k][0]);
            int status = 0;
            // Collected only after the output has been read to its end, so a child can't be stuck
            // on a full pipe while the parent waits for it.
            waitpid(kids[static_cast<size_t>(k)], &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round << ": " << got[k];
        }
        // Two children that failed alike would send equal texts. The length of a key rules that
        // out before the two are compared.
        EXPECT_EQ(got[0].size(), 64u) << got[0];
        EXPECT_EQ(got[0], got[1]) << "round " << round;
        // The key on disk must be the one both children got. If one of them had gone on with a key
        // that was then replaced, its data could no longer be read.
        EXPECT_EQ(database_key(dir).value_or(""), got[0]);

        std::vector<std::string> key_files;   // no temporary key is left behind
        for (const auto& e : fs::directory_iterator(dir)) {
            // Matches on the start of the name, so a temporary file named after db.key is caught
            // as well.
            if (e.path().filename().string().starts_with("db.key")) key_files.push_back(e.path().filename().string());
        }
        EXPECT_EQ(key_files, std::vector<std::string>{"db.key"}) << "round " << round;
        auto db = open_db(file);
        ASSERT_TRUE(db) << db.error().text;
        expect_full_schema(*db);
    }
}

// The desktop and the console program on one data folder, taking turns: each
// opens and closes a connection per row, and for four turns in eight also keeps
// one open and commits through it. A process whose close is its last
// checkpoints and removes the journal, which is safe only while the other's
// locks show it is still there. A lost commit fails no call, so only the rows
// afterwards can tell.
TEST(OpenDb, TwoProcessesKeepEveryRowTheyCommit) {
    TempHome home(kUserKey);
    const fs::path file = db_path();
    {
        auto db = open_db(file);
        ASSERT_TRUE(db) << db.error().text;
        // The key over writer and n allows each row once, so a count of 40 means 40 different rows
        // and not one written twice.
        ASSERT_TRUE(db->exec("CREATE TABLE rows (writer INTEGER NOT NULL, n INTEGER NOT NULL, PRIMARY KEY (writer, n))"));
    }
    constexpr int kTurns = 40;
    int baton[2][2];   // baton[k] carries the turn to writer k
    ASSERT_EQ(pipe(baton[0]), 0);
    ASSERT_EQ(pipe(baton[1]), 0);
    // Runs in the child and returns its exit code: 1 for a failed open, 2 for a failed insert, 3
    // for a broken pipe, and 0 when all turns are done.
    auto writer_body = [&](int writer) -> int {
        std::optional<DbConn> held;
        for (int n = 0; n < kTurns; ++n) {
            char c;
            // Writer 0 starts without waiting in its first turn, as nobody has sent the baton yet.
            // From then on the turns go 0, 1, 0, 1, with one byte for each.
            if (n > 0 || writer == 1) {
                if (read(baton[writer][0], &c, 1) != 1) return 3;
            }
            // Writer 0 keeps a connection through four turns in eight, writer 1 through the others.
            const bool keeps = (n / 4 + writer) % 2 == 0;
            // For n from 0 to 3 writer 0 has 0 / 4 + 0 = 0, which is even, so it keeps a
            // connection while writer 1 opens and closes its only one each turn. From n = 4 writer
            // 0 has 1 and drops its own, and writer 1 has 2 and takes over.
            if (!keeps) held.reset();
            if (keeps && !held) {
                auto db = open_db(file);
                if (!db) return 1;
                held = std::move(*db);
            }
            // Opened in each turn, also beside a held connection. POSIX drops all of a process's
            // locks on a file when one of its descriptors for that file is closed, so closing this
            // one puts the locks of the held one to the test.
            auto fresh = open_db(file);
            if (!fresh) return 1;
            {
                auto st = (held ? *held : *fresh).prepare("INSERT INTO rows VALUES (?1, ?2)");
                if (!st || !st->bind(1, writer).bind(2, n).run()) return 2;
            }
            // Closed before the baton is passed on, so the other writer's turn never overlaps with
            // this close.
            fresh->close();
            if (write(baton[1 - writer][1], "t", 1) != 1) return 3;
        }
        return 0;
    };
    std::vector<pid_t> kids;
    for (int writer = 0; writer < 2; ++writer) {
        // The parent's connection was closed with the first block: an SQLite connection must not
        // be carried over a fork.
        pid_t pid = fork();
        if (pid == 0) _exit(writer_body(writer));
        kids.push_back(pid);
    }
    std::vector<int> statuses;
    for (pid_t pid : kids) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A child ended by a signal has no exit code and counts as -1, so a crash can't pass for
        // success.
        statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    for (auto& pipe_ends : baton) {
        close(pipe_ends[0]);
        close(pipe_ends[1]);
    }
    EXPECT_EQ(statuses, (std::vector<int>{0, 0}));
    auto db = open_db(file);
    ASSERT_TRUE(db);
    // Each writer must have all 40 rows. Fewer would mean that a commit went with a journal
    // removed while the other process still used it.
    EXPECT_EQ(column_texts(*db, "SELECT writer, COUNT(*) FROM rows GROUP BY writer ORDER BY writer"),
              (std::vector<std::string>{fmt::format("0|{}", kTurns), fmt::format("1|{}", kTurns)}));
    EXPECT_EQ(column_texts(*db, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
}

// What the user's databases hold is for the user alone, also under the usual
// umask that lets everyone read new files.
TEST(OpenDb, MakesFilesAndFoldersForTheUserAlone) {
    TempHome home(kUserKey);
    // 0022 would leave new files at 0644 and 0002 at 0664, so the modes must be set by the code
    // itself; 0077 shows that a strict umask changes nothing.
    for (mode_t mask : {0022, 0077, 0002}) {
        test::ScopedUmask umask(mask);
        const fs::path dir = home.root() / fmt::format("umask{:o}", mask);
        const fs::path file = dir / "nested" / "data" / "vantrel.db";
        {
            auto db = open_db(file);
            ASSERT_TRUE(db) << db.error().text;
            ASSERT_TRUE(db->exec("INSERT INTO settings VALUES ('k', '1')"));
        }
        // Each folder made on the way is checked, not just the last, as an open parent would show
        // the names below it.
        for (const fs::path& folder : {dir, dir / "nested", dir / "nested" / "data"})
            EXPECT_EQ(test::mode_of(folder), 0700) << folder;
        // The journal counts as much as the database, since it holds committed rows that may not
        // be in the main file yet.
        for (const char* name : {"vantrel.db", "vantrel.db-wal", "vantrel.db-shm", "db.key"})
            EXPECT_EQ(test::mode_of(file.parent_path() / name), 0600) << mask << " " << name;
    }
}

TEST(QuoteSqlText, DoublesEverySingleQuote) {
    // Only the inside of an SQL text is made: the outer quotes are the caller's, so an empty text
    // stays empty. Each quote becomes two, wherever it stands, so 'a'b' grows from 5 characters to
    // 8.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""}, {"plain", "plain"}, {"it's", "it''s"}, {"''", "''''"}, {"'a'b'", "''a''b''"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(quote_sql_text(in), want) << in;
}

}  // namespace
}  // namespace vantrel::core
