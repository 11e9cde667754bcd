/*
 * Exercises the Library's own SQLite file under a temporary home: its creation, its kept key and
 * value pairs, the text that sums up what the lists were made from, its time format, page deletion
 * and its write transactions. Tests open a real connection with open() and check results through
 * the store's functions as well as raw SQL, so the table layout is part of what is tested. Some
 * tests also write the separate star map database, which library_made_from reads. Faults are
 * produced for real, by dropping a table, putting a directory at the file's path or overwriting a
 * database with plain text.
 */
#include "app/library/library_store.hpp"

#include "base/json_text.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;

class LibraryStoreTest : public ::testing::Test {
protected:
    test::TempHome home;

    // Uses EXPECT, because gtest's ASSERT macros return without a value and so fit only void
    // functions. After a failed open the caller gets a default DbConn and the test goes on,
    // already marked as failed.
    static core::DbConn open() {
        auto db = open_library_db();
        EXPECT_TRUE(db) << db.error().text;
        return db ? std::move(*db) : core::DbConn();
    }

    // Gives one entry per schema object, not per table. SQLite builds an automatic index for a
    // primary key that isn't a plain INTEGER one and stores no SQL for it, so such rows come out
    // as empty strings.
    static std::vector<std::string> schema(core::DbConn& db) {
        std::vector<std::string> out;
        auto st = db.prepare("SELECT sql FROM sqlite_master ORDER BY name");
        EXPECT_TRUE(st);
        core::for_each_row(*st, [&](core::Stmt& row) { out.push_back(row.col_text(0)); });
        return out;
    }

    // Opening the star map here also creates it, so a test that checks for its absence must do so
    // before this call. The ASSERTs end only this helper; the calling test runs on.
    static void put_release(std::string_view released) {
        auto db = core::open_universe_db(core::universe_db_path());
        ASSERT_TRUE(db) << db.error().text;
        auto st = db->prepare("INSERT OR REPLACE INTO meta VALUES ('released', ?1)");
        ASSERT_TRUE(st);
        st->bind(1, released);
        ASSERT_TRUE(st->run());
    }
};

TEST_F(LibraryStoreTest, OpeningCreatesTheFileWithItsThreeTablesOnceAndSetsItsConnection) {
    ASSERT_FALSE(fs::exists(library_db_path()));
    EXPECT_EQ(library_db_path(), home.data() / "library.db");
    std::vector<std::string> first;
    {
        // The scope closes this connection before the file is opened a second time below, so what
        // is found then was read from disk.
        core::DbConn db = open();
        first = schema(db);
        EXPECT_EQ(db.query_text("PRAGMA journal_mode").value(), "wal");
        EXPECT_EQ(db.query_int("PRAGMA busy_timeout").value(), 10000);
        EXPECT_EQ(db.query_int("SELECT count(*) FROM pages").value(), 0);
        // A marker row: if a second open made the tables afresh, this value would be gone while
        // the schema still looked the same.
        ASSERT_TRUE(library_kept_put(db, "x", "1"));
    }
    const std::vector<std::string> tables = {
        "CREATE TABLE kept (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
        "CREATE TABLE members (category TEXT NOT NULL, title TEXT NOT NULL, PRIMARY KEY (category, title))",
        "CREATE TABLE pages (title TEXT PRIMARY KEY, rev INTEGER NOT NULL, edited TEXT NOT NULL, text TEXT NOT NULL)",
    };
    // The automatic indexes are dropped before comparing. What remains is ordered by table name,
    // which is why the expected list runs kept, members, pages.
    std::vector<std::string> made;
    for (const std::string& sql : first)
        if (!sql.empty()) made.push_back(sql);
    EXPECT_EQ(made, tables);

    core::DbConn again = open();
    EXPECT_EQ(schema(again), first);
    EXPECT_EQ(library_kept_text(again, "x"), "1") << "opening again changes nothing";
    EXPECT_FALSE(fs::exists(core::universe_db_path()));
}

TEST_F(LibraryStoreTest, FailuresToOpenOrWriteAreWordedForTheUser) {
    // A directory standing where the file belongs makes SQLite's open fail without any change of
    // permissions. It is empty, so the plain remove below is enough to clear the way for a real
    // open.
    fs::create_directories(library_db_path());
    auto refused = open_library_db();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, "The Library's file can't be opened: unable to open database file");
    fs::remove(library_db_path());

    core::DbConn db = open();
    // With the table gone, the same connection fails on both sides: the write gives a worded
    // error, while the read can't be told apart from a key that was never kept.
    ASSERT_TRUE(db.exec("DROP TABLE kept"));
    auto put = library_kept_put(db, "lists", "{}");
    ASSERT_FALSE(put);
    EXPECT_EQ(put.error().text, "The Library's file can't be written: no such table: kept");
    EXPECT_EQ(library_kept_text(db, "lists"), std::nullopt) << "a failed read is not reported";
    EXPECT_EQ(library_write_error(Error::sqlite("disk I/O error", SQLITE_IOERR)).text,
              "The Library's file can't be written: disk I/O error");
}

TEST_F(LibraryStoreTest, KeptValuesReadAsOneJsonValue) {
    core::DbConn db = open();
    // Arrays nested 128 deep still parse and 129 deep don't, so these two strings sit on either
    // side of the reader's depth limit.
    std::string deep(128, '['), deeper(129, '[');
    deep += std::string(128, ']');
    deeper += std::string(129, ']');
    struct Case {
        std::string text;
        std::string want;   // compact JSON of library_kept_get
    };
    // Space, tab and line ends around the value are allowed, but anything else after it makes the
    // whole text null: "[1] " reads as [1], while "[1]," and "1 2" don't read at all.
    const Case cases[] = {
        {"1", "1"},
        {"1 2", "null"},
        {"[1] ", "[1]"},
        {" {\"a\":[true]}\t\r\n", "{\"a\":[true]}"},
        {"[1],", "null"},
        {"not json", "null"},
        {"", "null"},
        {"\"text\"", "\"text\""},
        {deep, deep},
        {deeper, "null"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(library_kept_put(db, "k", c.text));
        EXPECT_EQ(json_text(library_kept_get(db, "k")), c.want) << c.text.substr(0, 20);
        EXPECT_EQ(library_kept_text(db, "k"), c.text) << "the text is still given as kept";
    }
    EXPECT_EQ(library_kept_text(db, "missing"), std::nullopt);
    EXPECT_TRUE(library_kept_get(db, "missing").is_null());

    // Putting an existing key replaces its row, so the count stays at one and the newest text
    // wins.
    ASSERT_TRUE(library_kept_put(db, "k", "second"));
    EXPECT_EQ(db.query_int("SELECT count(*) FROM kept WHERE key = 'k'").value(), 1);
    EXPECT_EQ(library_kept_text(db, "k"), "second");
}

TEST_F(LibraryStoreTest, TheMadeFromTextJoinsRulesReleaseWikiTimeAndPriceTime) {
    core::DbConn db = open();
    // Four items are joined by single spaces, and a missing one still keeps its place. With
    // release and wiki time both empty, three spaces stand between the 1 and null.
    EXPECT_EQ(library_made_from(db), "1   null") << "no star map, no wiki time, no prices";
    EXPECT_FALSE(fs::exists(core::universe_db_path())) << "the star map is never created";

    put_release("2025-06-01T11:00:00Z");
    ASSERT_TRUE(library_kept_put(db, kKeptWikiAt, library_time_text(1'700'000'000.25)));
    struct Case {
        std::string prices;
        std::string want;
    };
    // The price time is compared as it was written, not as a number: 1700000000 and 1700000000.0
    // give different texts. A price value without "at", or one that isn't an object, gives null.
    const Case cases[] = {
        {R"({"at":1700000000,"bids":{}})", "1 2025-06-01T11:00:00Z 1700000000.25 1700000000"},
        {R"({"at":1700000100.5})", "1 2025-06-01T11:00:00Z 1700000000.25 1700000100.5"},
        {R"({"at":1700000000.0})", "1 2025-06-01T11:00:00Z 1700000000.25 1700000000.0"},
        {R"({"bids":{}})", "1 2025-06-01T11:00:00Z 1700000000.25 null"},
        {R"([1])", "1 2025-06-01T11:00:00Z 1700000000.25 null"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(library_kept_put(db, kKeptPrices, c.prices));
        EXPECT_EQ(library_made_from(db), c.want) << c.prices;
    }

    // A release that is no text, and a file that is no database, give an empty item.
    {
        auto universe = core::open_universe_db(core::universe_db_path());
        ASSERT_TRUE(universe);
        // The x'37' literal stores a blob, not text, so the release item becomes empty although
        // the row is still there.
        ASSERT_TRUE(universe->exec("UPDATE meta SET value = x'37' WHERE key = 'released'"));
    }
    ASSERT_TRUE(library_kept_put(db, kKeptWikiAt, "soon"));
    EXPECT_EQ(library_made_from(db), "1  soon null") << "the wiki time exactly as kept";
    test::write_file(core::universe_db_path(), "this is no database");
    EXPECT_EQ(library_made_from(db), "1  soon null");
}

TEST_F(LibraryStoreTest, TimesAreWrittenAsPlainDecimalsAndReadBackStrictly) {
    struct Written {
        double value;
        std::string_view text;
    };
    // These are the shortest decimals that read back to the same double, and they never use an
    // exponent: 1e-7 becomes 0.0000001 and 1e21 is written out in full.
    const Written written[] = {
        {1'700'000'000.25, "1700000000.25"}, {1'700'000'000, "1700000000"}, {0, "0"},
        {0.1, "0.1"},                         {1e-7, "0.0000001"},          {1e21, "1000000000000000000000"},
        {-5.5, "-5.5"},
    };
    for (const Written& w : written) {
        EXPECT_EQ(library_time_text(w.value), w.text);
        EXPECT_EQ(read_library_time(std::string(w.text)), w.value) << w.text;
    }
    // The whole text must be a plain decimal: spaces at either end, a comma, hex and the names of
    // non-finite values are refused.
    for (std::string bad : {"", " 5", "5 ", "abc", "nan", "inf", "0x10", "1,5"})
        EXPECT_EQ(read_library_time(bad), std::nullopt) << bad;
    EXPECT_EQ(read_library_time(std::nullopt), std::nullopt);
}

TEST_F(LibraryStoreTest, DeletingAPageGivesTheRowsRemoved) {
    core::DbConn db = open();
    ASSERT_TRUE(db.exec("INSERT INTO pages VALUES ('Hacking', 5, '2025-01-01', 'text')"));
    EXPECT_EQ(delete_wiki_page(db, "Hacking").value(), 1);
    // Deleting a page that is already gone is a success with a count of 0, not an error.
    EXPECT_EQ(delete_wiki_page(db, "Hacking").value(), 0);
    ASSERT_TRUE(db.exec("DROP TABLE pages"));
    auto gone = delete_wiki_page(db, "Hacking");
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().text, "no such table: pages") << "the database's error, unworded";
}

// A write transaction that reads first and then writes, while another
// connection commits in between: begun deferred, it would fail at once with
// a busy snapshot; begun as the store begins them, the other writer waits.
TEST_F(LibraryStoreTest, AWritingTransactionMakesTheOtherWriterWaitInsteadOfFailing) {
    core::DbConn first = open();
    core::DbConn second = open();
    ASSERT_TRUE(first.exec("INSERT INTO pages VALUES ('A', 1, '', 'old')"));

    ASSERT_TRUE(first.exec(kLibraryBeginSql));
    // The read comes before the write on purpose: that order is what goes wrong in a deferred
    // transaction, as the second half of this test shows.
    ASSERT_TRUE(first.query_int("SELECT length(text) FROM pages WHERE title = 'A'"));
    auto other = std::async(std::launch::async, [&] { return library_kept_put(second, "wiki_tried", "1"); });
    // Still blocked after 100 ms means the put is waiting on the lock. It has up to the 10 second
    // busy timeout, so the commit below comes in good time and the put then succeeds.
    EXPECT_EQ(other.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout) << "the other writer waits";
    ASSERT_TRUE(first.exec("UPDATE pages SET rev = 2 WHERE title = 'A'"));
    ASSERT_TRUE(first.exec(kLibraryCommitSql));
    EXPECT_TRUE(other.get());
    EXPECT_EQ(library_kept_text(first, "wiki_tried"), "1");

    // The fault the immediate begin avoids.
    ASSERT_TRUE(first.exec("BEGIN DEFERRED"));
    // A deferred transaction takes its snapshot at the first read and holds no write lock yet.
    ASSERT_TRUE(first.query_int("SELECT length(text) FROM pages WHERE title = 'A'"));
    // In WAL mode a reader doesn't block a writer, so this commits at once and leaves the first
    // connection's snapshot out of date.
    ASSERT_TRUE(library_kept_put(second, "wiki_tried", "2"));
    auto late = first.exec("UPDATE pages SET rev = 3 WHERE title = 'A'");
    ASSERT_FALSE(late);
    // A stale snapshot can't be upgraded to a write, and waiting can't mend it, so SQLite answers
    // busy without using the timeout.
    EXPECT_TRUE(late.error().is_sqlite(SQLITE_BUSY));
    (void)first.exec(kLibraryRollbackSql);
}

}  // namespace
}  // namespace vantrel::app
