// mining-check: ticks of 30 days with their values, the sessions with the
// 1800-second gap, the week line and the ore lines, over a small vantrel.db
// with stand-ins for ore values and names; the basis words; the command line.
#include "app/bin/cli.hpp"
#include "app/bin/mining_check.hpp"
#include "core/db/db.hpp"

#include "tests/support/temp_home.hpp"
#include "tests/support/user_db_home.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace vantrel::app::cli {
namespace {

using Strings = std::vector<std::string>;
using domain::OreBasis;
using domain::OreBasisKind;
using domain::OreValue;

constexpr double kNow = 1767225600;   // 2026-01-01 00:00:00 UTC
// 30 days in seconds: 30 × 86400.
constexpr double kMonth = 2592000;

TEST(MiningCheck, BasisWords) {
    EXPECT_EQ(ore_basis_word({OreBasisKind::Raw}), "Raw");
    EXPECT_EQ(ore_basis_word({OreBasisKind::Compressed}), "Compress");
    EXPECT_EQ(ore_basis_word({OreBasisKind::Average}), "Average");
    // The yield is rounded to one decimal, so 0.7234 reads 72.3%, and the pilot's name stays out
    // of the word; the report's ore line prints it after the word.
    EXPECT_EQ(ore_basis_word({OreBasisKind::Reprocessed, 0.7234, "Ann"}), "Reprocess (72.3% yield)");
}

class MiningCheckReport : public test::UserDbHome {
protected:
    // ASSERT_TRUE needs a void function and leaves only this helper when it fails, so the calling
    // test runs on without the row.
    void tick(double ts, int64_t pilot, int64_t type, int64_t quantity, double span) {
        // The values go in by position, so they must follow the table's column order.
        ASSERT_TRUE(db.exec(fmt::format("INSERT INTO mining_ticks VALUES ({}, {}, {}, 30000142, {}, {})", ts, pilot,
                                        type, quantity, span)));
    }
    // The extra 0.4 s shows that the report prints its clock in whole seconds. Both lookups ignore
    // the ids asked for and know only types 1230 and 1228, so any other type has neither value nor
    // name. The week is captured by value because the lambda outlives this call.
    MiningCheckSources sources(std::optional<std::pair<double, double>> week) {
        return {.user = &db,
                .now = kNow + 0.4,
                .ore_values = [](std::span<const int64_t>) {
                    return std::unordered_map<int64_t, OreValue>{
                        {1230, {{OreBasisKind::Reprocessed, 0.5, "Ann"}, 12.5}}, {1228, {{OreBasisKind::Raw}, 3.25}}};
                },
                .type_names = [](std::span<const int64_t>) {
                    return std::unordered_map<int64_t, std::string>{{1230, "Veldspar"}, {1228, "Scordite"}};
                },
                .week = [week] { return week; }};
    }
};

// The 3600 seconds between the second and third included ticks exceed the 1800-second gap and
// split the sessions. Pilot 43's tick comes 300 seconds after pilot 42's last and joins the same
// session, which makes it 600 s, or 0.2 h. Its ISK is 3250 + 325 + 0 = 3575, and the measured 325
// ISK over 300 s give 3900 ISK/h. Type 5555 counts as 0 ISK and gets no ore line.
TEST_F(MiningCheckReport, TicksSessionsWeekAndOres) {
    const double start = kNow - kMonth + 0.4;   // exactly 30 days before now: included
    tick(start - 1, 90000042, 1230, 999, 60);   // a second too old
    tick(start, 90000042, 1230, 100, 60);
    tick(start + 300, 90000042, 1230, 100, 300);   // minutes later: the same session
    tick(start + 3900, 90000042, 1228, 1000, 600); // an hour later: a new one
    tick(start + 4200, 90000042, 1228, 100, 300);
    tick(start + 4500, 90000043, 5555, 7, 300);    // a type without a value
    const std::string want =
        "now 1767225600\n"
        "2025-12-02 00:00 pilot 42 span     60s      100 Veldspar                     @      12.50 =         1250\n"
        "2025-12-02 00:05 pilot 42 span    300s      100 Veldspar                     @      12.50 =         1250\n"
        "2025-12-02 01:05 pilot 42 span    600s     1000 Scordite                     @       3.25 =         3250\n"
        "2025-12-02 01:10 pilot 42 span    300s      100 Scordite                     @       3.25 =          325\n"
        "2025-12-02 01:15 pilot 43 span    300s        7                              @       0.00 =            0\n"
        "SESSION 2025-12-02 0.1 h first to last reading, 2500 ISK; measured 0.00 h, 0 ISK, 0 ISK/h\n"
        "SESSION 2025-12-02 0.2 h first to last reading, 3575 ISK; measured 0.08 h, 325 ISK, 3900 ISK/h\n"
        "WEEK 90000 ISK over 2.50 h = 36000 ISK/h\n"
        "ORE Scordite                           3.25 Raw \n"
        "ORE Veldspar                          12.50 Reprocess (50.0% yield) Ann\n";
    EXPECT_EQ(mining_check_report(sources(std::pair{90000.0, 2.5})), want);
}

// The ore lookup still offers two ores here, yet no ore line appears: those lines depend on the
// ticks.
TEST_F(MiningCheckReport, NoTicksAndAnUnreadableWeekLeaveOnlyTheClock) {
    EXPECT_EQ(mining_check_report(sources(std::nullopt)), "now 1767225600\n");
    // A week of zero hours is still printed, with a rate of 0 rather than a division by zero; only
    // a missing week drops the line.
    EXPECT_EQ(mining_check_report(sources(std::pair{0.0, 0.0})), "now 1767225600\nWEEK 0 ISK over 0.00 h = 0 ISK/h\n");
    // A tick table that can't be read gives no ticks.
    ASSERT_TRUE(db.exec("DROP TABLE mining_ticks"));
    EXPECT_EQ(mining_check_report(sources(std::nullopt)), "now 1767225600\n");
}

TEST(MiningCheckCommand, AFreshHomeReportsTheClock) {
    // Must exist before run() so that the command looks in an empty home.
    test::TempHome home;
    std::ostringstream out, err;
    const Strings argv = {"vantrel", "mining-check"};
    EXPECT_EQ(run(argv, {out, err}), kExitOk) << err.str();
    // The command uses the real clock, so only the start of the line can be compared.
    EXPECT_TRUE(out.str().starts_with("now ")) << out.str();
    EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace vantrel::app::cli
