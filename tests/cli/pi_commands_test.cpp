// pi-sync: today's pi_daily rows with planet, product and pilot names from a
// small universe file, the per-pilot and total sums, the plan check lines and
// the sync's errors; and the command line's error when nothing can be opened.
#include "app/bin/cli.hpp"
#include "app/bin/pi_commands.hpp"
#include "core/db/db.hpp"
#include "core/sde/universe_db.hpp"

#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace vantrel::app::cli {
namespace {

using Strings = std::vector<std::string>;

class PiSyncReport : public ::testing::Test {
protected:
    test::TempHome home;
    core::DbConn universe, user;

    void SetUp() override {
        auto u = core::open_universe_db(core::universe_db_path());
        ASSERT_TRUE(u) << u.error().text;
        universe = std::move(*u);
        ASSERT_TRUE(universe.exec(
            "INSERT INTO systems VALUES (30000142, 'Jita', 1, 1, 0.9, NULL), (30000143, 'Perimeter', 1, 1, 0.9, NULL);"
            "INSERT INTO planets VALUES (40009077, 30000142, 11, 4), (40009078, 30000143, 11, 0);"
            "INSERT INTO type_info VALUES (2393, 'Bacteria', 1042, 'Basic Commodities', 43, 'Planetary Commodities', "
            "NULL, 1, 0.38, 1);"));
        auto d = core::open_db(core::db_path());
        ASSERT_TRUE(d) << d.error().text;
        user = std::move(*d);
    }

    PiSyncSources sources() {
        return {.sync_errors = {"Ann colonies: ESI is down"},
                .universe = &universe,
                .user = &user,
                .today = "2026-12-31",
                .pilot_names = {{90000042, "Ann"}, {90000043, "Ann"}, {90000044, "Bea"}},
                .scan = [] { return Result<PiReport>(std::unexpected(Error{"No PI systems chosen."})); },
                .colonies = [] { return CheckState{}; }};
    }
};

TEST_F(PiSyncReport, RowsNamedAndSummedThenCheckAndErrors) {
    ASSERT_TRUE(user.exec(
        "INSERT INTO pi_daily VALUES ('2026-12-31', 90000044, 40009078, 2393, 12.25, 1000),"
        "('2026-12-31', 90000042, 40009077, 2393, 100.04, 1234.5),"
        "('2026-12-31', 90000043, 40000001, 9999, 1, 0.5),"
        "('2026-12-31', 7, 40009077, 2393, 2, 10),"
        "('2026-12-30', 90000042, 40009077, 2393, 50, 99999);"));
    auto got = pi_sync_report(sources());
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_EQ(*got,
              "pi_daily 2026-12-31\n"
              "7 · Jita IV · Bacteria · 2.0/day · 10 ISK/day\n"
              "Ann · Jita IV · Bacteria · 100.0/day · 1234 ISK/day\n"
              "Ann · Planet 40000001 · 9999 · 1.0/day · 0 ISK/day\n"
              "Bea · Perimeter · Bacteria · 12.2/day · 1000 ISK/day\n"
              "PILOT 7: 10 ISK/day = 300/month\n"
              "PILOT Ann: 1235 ISK/day = 37050/month\n"
              "PILOT Bea: 1000 ISK/day = 30000/month\n"
              "TOTAL 2245 ISK/day = 67350/month\n"
              "CHECK plan not scanned: No PI systems chosen.\n"
              "ERROR Ann colonies: ESI is down\n");
}

TEST_F(PiSyncReport, NothingRecordedTodayStillTotalsAndChecks) {
    auto s = sources();
    s.sync_errors.clear();
    s.scan = [] { return Result<PiReport>(PiReport{}); };
    auto got = pi_sync_report(s);
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_EQ(*got, "pi_daily 2026-12-31\nTOTAL 0 ISK/day = 0/month\nCHECK every colony is set up right\n");

    // A record that can't be read fails the command.
    ASSERT_TRUE(user.exec("DROP TABLE pi_daily"));
    auto failed = pi_sync_report(s);
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().text.find("pi_daily"), std::string::npos) << failed.error().text;
}

TEST(PiSyncCommand, AHomeWithoutTheStarMapFailsWithTheDatabaseError) {
    test::TempHome home;
    std::ostringstream out, err;
    const Strings argv = {"vantrel", "pi-sync"};
    EXPECT_EQ(run(argv, {out, err}), kExitFailed);
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(err.str().empty());
    EXPECT_TRUE(err.str().ends_with("\n"));
}

}  // namespace
}  // namespace vantrel::app::cli
