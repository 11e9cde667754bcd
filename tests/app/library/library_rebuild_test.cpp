/*
 * Runs rebuild_library against a real library database and a star map filled by SQL, and checks
 * what it stores, logs and puts in the shared index. A test sets up the star map and the kept
 * values, rebuilds at the fixed time kNow, then reads the kept table back. The cases cover a first
 * build, missing inputs, the guard that holds back a sudden loss, failures at the steps of the
 * storing transaction, and two rebuilds at once. The price state, index and fault hook are shared
 * by the process, so the fixture resets them around each test.
 */
#include "app/library/library_rebuild.hpp"

#include "app/library/library_index.hpp"
#include "app/library/library_status.hpp"
#include "app/library/library_store.hpp"
#include "app/readmodel/prices.hpp"
#include "core/db/fault_point.hpp"
#include "core/sde/universe_db.hpp"
#include "core/storage/logger.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/http_fake.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace json = boost::json;
namespace fs = std::filesystem;

// kFreshPrices is dated 1000 seconds before this, well inside the day that kept prices last.
constexpr double kNow = 1'700'000'000.5;
// This isn't JSON, so no rebuilt lists can equal it by chance.
constexpr std::string_view kOldLists = "old lists";
// Fresh prices, so that no rebuild here asks a service.
constexpr std::string_view kFreshPrices = R"({"at":1699999000.5,"averages":{"34":5.5},"bids":{"34":5.0}})";

// A guide the guides list keeps: long enough, edited within two years.
std::string guide_text() {
    // The text comes to 886 bytes and has no single quote, so a test can paste it straight into an
    // SQL statement.
    std::string text = "== Getting started ==\n";
    for (int i = 0; i < 12; ++i) text += "Scan the site down, warp in and work through the containers one by one.\n";
    return text;
}

class LibraryRebuildTest : public ::testing::Test {
protected:
    test::HttpFake services;   // answers nothing useful: no rebuild may lean on it
    test::EsiTestEnv env{services.base_url()};
    core::DbConn db;

    LibraryRebuildTest() {
        env.home().set_env(std::string(kFuzzworkBaseVar), services.base_url());
        reset_prices_for_tests();
        reset_library_index_for_tests();
        auto opened = open_library_db();
        EXPECT_TRUE(opened) << opened.error().text;
        if (opened) db = std::move(*opened);
    }
    // The hook goes first. A test's hook refers to that test's local variables, and a failed
    // ASSERT can leave the test before it clears the hook itself.
    ~LibraryRebuildTest() override {
        core::set_fault_hook_for_tests({});
        services.stop();
        reset_prices_for_tests();
        reset_library_index_for_tests();
    }

    // Opening the star map here also creates it, so a test that needs one has to call this or
    // wormhole_types, even if only for an empty table. A failed ASSERT leaves this helper, not the
    // test that called it.
    static void universe(std::string_view sql) {
        auto u = core::open_universe_db(core::universe_db_path());
        ASSERT_TRUE(u) << u.error().text;
        auto done = u->exec(sql);
        ASSERT_TRUE(done) << done.error().text;
    }
    // The "wh" list holds one entry per wormhole type.
    static void wormhole_types(int count) {
        // The recursion yields 1 whatever the count is, and the last WHERE takes it away again for
        // a count of 0. With 3 the rows are W001, W002 and W003. The DELETE makes the call set the
        // number of rows, not add to it.
        universe(fmt::format("DELETE FROM wh_types; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                             "WHERE i < {0}) INSERT INTO wh_types SELECT printf('W%03d', i), 30000 + i, 1, 960, "
                             "2000000000, 300000000, NULL FROM n WHERE i <= {0}",
                             count));
    }
    void put(std::string_view key, std::string_view value) { ASSERT_TRUE(library_kept_put(db, key, value)); }
    std::optional<std::string> kept(std::string_view key) { return library_kept_text(db, key); }
    // Taken before and after a rebuild, this shows that no kept value changed, appeared or went
    // away.
    std::map<std::string, std::string> all_kept() {
        std::map<std::string, std::string> out;
        auto st = db.prepare("SELECT key, value FROM kept");
        EXPECT_TRUE(st);
        core::for_each_row(*st, [&](core::Stmt& row) { out[row.col_text(0)] = row.col_text(1); });
        return out;
    }
    // Throws if the section has no count, which fails the test.
    int64_t count_of(std::string_view section) {
        return library_kept_get(db, kKeptCounts).at(section).as_int64();
    }
    bool logged(std::string_view line) const {
        const auto lines = env.log_lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

TEST_F(LibraryRebuildTest, AFirstRebuildStoresTheListsWithTheirAboutAndPutsTheIndexInPlace) {
    universe("INSERT INTO meta VALUES ('released', '2025-06-01T11:00:00Z')");
    wormhole_types(3);
    put(kKeptPrices, kFreshPrices);
    put(kKeptWikiAt, "1699990000.25");
    // Both pages are stored, but only Hacking belongs to a category, so the guides list gets one
    // entry.
    ASSERT_TRUE(db.exec(fmt::format("INSERT INTO pages VALUES ('Hacking', 7, '2025-05-01', '{}'), "
                                    "('Elsewhere', 8, '2025-05-01', 'x');"
                                    "INSERT INTO members VALUES ('Guides', 'Hacking')",
                                    guide_text())));

    ASSERT_TRUE(rebuild_library(db, kNow));
    EXPECT_EQ(library_status_text(), "Checking everything against CCP's data");
    EXPECT_EQ(services.requests().size(), 0u) << "the kept prices were fresh";

    const json::value lists = json::parse(*kept(kKeptLists));
    // A parsed Boost.JSON object keeps the order of the text, so its first key shows how the lists
    // were written.
    EXPECT_EQ(lists.as_object().begin()->key(), "about") << "written with its members in byte order";
    EXPECT_EQ(lists.at("wh").as_array().size(), 3u);
    ASSERT_EQ(lists.at("guides").as_array().size(), 1u);
    EXPECT_EQ(lists.at("guides").at(0).at(0), "Hacking");

    const json::value left_out = json::parse(*kept(kKeptLeftOut));
    // The left-out titles are grouped by reason. Their sum has to match the number under "left" in
    // the about.
    int64_t left = 0;
    for (const auto& [reason, titles] : left_out.as_object()) left += static_cast<int64_t>(titles.as_array().size());
    EXPECT_TRUE(kept(kKeptLists)->starts_with(fmt::format(
        R"({{"about":{{"ccp":"2025-06-01T11:00:00Z","left":{},"prices":1699999000.5,"wiki":1699990000.25}},"gas":[],)",
        left)));
    EXPECT_EQ(*kept(kKeptCounts),
              R"({"gas":0,"guides":1,"ice":0,"missions":0,"moon":0,"ore":0,"pi":0,"sites":0,"systems":0,"wh":3})");
    // Four parts joined by blanks: the rules, the release, the time of the wiki reading and the
    // time of the prices. A change in one of them makes the text differ.
    EXPECT_EQ(kept(kKeptMadeFrom), "1 2025-06-01T11:00:00Z 1699990000.25 1699999000.5");
    // Working the text out again from the database gives the same result, so lists just built
    // don't look out of date.
    EXPECT_EQ(kept(kKeptMadeFrom), library_made_from(db));
    EXPECT_EQ(kept(kKeptRules), "1");
    EXPECT_EQ(kept(kKeptLossSince), std::nullopt);

    auto index = library_index();
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->lists, *kept(kKeptLists));
    EXPECT_EQ(index->version, library_version(*kept(kKeptLists)));
}

TEST_F(LibraryRebuildTest, WithoutAReleaseOrPricesTheAboutSaysSo) {
    wormhole_types(1);
    // A time that is no number becomes 0.0 in the about, while the made-from text carries the word
    // as it is. No prices are kept and the services give none, hence the null.
    put(kKeptWikiAt, "soon");
    ASSERT_TRUE(rebuild_library(db, kNow));
    EXPECT_TRUE(logged("WARN vantrel::library: Library: prices couldn't be read, the last ones stay"));
    const json::value lists = json::parse(*kept(kKeptLists));
    EXPECT_EQ(lists.at("about").at("ccp"), "");
    EXPECT_TRUE(lists.at("about").at("prices").is_null());
    EXPECT_EQ(lists.at("about").at("wiki").as_double(), 0.0);
    EXPECT_EQ(kept(kKeptMadeFrom), "1  soon null") << "two blanks where the release would be";
}

// No star map is created here, and the rebuild must not create one while looking for it.
TEST_F(LibraryRebuildTest, WithoutCcpsDataNothingIsWritten) {
    put(kKeptLists, kOldLists);
    const auto before = all_kept();
    auto result = rebuild_library(db, kNow);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text, "The star map isn't downloaded yet. The Library fills itself once it is.");
    EXPECT_TRUE(logged("INFO vantrel::library: Library: no star map to read yet (unable to open database file)"));
    EXPECT_EQ(all_kept(), before);
    EXPECT_FALSE(fs::exists(core::universe_db_path()));
    auto index = library_index();
    // The rebuild failed, yet the index got filled from the kept lists, so the Library can still
    // be shown.
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->lists, kOldLists) << "the index serves the lists kept before";
}

TEST_F(LibraryRebuildTest, AFileWhosePagesCantBeReadWritesNoLists) {
    wormhole_types(1);
    put(kKeptPrices, kFreshPrices);
    // The table goes after the database was opened and set up, so the failure comes from reading
    // the pages and not from opening the file.
    ASSERT_TRUE(db.exec("DROP TABLE members"));
    auto result = rebuild_library(db, kNow);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text, "The Library's file can't be read: no such table: members");
    EXPECT_EQ(kept(kKeptLists), std::nullopt);
}

TEST_F(LibraryRebuildTest, ReadsEveryPageAndTheMembersOfEachCategoryInTitleOrder) {
    // Page A has neither a date nor a text and is still read. Zed and Alpha have no page at all,
    // but they stay members, sorted by title although Zed was put in first.
    ASSERT_TRUE(db.exec("INSERT INTO pages VALUES ('B', 1, '2025-01-02', 'bee'), ('A', 2, '', '');"
                        "INSERT INTO members VALUES ('Guides', 'Zed'), ('Guides', 'Alpha'), ('Ore sites', 'B')"));
    auto pages = read_wiki_pages(db);
    ASSERT_TRUE(pages) << pages.error().text;
    EXPECT_EQ(pages->pages.size(), 2u);
    EXPECT_EQ(pages->pages.at("B"), (domain::library::WikiPage{"2025-01-02", "bee"}));
    EXPECT_EQ(pages->members.at("Guides"), (std::vector<std::string>{"Alpha", "Zed"}));
    EXPECT_EQ(pages->members.at("Ore sites"), (std::vector<std::string>{"B"}));
}

// A held loss isn't an error: the rebuild succeeds, keeps the old lists and notes when the loss
// was first seen. Once that time lies seven days back, the smaller lists are accepted and the note
// is removed.
TEST_F(LibraryRebuildTest, TheLossGuardHoldsASuddenLossBackForSevenDays) {
    constexpr double kWeek = 604'800;
    struct Case {
        std::string name;
        int64_t old_count;
        std::optional<std::string> rules;
        std::optional<std::string> loss_since;
        int new_count;
        bool stored;
        std::optional<std::string> loss_since_after;
    };
    const std::string now_text = library_time_text(kNow);
    // Going from 100 to 95 passes and to 94 doesn't, while a list of 4 may vanish altogether. The
    // guard compares only lists made by the same rules, and the rules are compared as text, so
    // "1.0" isn't "1". A first sight that can't be read starts the seven days anew.
    const Case cases[] = {
        {"first build", 0, std::nullopt, std::nullopt, 5, true, std::nullopt},
        {"100 to 95", 100, "1", std::nullopt, 95, true, std::nullopt},
        {"100 to 94", 100, "1", std::nullopt, 94, false, now_text},
        {"4 to 0", 4, "1", std::nullopt, 0, true, std::nullopt},
        {"seven days on", 100, "1", library_time_text(kNow - kWeek), 94, true, std::nullopt},
        {"a second short of seven days", 100, "1", library_time_text(kNow - kWeek + 1), 94, false,
         library_time_text(kNow - kWeek + 1)},
        {"an unreadable first sight", 100, "1", "yesterday", 94, false, now_text},
        {"other rules", 100, "2", std::nullopt, 0, true, std::nullopt},
        {"rules written as a real", 100, "1.0", std::nullopt, 0, true, std::nullopt},
        {"no rules kept", 100, std::nullopt, std::nullopt, 0, true, std::nullopt},
    };
    universe("INSERT INTO meta VALUES ('released', '2025-06-01')");
    for (const Case& c : cases) {
        // Takes away what the case before stored, above all its counts, rules and loss time, which
        // would steer this one.
        ASSERT_TRUE(db.exec("DELETE FROM kept"));
        reset_library_index_for_tests();
        env.clear_log();
        put(kKeptPrices, kFreshPrices);
        // A count of 0 stands for a file that never had lists, so neither lists nor counts are put
        // in.
        if (c.old_count > 0) {
            put(kKeptLists, kOldLists);
            put(kKeptCounts, fmt::format(R"({{"wh":{}}})", c.old_count));
        }
        if (c.rules) put(kKeptRules, *c.rules);
        if (c.loss_since) put(kKeptLossSince, *c.loss_since);
        wormhole_types(c.new_count);

        // Holds for both outcomes; only the kept values and the log tell them apart.
        ASSERT_TRUE(rebuild_library(db, kNow)) << c.name;
        EXPECT_EQ(kept(kKeptLossSince), c.loss_since_after) << c.name;
        const std::string warning = fmt::format(
            "WARN vantrel::library: Library: wh would go from {} to {}; the last good lists stay", c.old_count, c.new_count);
        if (c.stored) {
            EXPECT_NE(kept(kKeptLists), kOldLists) << c.name;
            EXPECT_EQ(count_of("wh"), c.new_count) << c.name;
            EXPECT_EQ(kept(kKeptRules), "1") << c.name;
            EXPECT_NE(library_index(), nullptr) << c.name;
            EXPECT_FALSE(logged(warning)) << c.name;
        } else {
            EXPECT_EQ(kept(kKeptLists), kOldLists) << c.name;
            EXPECT_EQ(count_of("wh"), c.old_count) << c.name;
            EXPECT_EQ(kept(kKeptRules), c.rules) << c.name;
            // With no made-from kept, update_library sees the Library as out of date, so a later
            // refresh builds it again and meets the guard again.
            EXPECT_EQ(kept(kKeptMadeFrom), std::nullopt) << c.name;
            EXPECT_TRUE(logged(warning)) << c.name;
        }
    }
}

// The single schematic leaves pi at 1 of 7, and wh has nothing left of 50. Both losses are too
// large, but the log names just pi.
TEST_F(LibraryRebuildTest, OnlyTheFirstLosingListIsNamed) {
    universe("INSERT INTO pi_schematics VALUES (1, 'A', 60, 34, 1); INSERT INTO type_info VALUES "
             "(34, 'Tritanium', 18, 'Mineral', 4, 'Material', NULL, 1, 0.01, 1)");
    put(kKeptPrices, kFreshPrices);
    put(kKeptLists, kOldLists);
    put(kKeptCounts, R"({"pi":7,"wh":50})");
    put(kKeptRules, "1");
    ASSERT_TRUE(rebuild_library(db, kNow));
    EXPECT_TRUE(logged("WARN vantrel::library: Library: pi would go from 7 to 1; the last good lists stay"));
    EXPECT_FALSE(logged("WARN vantrel::library: Library: wh would go from 50 to 0; the last good lists stay"));
}

TEST_F(LibraryRebuildTest, AFailedWriteOfTheHeldLossIsReported) {
    // No rows, but the call creates the star map, without which the rebuild would end before it
    // reaches the guard.
    wormhole_types(0);
    put(kKeptPrices, kFreshPrices);
    // The counts alone are enough to wake the guard; no old lists are kept here.
    put(kKeptCounts, R"({"wh":9})");
    put(kKeptRules, "1");
    // Refuses this one key, so the failure can only come from noting the loss.
    ASSERT_TRUE(db.exec("CREATE TRIGGER refuse BEFORE INSERT ON kept WHEN NEW.key = 'loss_since' "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    auto result = rebuild_library(db, kNow);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text, "The Library's file can't be written: refused");
}

// A failure at any write of the storing transaction leaves every kept value
// and the shared index as they were.
TEST_F(LibraryRebuildTest, AFailureAnywhereInTheStoringTransactionChangesNothing) {
    // Two wormhole types match the kept count of 2. A loss would make the guard hold the lists
    // back, and the storing steps would never be reached.
    wormhole_types(2);
    put(kKeptPrices, kFreshPrices);
    put(kKeptLists, kOldLists);
    put(kKeptCounts, R"({"wh":2})");
    put(kKeptLeftOut, "{}");
    put(kKeptMadeFrom, "old");
    put(kKeptRules, "1");
    put(kKeptLossSince, "5");
    const auto before = all_kept();
    // An index built from the old lists is put in place by hand, so the checks can tell whether a
    // failed rebuild swapped it.
    auto shown = build_library_index(std::string(kOldLists));
    put_library_index(shown);

    struct Case {
        std::string point;
        std::string text;
    };
    // The failure at the commit comes when the writes are already done, so there the rollback has
    // the most to undo. Only the step that removes the loss time passes its error on without the
    // words about the file.
    const Case cases[] = {
        {"library:store:lists", "The Library's file can't be written: injected"},
        {"library:store:counts", "The Library's file can't be written: injected"},
        {"library:store:left_out", "The Library's file can't be written: injected"},
        {"library:store:made_from", "The Library's file can't be written: injected"},
        {"library:store:rules", "The Library's file can't be written: injected"},
        {"library:store:loss_since", "injected"},
        {"library:store:commit", "The Library's file can't be written: injected"},
    };
    for (const Case& c : cases) {
        core::set_fault_hook_for_tests(
            [&](std::string_view at) -> Status { return at == c.point ? fail("injected") : ok(); });
        auto result = rebuild_library(db, kNow);
        ASSERT_FALSE(result) << c.point;
        EXPECT_EQ(result.error().text, c.text) << c.point;
        EXPECT_EQ(all_kept(), before) << c.point;
        EXPECT_EQ(library_index(), shown) << c.point;
    }
    // From here the failure has to come from the trigger, not from the hook.
    core::set_fault_hook_for_tests({});

    // The delete failing in the database itself gives the database's text alone.
    ASSERT_TRUE(db.exec("CREATE TRIGGER keep BEFORE DELETE ON kept BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    auto result = rebuild_library(db, kNow);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text, "kept");
    EXPECT_EQ(all_kept(), before);
    ASSERT_TRUE(db.exec("DROP TRIGGER keep"));
    // The same input succeeds once nothing stands in the way, which shows that the faults alone
    // caused the failures above. The old loss time goes with it, and a new index takes the place
    // of the old one.
    ASSERT_TRUE(rebuild_library(db, kNow));
    EXPECT_EQ(kept(kKeptLossSince), std::nullopt);
    EXPECT_NE(library_index(), shown);
}

// Each on its own connection, as the desktop program and the console's check
// would; the file is new each round, so the two also meet switching it to WAL.
TEST_F(LibraryRebuildTest, TwoRebuildsOnOneFileBothFinish) {
    wormhole_types(4);
    // The fixture's own connection has to be closed before the files are removed below.
    db.close();
    // Returns a text and leaves the checking to the test's thread. The connection closes as the
    // function returns, so nothing holds the file when the next round removes it.
    const auto run = [] {
        auto own = open_library_db();
        if (!own) return own.error().text;
        auto done = rebuild_library(*own, kNow);
        return done ? std::string("done") : done.error().text;
    };
    for (int round = 0; round < 10; ++round) {
        // SQLite's two side files have to go with the database, or a new file would meet the log
        // of the old one.
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(library_db_path().string() + suffix);
        // Without launch::async the library could put the calls off until get(), and they would
        // run one after the other.
        auto a = std::async(std::launch::async, run), b = std::async(std::launch::async, run);
        EXPECT_EQ(a.get(), "done") << round;
        EXPECT_EQ(b.get(), "done") << round;
    }
    auto reopened = open_library_db();
    ASSERT_TRUE(reopened);
    db = std::move(*reopened);
    // The two rebuilds replace each other's lists and don't add up: 4 wormhole types stay 4.
    EXPECT_EQ(count_of("wh"), 4);
}

TEST_F(LibraryRebuildTest, TextSearchesStoppedAtTheirLimitAreCountedInTheDebugLog) {
    wormhole_types(1);
    put(kKeptPrices, kFreshPrices);
    // Links that open and never close, far from the one "]" at the end.
    std::string hostile;
    while (hostile.size() < 120'000) hostile += "[[Link ";
    // By now the text holds 17143 openers of 7 bytes each, 120001 bytes, and this is its only
    // closing bracket.
    hostile += "]";
    auto st = db.prepare("INSERT INTO pages VALUES ('Hacking', 1, '2025-05-01', ?1)");
    ASSERT_TRUE(st);
    st->bind(1, hostile);
    ASSERT_TRUE(st->run());
    core::set_debug_logging(true);
    auto done = rebuild_library(db, kNow);
    // Switched off before the result is checked, so a failed ASSERT can't leave debug logging on
    // for later tests.
    core::set_debug_logging(false);
    ASSERT_TRUE(done);
    // The number of stopped searches is left open; only the words around it are checked.
    bool counted = false;
    for (const std::string& line : env.log_lines())
        counted = counted || (line.starts_with("DEBUG vantrel::library: Library: ") &&
                              line.ends_with(" text searches stopped at their limit"));
    EXPECT_TRUE(counted);
}

}  // namespace
}  // namespace vantrel::app
