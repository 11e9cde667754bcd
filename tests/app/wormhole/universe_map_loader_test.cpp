/*
 * Runs load_universe_map() against a real universe.db file while the fixture supplies the loader's
 * clock, so no test has to sleep. A test installs or alters the database, sets the file's write
 * time by hand, moves `now`, and checks which map comes back. The two times work together: `now`
 * decides whether the loader looks at the file again, and the gap between `now` and the write time
 * decides whether a changed file counts as quiet. The loader keeps its map between calls, so the
 * fixture resets it around each test.
 */
#include "app/wormhole/universe_map_loader.hpp"

#include "core/sde/universe_db.hpp"
#include "tests/support/installed_universe.hpp"
#include "tests/support/temp_home.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;

constexpr double kStart = 1'750'000'000;

// Three of the six systems can be read. The other three carry text where a number belongs, or a
// class of 3000000000, which is above the 32-bit limit of 2147483647. K162 shows that NULL columns
// are acceptable in a type, while the text in X702 makes its row unreadable.
constexpr std::string_view kRows =
    "INSERT INTO regions VALUES (10000002, 'The Forge');"
    "INSERT INTO systems VALUES"
    " (30000142, 'Jita', 20000020, 10000002, 0.9459, 7),"
    " (30000144, 'Perimeter', 20000020, 10000002, 0.9, NULL),"
    " (31000005, 'Thera', 21000001, 11000001, -0.99, 12),"   // its region has no row
    " (30000001, 'Text security', 1, 10000002, 'high', 7),"
    " (30000002, 'Text class', 1, 10000002, 0.5, 'x'),"
    " (30000003, 'Class beyond 32 bits', 1, 10000002, 0.5, 3000000000);"
    "INSERT INTO gates VALUES (30000142, 30000144), (30000144, 30000142), (30000142, 31000005);"
    "INSERT INTO wh_types VALUES"
    " ('B274', 30583, 7, 960, 2000000000, 300000000, NULL),"
    " ('K162', 30579, NULL, NULL, NULL, NULL, NULL),"
    " ('X702', 30600, 'x', 960, 1, 1, NULL);";

class UniverseMapLoaderTest : public ::testing::Test {
protected:
    test::TempHome home;
    // Atomic because the loader may call the clock from the second thread of the last test.
    std::atomic<double> now{kStart};
    std::function<double()> previous;

    void SetUp() override {
        reset_universe_map_for_tests();
        previous = set_universe_map_clock([this] { return now.load(); });
    }
    // The clock lambda captures `this`, so the earlier clock has to be back in place before the
    // fixture is destroyed.
    void TearDown() override {
        set_universe_map_clock(previous);
        reset_universe_map_for_tests();
    }

    static fs::path db() { return core::universe_db_path(); }

    // The database as a finished install, last written `age` seconds before the clock.
    void install(std::string_view rows, double age = 100) {
        // Writing comes first, since it would otherwise replace the write time with the real one.
        // The default age of 100 s is well past the half minute of quiet that a reload waits for.
        test::write_installed_universe(rows);
        written_at(now - age);
    }
    // A failed ASSERT here leaves only this helper, and the calling test runs on. Callers set the
    // write time after this call, because the statement itself touches the file.
    void sql(std::string_view text) {
        auto conn = core::open_universe_db(db());
        ASSERT_TRUE(conn) << conn.error().text;
        auto done = conn->exec(text);
        ASSERT_TRUE(done) << done.error().text;
    }
    static void written_at(double unix_seconds) {
        // For kStart the product is 1.75e18 nanoseconds, which fits in int64_t (about 9.22e18). A
        // double is spaced 256 ns apart at that size, far finer than the tenths of a second used
        // here.
        const auto t = std::chrono::sys_time<std::chrono::nanoseconds>(
            std::chrono::nanoseconds(static_cast<int64_t>(unix_seconds * 1e9)));
        fs::last_write_time(db(), std::chrono::file_clock::from_sys(t));
    }
    // A new build whose Jita is called `name`, written at `when`.
    void rebuild(std::string_view name, double when) {
        sql(fmt::format("UPDATE systems SET name = '{}' WHERE id = 30000142", name));
        ASSERT_TRUE(core::meta_set(db(), "build", "3044338"));
        written_at(when);
    }
    // A null map and a missing system both give "(none)", so a comparison fails with readable text
    // instead of dereferencing null.
    static std::string jita(const std::shared_ptr<const UniverseMap>& map) {
        return map && map->system(30000142) ? map->system(30000142)->name : "(none)";
    }
};

TEST_F(UniverseMapLoaderTest, WithoutTheFileThereIsNoMapAndNoFileAndTheNextLookIsTenSecondsOn) {
    // The folder has to exist, or the check below would prove nothing: a database can't be created
    // in a missing folder anyway.
    fs::create_directories(db().parent_path());
    EXPECT_EQ(load_universe_map(), nullptr);
    EXPECT_FALSE(fs::exists(db())) << "looking must not create universe.db";

    // The file is there from now on, but the failed look at kStart still holds for ten seconds.
    // The limit is inclusive, so +9.9 gives nothing and +10 looks again.
    install(kRows);
    now = kStart + 9.9;
    EXPECT_EQ(load_universe_map(), nullptr) << "too soon for another look";
    now = kStart + 10;
    EXPECT_NE(load_universe_map(), nullptr);
}

TEST_F(UniverseMapLoaderTest, ReadsSystemsRegionsGatesAndTypesSkippingUnreadableRows) {
    install(kRows);
    const auto map = load_universe_map();
    ASSERT_NE(map, nullptr);

    EXPECT_EQ(map->systems.size(), 3u) << "the three unreadable systems are left out";
    const auto* jita = map->system(30000142);
    ASSERT_NE(jita, nullptr);
    EXPECT_EQ(*jita, (domain::wormhole::MapSystem{30000142, "Jita", 20000020, 10000002, "The Forge", 0.9459, 7}));
    EXPECT_EQ(map->system(30000144)->wh_class, std::nullopt);
    EXPECT_EQ(map->system(31000005)->region, "") << "no region row";
    EXPECT_EQ(map->system(60003760), nullptr);

    // Gates are stored as directed rows, and Jita and Perimeter have one each way. Each must still
    // list the other once. The comparison also fixes the order of the neighbours.
    auto n = map->neighbours(30000142);
    EXPECT_EQ(std::vector<int64_t>(n.begin(), n.end()), (std::vector<int64_t>{30000144, 31000005}));
    n = map->neighbours(30000144);
    EXPECT_EQ(std::vector<int64_t>(n.begin(), n.end()), (std::vector<int64_t>{30000142})) << "one entry for both rows";

    EXPECT_EQ(map->wh_types.size(), 2u);
    EXPECT_EQ(*map->wh_type("B274"), (domain::wormhole::WhType{"B274", 30583, 7, 960.0, 2e9, 3e8}));
    // The fields not named here keep their defaults, which is what the NULL columns must turn
    // into.
    EXPECT_EQ(*map->wh_type("K162"), (domain::wormhole::WhType{"K162", 30579}));
    EXPECT_EQ(map->wh_type("X702"), nullptr);

    // This compares pointers, not contents: a second map with equal data would fail.
    EXPECT_EQ(load_universe_map(), map) << "the same map while nothing changed";
}

TEST_F(UniverseMapLoaderTest, ANewBuildIsTakenAtTheFirstCheckAMinuteOnAndHalfAMinuteQuiet) {
    install(kRows);
    const auto old_map = load_universe_map();
    ASSERT_EQ(jita(old_map), "Jita");

    rebuild("Jita II", kStart + 50);
    struct Step {
        double at;
        std::string_view jita;
    };
    // The steps must run in this order, as each look starts a new minute. The look at +60 counts
    // although it rejects the file. Otherwise +119.9 would already give "Jita II", the file being
    // 69.9 s old by then.
    const Step steps[] = {
        {59.9, "Jita"},     // within a minute of the last look
        {60, "Jita"},       // looked: written 10 s ago, not quiet yet
        {119.9, "Jita"},    // within a minute of that look
        {120, "Jita II"},   // quiet for 70 s
    };
    for (const Step& s : steps) {
        now = kStart + s.at;
        EXPECT_EQ(jita(load_universe_map()), s.jita) << "at +" << s.at;
    }
    EXPECT_EQ(jita(old_map), "Jita") << "a published map never changes";
}

TEST_F(UniverseMapLoaderTest, AFileStillBeingWrittenKeepsTheOldMapUntilItIsQuiet) {
    install(kRows);
    ASSERT_EQ(jita(load_universe_map()), "Jita");
    for (int i = 1; i <= 3; ++i) {
        // Checks fall exactly a minute apart, so the loader may look each time and only the 5 s
        // old write holds it back. The last write is at +175, so the check at +240 finds 65 s of
        // quiet.
        now = kStart + 60 * i;
        rebuild(fmt::format("Jita {}", i), now - 5);
        EXPECT_EQ(jita(load_universe_map()), "Jita") << "written 5 s before check " << i;
    }
    now = kStart + 240;
    EXPECT_EQ(jita(load_universe_map()), "Jita 3");
}

// The stamp is saved only with a map, so a change that didn't load is tried
// again at every check.
TEST_F(UniverseMapLoaderTest, AChangeThatFailsToLoadIsTriedAgain) {
    install(kRows);
    ASSERT_EQ(jita(load_universe_map()), "Jita");
    sql("DELETE FROM systems");
    ASSERT_TRUE(core::meta_set(db(), "build", "3044338"));
    written_at(kStart);

    // The file is 60 s old and a minute has passed, so neither wait applies and only the empty
    // table stops the reload.
    now = kStart + 60;
    EXPECT_EQ(jita(load_universe_map()), "Jita") << "no systems: the old map stays";
    sql("INSERT INTO systems VALUES (30000142, 'Jita again', 20000020, 10000002, 0.9459, 7)");
    written_at(kStart);   // the same stamp as at the failed look
    now = kStart + 120;
    EXPECT_EQ(jita(load_universe_map()), "Jita again");
}

TEST_F(UniverseMapLoaderTest, NoSystemsOrAnUnknownVersionGiveNoMap) {
    struct Case {
        std::string_view what;
        std::string_view schema, build;
        bool empty_systems;
    };
    const Case cases[] = {
        {"no systems", "15", "3044337", true},
        {"an old schema", "14", "3044337", false},
        {"a build that is no number", "15", "latest", false},
    };
    for (const Case& c : cases) {
        // The clock stands still in this test, so without a reset the first case's failed look
        // would make the later ones return null unexamined. Removing the file keeps one case's
        // edits out of the next.
        reset_universe_map_for_tests();
        core::remove_db_files(db());
        install(kRows);
        if (c.empty_systems) sql("DELETE FROM systems");
        ASSERT_TRUE(core::meta_set(db(), "schema", c.schema));
        ASSERT_TRUE(core::meta_set(db(), "build", c.build));
        EXPECT_EQ(load_universe_map(), nullptr) << c.what;
    }
}

TEST_F(UniverseMapLoaderTest, AMapHeldStaysWholeWhileAnotherThreadReloads) {
    install(kRows);
    const auto held = load_universe_map();
    ASSERT_EQ(jita(held), "Jita");
    // Written at kStart and read at +60, the new build passes both waits, so the other thread's
    // single call does reload.
    rebuild("Jita II", kStart);
    now = kStart + 60;

    std::shared_ptr<const UniverseMap> reloaded;
    std::atomic<bool> done{false};
    // `reloaded` is a plain pointer, read here only after join(). Nothing before the join may be a
    // fatal assertion, since leaving with the thread still joinable would end the process.
    std::thread other([&] {
        reloaded = load_universe_map();
        done = true;
    });
    // Read the held map all the while the other thread builds and publishes.
    while (!done) {
        if (held->system(30000142)->name != "Jita") {
            ADD_FAILURE() << "the held map changed";
            break;
        }
        std::this_thread::yield();
    }
    other.join();
    EXPECT_EQ(jita(reloaded), "Jita II");
    EXPECT_EQ(jita(held), "Jita");
    EXPECT_EQ(held->systems.size(), 3u);
    EXPECT_EQ(jita(load_universe_map()), "Jita II");
}

}  // namespace
}  // namespace vantrel::app
