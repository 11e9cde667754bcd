// pi-sync: today's pi_daily rows with planet, product and pilot names from a
// small universe file, the per-pilot and total sums, the plan check lines and
// the sync's errors; the command line's error when nothing can be opened; and
// pi-diagnose's lines over a plan made in the test.
#include "app/bin/cli.hpp"
#include "app/bin/pi_commands.hpp"
#include "core/db/db.hpp"
#include "core/sde/universe_db.hpp"

#include "tests/support/temp_home.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace vantrel::app::cli {
namespace {

using Strings = std::vector<std::string>;

// Both databases are made fresh for each test under its own temporary home. A test adds its
// pi_daily rows, adjusts the bundle from sources() if needed and compares the report text that
// comes back.
class PiSyncReport : public ::testing::Test {
protected:
    // Declared before the connections because members are destroyed in reverse order: the
    // connections go first, then the home that holds their files.
    test::TempHome home;
    core::DbConn universe, user;

    void SetUp() override {
        auto u = core::open_universe_db(core::universe_db_path());
        ASSERT_TRUE(u) << u.error().text;
        universe = std::move(*u);
        // The rows are positional, so a change to the columns of these tables breaks this insert.
        // The last planets value is the planet's number in its system: 4 gives "Jita IV", while 0
        // leaves the bare system name "Perimeter".
        ASSERT_TRUE(universe.exec(
            "INSERT INTO systems VALUES (30000142, 'Jita', 1, 1, 0.9, NULL), (30000143, 'Perimeter', 1, 1, 0.9, NULL);"
            "INSERT INTO planets VALUES (40009077, 30000142, 11, 4), (40009078, 30000143, 11, 0);"
            "INSERT INTO type_info VALUES (2393, 'Bacteria', 1042, 'Basic Commodities', 43, 'Planetary Commodities', "
            "NULL, 1, 0.38, 1);"));
        auto d = core::open_db(core::db_path());
        ASSERT_TRUE(d) << d.error().text;
        user = std::move(*d);
    }

    // The bundle points at the fixture's connections and must not outlive the test. Two character
    // ids share the name Ann so that a test can see sums taken by name, and the default scan
    // fails, which the report has to turn into a CHECK line instead of failing itself.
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
    // Each row covers a case: pilot 7 has no name and shows as the id, planet 40000001 and type
    // 9999 are not in the universe file and fall back to their numbers, and the row of 2026-12-30
    // must stay out of every sum.
    ASSERT_TRUE(user.exec(
        "INSERT INTO pi_daily VALUES ('2026-12-31', 90000044, 40009078, 2393, 12.25, 1000),"
        "('2026-12-31', 90000042, 40009077, 2393, 100.04, 1234.5),"
        "('2026-12-31', 90000043, 40000001, 9999, 1, 0.5),"
        "('2026-12-31', 7, 40009077, 2393, 2, 10),"
        "('2026-12-30', 90000042, 40009077, 2393, 50, 99999);"));
    auto got = pi_sync_report(sources());
    ASSERT_TRUE(got) << got.error().text;
    // Sums are taken before rounding. Ann's two ids give 1234.5 + 0.5 = 1235, although their rows
    // print 1234 and 0, because exact halves round to the even digit; 12.25 prints as 12.2 for the
    // same reason. A month is 30 days: 1235 x 30 = 37050. The rows also come out in a different
    // order from the one they were inserted in.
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
    // A scan that succeeds with an empty report, together with the empty CheckState, yields the
    // line saying all is set up right.
    s.scan = [] { return Result<PiReport>(PiReport{}); };
    auto got = pi_sync_report(s);
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_EQ(*got, "pi_daily 2026-12-31\nTOTAL 0 ISK/day = 0/month\nCHECK every colony is set up right\n");

    // A record that can't be read fails the command.
    ASSERT_TRUE(user.exec("DROP TABLE pi_daily"));
    // The same bundle works again because it holds a pointer to the connection whose table was
    // just dropped.
    auto failed = pi_sync_report(s);
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().text.find("pi_daily"), std::string::npos) << failed.error().text;
}

TEST(PiSyncCommand, AHomeWithoutTheStarMapFailsWithTheDatabaseError) {
    test::TempHome home;
    std::ostringstream out, err;
    const Strings argv = {"vantrel", "pi-sync"};
    // Nothing creates the universe file in this home, so the command fails on opening it. The
    // error goes to the second stream only, leaving standard output empty for anyone piping it.
    EXPECT_EQ(run(argv, {out, err}), kExitFailed);
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(err.str().empty());
    EXPECT_TRUE(err.str().ends_with("\n"));
}

}  // namespace
}  // namespace vantrel::app::cli

namespace vantrel::app::cli {
namespace {

// Two pilots on three planets of one system: a single-planet colony and a
// factory chain for Ann, centres carried by Bea, nine factory products.
PiReport diagnosed_plan() {
    // Pilots, planets and systems are referred to by their position in the report's vectors, so
    // reordering those lists changes what the colonies, chains and plans below mean.
    PiReport r;
    r.systems_label = "Jita";
    r.own_programme_days = 7;
    r.hub_name = "Jita";
    r.fee_rate = 0.0358;
    r.scan_seconds = 2.6;
    // Perimeter gets no entry in system_yields, so its line shows the defaults: an estimate of 0
    // per head, no tax and no jumps.
    r.systems = {{"Jita", 0.946}, {"Perimeter", 0.5}};
    SystemYield measured;
    measured.row = {.source = RateSource::Measured, .measured_extractors = 4, .measured_days = 3.5, .system = "Jita",
                    .tax = 0.1, .rate = 1234};
    measured.jumps = 3;
    r.system_yields = {measured};
    r.planets = {{.name = "Jita IV", .planet_type = "Barren", .planet_id = 40009077},
                 {.name = "Jita V", .planet_type = "Barren", .planet_id = 40009078},
                 {.name = "Jita VI", .planet_type = "Lava", .planet_id = 40009079}};
    PiPilot ann{.name = "Ann", .character_id = 90000042, .command_center_level = 4, .colony_limit = 6,
                .customs_level = 3};
    // This colony is on a planet outside the plan; it counts as "1 colonies now" but adds nothing
    // to the command centres needed.
    ann.colonies = {{.planet_id = 40000001}};
    ann.command_centers_here = {{"Barren", 3}};
    // Unplaced centres are listed by themselves and are not part of "have", which stays at 3
    // Barren.
    ann.command_centers_unplaced = {{"Gas", 1}, {"Barren", 2}};
    ann.assets_read = true;
    PiPilot bea{.name = "Bea", .character_id = 90000043};
    bea.command_centers_in_space = {{"Lava", 1}};
    // Cy has neither centres nor a part in the plan, so the report gives a PILOT line but no CC
    // line. Bea's assets_read stays unset, which brings up the ASSETS NOT READABLE note.
    PiPilot cy{.name = "Cy", .character_id = 90000044, .assets_read = true};
    r.pilots = {ann, bea, cy};

    PlannedColony single{.pilot_index = 0, .planet_index = 0};
    single.row.option.name = "Bacteria";
    single.row.option.tier = 1;
    single.row.option.units_a_day = 1234.56;
    single.row.option.price = 400;
    // Sales are a figure of their own, apart from units times price: 1234.56 x 400 = 493824 is
    // printed as the Jita value, while the net is 480000.5 - 20000 = 460000.5.
    single.row.option.isk_a_day = 480000.5;
    single.row.option.figures.layout.extractors = {{2073, 10}, {2268, 8}};
    single.row.customs_tax = 20000;
    r.planned_colonies = {single};

    PlannedChain chain{.pilot_index = 0, .factory_planet = 1, .extraction_planets = {2}, .possible_an_hour = 55.555};
    chain.value.name = "Robotics";
    chain.value.tier = 3;
    chain.value.units_per_day = 12.345;
    chain.value.price = 80000;
    // The net is 1000000 - 10000 - 20000 - 30000 = 940000. The surplus of 5000 is printed beside
    // it but not added.
    chain.value.revenue = 1000000;
    chain.value.feeder_tax = 10000;
    chain.value.import_tax = 20000;
    chain.value.product_tax = 30000;
    chain.value.surplus_value = 5000;
    chain.value.inputs_per_day = 240;
    chain.value.plan.inputs = {{.type_id = 9842, .needed = 10.4, .supplied = 12.6}};
    // The second feeder is on planet 0, which extraction_planets doesn't list, and the expected
    // text has no line for it.
    chain.feeders = {{.planet_index = 2, .product_name = "Mechanical Parts", .heads = {10, 8}, .units_a_day = 120.25},
                     {.planet_index = 0, .product_name = "Consumer Electronics", .heads = {9}, .units_a_day = 99}};
    r.planned_chains = {chain};
    r.type_names[9842] = "Mechanical Parts";
    r.pilot_choices = {{.pilot_index = 0, .product_name = "Robotics", .factory_total = 940000.4, .single_total = 460000}};

    FactorySystemPlan plan{.system_index = 0, .caption = "for Ann"};
    // The options rise in value, yet the report prints the first eight in the order given. P9, the
    // highest, is left out, which shows that the report doesn't sort them itself.
    for (int i = 1; i <= 9; ++i) {
        domain::ChainValue v;
        v.name = fmt::format("P{}", i);
        v.tier = 2;
        v.units_per_day = 10.0 * i;
        v.price = 1000;
        v.revenue = 1e6 * i;
        v.product_tax = 1e5;
        plan.options.push_back(v);
    }
    r.factory_system_plans = {plan};
    // Four daily nets, one for each multiplier in the WHAT-IF line, are shown as millions per 30
    // days: 3.5e6 becomes 105M, and a loss keeps its sign.
    r.programme_figures = {{.days = 3, .net_a_day = {1e6, 2e6, 3.5e6, -1e6}}};
    r.scan_warnings = {"Bea: assets couldn't be read."};
    return r;
}

TEST(PiDiagnose, ThePlanOneFactALine) {
    std::string want =
        "Plan for Jita · program 7 days · market Jita · list fees 3.58% · 3s\n"
        "SYSTEM Jita sec 0.95 · per head 1234/h (Measured { extractors: 4, days: 3.5 }) · owner tax 10.0% · courier "
        "jumps Some(3)\n"
        "SYSTEM Perimeter sec 0.50 · per head 0/h (Estimate) · owner tax 0.0% · courier jumps None\n"
        "PILOT Ann · CC4 · 6 planets · CCE 3 · 1 colonies now\n"
        "PILOT Bea · CC0 · 1 planets · CCE 0 · 0 colonies now\n"
        "PILOT Cy · CC0 · 1 planets · CCE 0 · 0 colonies now\n"
        "SINGLE Ann on Jita IV (Barren): Bacteria P1 · 1234.6/day · sell 400 · sales 480000 tax 20000 = 460000/day · "
        "heads 10+8 · factories  · Jita 493824/day\n"
        "FACTORY Ann makes Robotics P3 on Jita V: 12.35/day (cap 55.55/h) · sell 80000 · sales 1000000 · P2 out 10000 "
        "in 20000 product 30000 · spare P2 5000 = 940000/day · P2 240/day\n"
        "    feeder Jita VI (Mechanical Parts): Ann 120.2/day, heads [10, 8]\n"
        "    supply Mechanical Parts: need 10/h, get 13/h\n"
        "COMPARE Ann: factory Robotics 940000/day vs single-planet 460000/day\n"
        "TOP factory products in Jita (for Ann):\n";
    for (int i = 1; i <= 8; ++i)
        want += fmt::format("    P{} P2 {:.2f}/day sell 1000 → {:.0f}/day\n", i, 10.0 * i, 1e6 * i - 1e5);
    // The total adds the unrounded nets, 460000.5 + 940000 = 1400000.5, and multiplies that by 30,
    // hence 42000015 and not 42000000. Ann needs two Barren centres and one Lava for three planets
    // and lacks the Lava; Bea's spare one covers it, so the line for all pilots has nothing to
    // bring.
    want +=
        "TOTAL 1400000/day = 42000015/month\n"
        "WHAT-IF 3-day runs, per month at [0.75, 1.0, 1.5, 2.0] x units per head: 30M / 60M / 105M / -30M\n"
        "CC Ann: need 2 Barren, 1 Lava · have 3 Barren · bring 1 Lava · spare 1 Barren · unplaced {\"Barren\": 2, "
        "\"Gas\": 1}\n"
        "CC Bea: need - · have 1 Lava · bring - · spare 1 Lava · ASSETS NOT READABLE\n"
        "CC all pilots (after hand-overs): need 2 Barren, 1 Lava · bring -\n"
        "ERROR Bea: assets couldn't be read.\n";
    EXPECT_EQ(pi_diagnose_report(diagnosed_plan()), want);
}

// Without entries the per-item lines disappear, but the heading, the total and the closing CC line
// are still printed, with "-" for an empty list and empty names leaving their spaces behind.
TEST(PiDiagnose, AnEmptyPlanTotalsZero) {
    PiReport r;
    r.own_programme_days = 7;
    EXPECT_EQ(pi_diagnose_report(r),
              "Plan for  · program 7 days · market  · list fees 0.00% · 0s\nTOTAL 0/day = 0/month\n"
              "CC all pilots (after hand-overs): need - · bring -\n");
}

}  // namespace
}  // namespace vantrel::app::cli
