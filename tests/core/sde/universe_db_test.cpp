/*
 * Checks how the static-data database is created, built from an SdeData and put in place while
 * other connections use it. A build writes a ".tmp" file beside the target and renames it over the
 * target; if the rename keeps failing, the tables are copied into the live file instead. Helpers
 * turn query results into strings, collect warnings and replace the rename and sleep calls. Each
 * test creates its TempHome before asking for universe_db_path(), because the path lies inside
 * that home.
 */
#include "core/sde/universe_db.hpp"

#include "core/storage/logger.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::core {
namespace {

using test::TempHome;

// Every row of a query, its columns joined with "|" (NULL for no value).
std::vector<std::string> rows(DbConn& db, const std::string& sql) {
    std::vector<std::string> out;
    auto st = db.prepare(sql);
    // EXPECT with an early return, since the ASSERT macros only work in functions returning void.
    EXPECT_TRUE(st) << sql << ": " << st.error().text;
    if (!st) return out;
    while (true) {
        // A step has three outcomes: an error, true for a row, false at the end. The error has to
        // be tested before the value is read.
        auto more = st->step();
        EXPECT_TRUE(more) << sql;
        if (!more || !*more) break;
        std::string row;
        for (int i = 0; i < st->column_count(); ++i) {
            if (i) row += '|';
            // NULL is spelled out so that it differs from empty text, which leaves nothing between
            // the bars, as in "2|Other|0||[]".
            row += st->col_null(i) ? "NULL" : st->col_text(i);
        }
        out.push_back(row);
    }
    return out;
}

// Opens a connection of its own, so it sees only what has been committed to the file. Read-only
// mode also means that a missing file is an error here and is not created by looking at it.
std::vector<std::string> rows(const fs::path& path, const std::string& sql) {
    auto db = DbConn::open(path, SQLITE_OPEN_READONLY);
    EXPECT_TRUE(db) << db.error().text;
    if (!db) return {};
    return rows(*db, sql);
}

// In order of creation: the tests compare this list with sqlite_master sorted by rowid, so a table
// added or moved in the schema has to be added or moved here as well.
const std::vector<std::string> kTables = {
    "meta", "regions", "systems", "gates", "wh_types", "market_types", "agents", "type_info", "inv_groups",
    "type_variants", "bp_activity", "bp_materials", "bp_skills", "inv_activity", "inv_materials", "inv_skills",
    "dogma_attrs", "dogma_effects", "dbuffs", "dungeons", "space_types", "type_attrs", "type_effects", "reprocess",
    "npc_stations", "pi_schematics", "pi_inputs", "pi_pins", "planets", "lib_types", "lib_npcs", "lib_dungeons",
    "lib_missions"};
// Also in order of creation. The indexes SQLite makes itself for keys have no SQL text in
// sqlite_master, and the query leaves them out by that.
const std::vector<std::string> kIndexes = {
    "market_types_name", "agents_system", "agents_station", "type_variants_parent", "bp_activity_product",
    "bp_materials_bp", "inv_activity_product", "space_types_name", "reprocess_type", "planets_system"};

// Captures warnings of the static-data target for the life of the object.
class WarnCapture {
public:
    WarnCapture() {
        // The sink holds a pointer to this object, so it must be taken out again before the object
        // goes, which the destructor does. The lock lets a message arrive on one thread while
        // lines() copies the list on another.
        previous_ = set_log_sink([this](Level level, std::string_view target, std::string_view message) {
            std::scoped_lock lock(mu_);
            if (level == Level::Warn && target == kUniverseLogTarget) lines_.emplace_back(message);
        });
    }
    ~WarnCapture() { set_log_sink(previous_); }
    std::vector<std::string> lines() {
        std::scoped_lock lock(mu_);
        return lines_;
    }

private:
    std::mutex mu_;
    std::vector<std::string> lines_;
    LogSink previous_;
};

// Restores the real rename and sleep at the end of a test.
struct SwapOpsGuard {
    // set_swap_ops_for_tests returns the operations it replaced; keeping them here lets the
    // destructor put them back even when an ASSERT leaves the test early.
    explicit SwapOpsGuard(SwapOps ops) : previous(set_swap_ops_for_tests(std::move(ops))) {}
    ~SwapOpsGuard() { set_swap_ops_for_tests(previous); }
    SwapOps previous;
};

// The marker goes only into the region name, so "Region 2" in a file shows that the data of
// sample(2) arrived there. Some rows repeat on purpose: type_attrs has the key (587, 4) twice and
// bp_materials the same row twice, to show how tables with and without a key treat them.
SdeData sample(int64_t marker) {
    SdeData sde;
    sde.regions = {{10000001, fmt::format("Region {}", marker)}};
    sde.systems = {{30000001, "Tanoo", 20000001, 10000001, -0.987, std::nullopt},
                   {31000005, "J123456", 21000001, 11000001, -1.0, 5}};
    sde.gates = {{30000001, 30000003}};
    sde.wh_types = {{"K162", 30583, std::nullopt, 960.0, 2e9, std::nullopt, 0.0}};
    sde.market_types = {{587, "Rifter", 25, 27289.0}, {588, "Reaper", std::nullopt, std::nullopt}};
    sde.agents = {{3008416, "Agent A", 4, "BasicAgent", "Security", false, 1000125, "Corp", 500010, "Guristas", true,
                   60000004, 30000001}};
    sde.items.type_info = {{587, "Rifter", 25, "Frigate", 6, "Ship", 1, 1, 27289.0, true}};
    sde.items.type_attrs = {{587, 4, 1.0}, {587, 4, 2.0}};
    sde.items.bp_materials = {{681, 34, 10}, {681, 34, 10}};
    sde.items.bp_activity = {{681, "manufacturing", 600, 587, 1}, {681, "copying", 480, std::nullopt, std::nullopt}};
    sde.planets = {{40000002, 30000001, 11, 1}};
    sde.lib_types = {{23707, "Guristas Pithi", "Guristas Frigate", "Entity"}};
    sde.lib_npcs = {{23707, {0, 10, 0, 5}, {2000, 1000, 1000, 1000}, {}},
                    {23708, {1.5, 0.1, 1e21, std::numeric_limits<double>::infinity()}, {0, 0, 0, 0}, {"Web", "Scram"}}};
    sde.lib_dungeons = {{1, "Site", 500010, "Blurb", {25, 26, 419}}, {2, "Other", 0, "", {}}};
    // B before A on purpose: read back by rowid, the rows must come in the order given here, not
    // sorted by name.
    sde.lib_missions = {{"Mission B", 0}, {"Mission A", 7}};
    sde.released = "2025-06-12";
    return sde;
}

TEST(UniverseDb, OpeningCreatesEveryTableAndIndexOnce) {
    TempHome home;
    fs::path path = universe_db_path();
    EXPECT_EQ(path, home.home() / "data" / "universe.db");
    ASSERT_FALSE(fs::exists(path));
    {
        auto db = open_universe_db(path);
        ASSERT_TRUE(db) << db.error().text;
        EXPECT_EQ(rows(*db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"), kTables);
        EXPECT_EQ(rows(*db, "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY rowid"),
                  kIndexes);
        for (const std::string& t : kTables) EXPECT_EQ(rows(*db, "SELECT COUNT(*) FROM " + t)[0], "0") << t;
        // Plain file, rollback journal: no WAL for the static data.
        EXPECT_EQ(rows(*db, "PRAGMA journal_mode")[0], "delete");
        // A probe for the second opening below: dropping or recreating the tables would lose this
        // row.
        ASSERT_TRUE(db->exec("INSERT INTO regions VALUES (1, 'kept')"));
    }
    auto before = rows(path, "SELECT type, name, sql FROM sqlite_master ORDER BY rowid");
    auto again = open_universe_db(path);
    ASSERT_TRUE(again) << again.error().text;
    EXPECT_EQ(rows(*again, "SELECT type, name, sql FROM sqlite_master ORDER BY rowid"), before);
    EXPECT_EQ(rows(*again, "SELECT * FROM regions"), std::vector<std::string>{"1|kept"});
    // SQLite files begin with these 16 bytes, the last of them zero. The explicit length is needed
    // because a string made from the literal alone would stop before that zero and have 15.
    EXPECT_EQ(test::read_file(path).substr(0, 16), std::string("SQLite format 3\0", 16));

    // A missing folder is not created; SQLite's own message comes back as the error.
    auto bad = open_universe_db(home.root() / "no-such-folder" / "universe.db");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().text, "unable to open database file");
}

TEST(UniverseDb, MetaValuesAreSetReplacedAndMissing) {
    TempHome home;
    fs::path path = universe_db_path();
    EXPECT_EQ(meta_get(path, "checked_at"), std::nullopt);
    EXPECT_TRUE(fs::exists(path));  // meta_get creates the file, as its callers know
    ASSERT_TRUE(meta_set(path, "checked_at", "1700000000.5"));
    EXPECT_EQ(meta_get(path, "checked_at"), "1700000000.5");
    ASSERT_TRUE(meta_set(path, "checked_at", "1700000100.25"));
    EXPECT_EQ(meta_get(path, "checked_at"), "1700000100.25");
    // One row after two sets of the same key: the second replaced the first value instead of
    // adding to it.
    EXPECT_EQ(rows(path, "SELECT COUNT(*) FROM meta")[0], "1");
    // Opening creates the tables but records no schema version. That value comes with a build, as
    // the next test shows.
    EXPECT_EQ(meta_get(path, "schema"), std::nullopt);

    auto failed = meta_set(home.root() / "missing" / "universe.db", "k", "v");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text, "unable to open database file");
    // meta_get gives no value both for an absent key and for a file it can't open; only meta_set
    // reports the failure.
    EXPECT_EQ(meta_get(home.root() / "missing" / "universe.db", "k"), std::nullopt);
}

TEST(UniverseDb, AnEmptyBuildStillGivesEveryTableAndTheVersion) {
    TempHome home;
    fs::path path = universe_db_path();
    ASSERT_TRUE(build_universe_db(path, 3044337, SdeData{}));
    EXPECT_EQ(rows(path, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"), kTables);
    EXPECT_EQ(rows(path, "SELECT key, value FROM meta ORDER BY key"),
              (std::vector<std::string>{"build|3044337", "released|", "schema|15"}));
    for (const std::string& t : kTables) {
        // Even an empty build writes three rows to meta, checked above.
        if (t == "meta") continue;
        EXPECT_EQ(rows(path, "SELECT COUNT(*) FROM " + t)[0], "0") << t;
    }
    EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
}

TEST(UniverseDb, BuildStoresRowsAsTheReadersExpect) {
    TempHome home;
    fs::path path = universe_db_path();
    ASSERT_TRUE(build_universe_db(path, 7, sample(1)));
    struct Case {
        std::string sql;
        std::vector<std::string> want;
    };
    // The expected text shows how values are stored. Optional values without content become NULL,
    // booleans 0 or 1, and reals keep a decimal part, so 2e9 reads 2000000000.0. The number lists
    // in lib_npcs and lib_dungeons are JSON text, where infinity turns into null because JSON has
    // no number for it; the names in the last column of lib_npcs are joined with commas.
    const Case cases[] = {
        {"SELECT key, value FROM meta ORDER BY key", {"build|7", "released|2025-06-12", "schema|15"}},
        {"SELECT * FROM systems ORDER BY id", {"30000001|Tanoo|20000001|10000001|-0.987|NULL",
                                               "31000005|J123456|21000001|11000001|-1.0|5"}},
        {"SELECT * FROM gates", {"30000001|30000003"}},
        {"SELECT * FROM wh_types", {"K162|30583|NULL|960.0|2000000000.0|NULL|0.0"}},
        {"SELECT * FROM market_types ORDER BY id", {"587|Rifter|25|27289.0", "588|Reaper|NULL|NULL"}},
        {"SELECT * FROM agents",
         {"3008416|Agent A|4|BasicAgent|Security|0|1000125|Corp|500010|Guristas|1|60000004|30000001"}},
        {"SELECT * FROM type_info", {"587|Rifter|25|Frigate|6|Ship|1|1|27289.0|1"}},
        // A repeated key keeps the last row; a table without a key keeps both.
        {"SELECT * FROM type_attrs", {"587|4|2.0"}},
        {"SELECT * FROM bp_materials", {"681|34|10", "681|34|10"}},
        {"SELECT * FROM bp_activity ORDER BY activity", {"681|copying|480|NULL|NULL", "681|manufacturing|600|587|1"}},
        {"SELECT * FROM planets", {"40000002|30000001|11|1"}},
        {"SELECT * FROM lib_types", {"23707|Guristas Pithi|Guristas Frigate|Entity"}},
        {"SELECT * FROM lib_npcs ORDER BY id", {"23707|[0.0,10.0,0.0,5.0]|[2000.0,1000.0,1000.0,1000.0]|",
                                                "23708|[1.5,0.1,1e+21,null]|[0.0,0.0,0.0,0.0]|Web,Scram"}},
        {"SELECT * FROM lib_dungeons ORDER BY id", {"1|Site|500010|Blurb|[25,26,419]", "2|Other|0||[]"}},
        {"SELECT * FROM lib_missions ORDER BY rowid", {"Mission B|0", "Mission A|7"}},
    };
    for (const auto& c : cases) EXPECT_EQ(rows(path, c.sql), c.want) << c.sql;
}

TEST(UniverseDb, ARepeatedKeyInAPlainInsertFailsTheBuildAndKeepsTheTarget) {
    TempHome home;
    fs::path path = universe_db_path();
    ASSERT_TRUE(build_universe_db(path, 1, sample(1)));
    // Neither sample holds this key, so finding it after a failed build shows that the target is
    // still the same file and not one built again.
    ASSERT_TRUE(meta_set(path, "checked_at", "5.0"));
    struct Case {
        std::function<void(SdeData&)> spoil;
        std::string error;
    };
    // Each case appends a copy of the table's first row. SQLite's message names the table and its
    // key columns, which tells which insert stopped the build; for gates the key is the pair of
    // both ends.
    const Case cases[] = {
        {[](SdeData& s) { s.regions.push_back(s.regions[0]); }, "UNIQUE constraint failed: regions.id"},
        {[](SdeData& s) { s.systems.push_back(s.systems[0]); }, "UNIQUE constraint failed: systems.id"},
        {[](SdeData& s) { s.gates.push_back(s.gates[0]); }, "UNIQUE constraint failed: gates.a, gates.b"},
        {[](SdeData& s) { s.agents.push_back(s.agents[0]); }, "UNIQUE constraint failed: agents.id"},
    };
    for (const auto& c : cases) {
        // Marker 2 and build 2 differ from what the target holds, so anything leaking from the
        // failed build would show as "Region 2" or "build|2".
        SdeData spoiled = sample(2);
        c.spoil(spoiled);
        auto built = build_universe_db(path, 2, spoiled);
        ASSERT_FALSE(built) << c.error;
        EXPECT_EQ(built.error().text, c.error);
        EXPECT_EQ(rows(path, "SELECT key, value FROM meta ORDER BY key"),
                  (std::vector<std::string>{"build|1", "checked_at|5.0", "released|2025-06-12", "schema|15"}));
        EXPECT_EQ(rows(path, "SELECT name FROM regions"), std::vector<std::string>{"Region 1"});
        EXPECT_FALSE(fs::exists(path.string() + ".tmp")) << c.error;
        EXPECT_FALSE(fs::exists(path.string() + ".tmp-journal")) << c.error;
    }
}

TEST(UniverseDb, AFreshFileLeftByAStoppedBuildIsReplaced) {
    TempHome home;
    fs::path path = universe_db_path();
    // This text is no database, so a build that opened the leftover instead of starting a new file
    // would fail. The journal has to go as well, because SQLite looks for one beside the file it
    // opens and may try to roll it back.
    test::write_file(path.string() + ".tmp", "half a database from a build that was stopped");
    test::write_file(path.string() + ".tmp-journal", "and its journal");
    ASSERT_TRUE(build_universe_db(path, 9, sample(1)));
    EXPECT_EQ(meta_get(path, "build"), "9");
    EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
    EXPECT_FALSE(fs::exists(path.string() + ".tmp-journal"));
}

// Readers keep opening the file while it is rebuilt; none may find it missing.
TEST(UniverseDb, SwapByRenameNeverLeavesReadersWithoutAFile) {
    TempHome home;
    fs::path path = universe_db_path();
    ASSERT_TRUE(build_universe_db(path, 1, sample(1)));
    WarnCapture warnings;

    // Opened before the swaps and read again at the end. A rename gives the path a new file while
    // this handle stays with the old one, so it still reads "Region 1" after builds 2, 3 and 4.
    auto held = DbConn::open(path, SQLITE_OPEN_READONLY);
    ASSERT_TRUE(held) << held.error().text;
    EXPECT_EQ(rows(*held, "SELECT name FROM regions"), std::vector<std::string>{"Region 1"});

    std::atomic<bool> stop{false};
    // Counts successful opens. The main thread waits for 20 of them, so the test can't end before
    // the reader has really been at work.
    std::atomic<int> opened{0};
    // This set and the problem list have no lock: only the reader touches them while it runs, and
    // the main thread looks at them after join().
    std::set<std::string> seen;
    std::vector<std::string> problems;
    std::thread reader([&] {
        while (!stop) {
            auto db = DbConn::open(path, SQLITE_OPEN_READONLY);
            if (!db) {
                problems.push_back(db.error().text);
                continue;
            }
            // The result is nested: an error, a query without a row, or a value, hence the two
            // dereferences where the value is used.
            auto v = db->query_text("SELECT value FROM meta WHERE key = 'build'");
            if (!v) problems.push_back(v.error().text);
            else if (!*v) problems.push_back("no build row");
            else seen.insert(**v);
            ++opened;
        }
    });
    for (int build = 2; build <= 4; ++build) ASSERT_TRUE(build_universe_db(path, build, sample(build)));
    while (opened < 20) std::this_thread::yield();
    stop = true;
    reader.join();

    EXPECT_EQ(problems, std::vector<std::string>{});
    // Comparing as text is enough because the build numbers used here have one digit.
    for (const std::string& b : seen) EXPECT_TRUE(b >= "1" && b <= "4") << b;
    EXPECT_EQ(meta_get(path, "build"), "4");
    // The copy in place logs a warning, so an empty list means each of the three builds went in by
    // rename.
    EXPECT_EQ(warnings.lines(), std::vector<std::string>{});
    // The connection held across the swap still reads the file it opened.
    EXPECT_EQ(rows(*held, "SELECT name FROM regions"), std::vector<std::string>{"Region 1"});
}

TEST(UniverseDb, SwapCopiesInOneTransactionWhenTheFileCannotBeReplaced) {
    TempHome home;
    fs::path path = universe_db_path();
    ASSERT_TRUE(build_universe_db(path, 1, sample(1)));
    ASSERT_TRUE(meta_set(path, "checked_at", "5.0"));

    int renames = 0;
    std::vector<std::chrono::milliseconds> sleeps;
    // The guard comes after the counters its lambdas refer to, so it is destroyed first and the
    // operations are put back while the counters still exist. The replaced sleep only notes the
    // time asked for; waiting 20 times 250 ms would take five seconds.
    SwapOpsGuard guard(SwapOps{
        .rename = [&](const fs::path&, const fs::path&) -> Status {
            ++renames;
            return fail_os("The process cannot access the file because it is being used by another process.", 32);
        },
        .sleep = [&](std::chrono::milliseconds ms) { sleeps.push_back(ms); },
    });
    WarnCapture warnings;
    // Unlike in the rename test, this connection will see the new rows, because the copy writes
    // into the file it has open.
    auto held = open_universe_db(path);
    ASSERT_TRUE(held) << held.error().text;

    ASSERT_TRUE(build_universe_db(path, 2, sample(2)));
    // A sleep follows each failed rename, the last one included, so both counts are 20 before the
    // copy begins.
    EXPECT_EQ(renames, 20);
    EXPECT_EQ(sleeps, std::vector<std::chrono::milliseconds>(20, std::chrono::milliseconds(250)));
    EXPECT_EQ(warnings.lines(),
              std::vector<std::string>{"universe.db is in use (The process cannot access the file because it is being "
                                       "used by another process.); copying the new map in one transaction"});
    // The open connection sees the new content; meta went with the copy.
    EXPECT_EQ(rows(*held, "SELECT name FROM regions"), std::vector<std::string>{"Region 2"});
    // checked_at was set to 5.0 before this build and is not in the fresh file. The copy replaces
    // the rows of meta instead of merging them, so the key is gone.
    EXPECT_EQ(rows(*held, "SELECT key, value FROM meta ORDER BY key"),
              (std::vector<std::string>{"build|2", "released|2025-06-12", "schema|15"}));
    EXPECT_EQ(rows(*held, "SELECT * FROM type_attrs"), std::vector<std::string>{"587|4|2.0"});
    // No rename moved the fresh file away, so it has to be deleted after the copy.
    EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
}

TEST(UniverseDb, AFailedCopyLeavesTheOldContent) {
    TempHome home;
    fs::path path = universe_db_path();
    ASSERT_TRUE(build_universe_db(path, 1, sample(1)));
    fs::path fresh = home.root() / "fresh.db";
    {
        auto db = open_universe_db(fresh);
        ASSERT_TRUE(db) << db.error().text;
        // The live database has no zz_extra, so the copy fails on that table. It is last both by
        // creation and by name, so a copy in either order comes to regions first; "New" would then
        // stay behind if the work weren't rolled back as a whole.
        ASSERT_TRUE(db->exec("INSERT INTO regions VALUES (5, 'New'); CREATE TABLE zz_extra (x)"));
    }
    SwapOpsGuard guard(SwapOps{
        .rename = [](const fs::path&, const fs::path&) -> Status { return fail("denied"); },
        .sleep = [](std::chrono::milliseconds) {},
    });
    WarnCapture warnings;
    auto copied = copy_fresh_tables(path, fresh);
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().text, "no such table: main.zz_extra");
    EXPECT_EQ(rows(path, "SELECT name FROM regions"), std::vector<std::string>{"Region 1"});
    EXPECT_EQ(meta_get(path, "build"), "1");
    EXPECT_EQ(warnings.lines().size(), 1u);
}

}  // namespace
}  // namespace vantrel::core
