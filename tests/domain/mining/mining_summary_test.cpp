/*
 * Checks the summary that joins the two sources of mining data. Ledger rows carry only a date and
 * feed the sums for today, 7 days and 30 days, the day series and the ore rows. Ticks carry a time
 * and feed the sessions, the current run and the rates. Each part is summed over everything and
 * again per pilot, and the pilot rows are ordered by mining_summary_order. Dates are in 2024, so
 * the 30 days cross a leap day.
 */
#include "domain/mining/mining_summary.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vantrel::domain {
namespace {

constexpr std::string_view kMining = "esi-industry.read_character_mining.v1";

// A larger amount goes first and names decide only between equal amounts. Names that differ just
// in case give false both ways round, as a sort needs for equal elements. A NaN goes ahead of 5
// from either side, without a look at the names, so the two directions never contradict each
// other.
TEST(MiningSummaryOrder, AmountFirstThenLowerCaseNames) {
    struct Case {
        double a;
        std::string_view an;
        double b;
        std::string_view bn;
        bool want;
    };
    const Case cases[] = {
        {10, "zed", 5, "ann", true},       {5, "ann", 10, "zed", false},  {5, "Bo", 5, "ann", false},
        {5, "ann", 5, "Bo", true},         {5, "Ann", 5, "ann", false},   {5, "ann", 5, "Ann", false},
        {5, "Ann", 5, "Anna", true},       {5, "ÉLAN", 5, "élan b", true}, {5, "b", std::nan(""), "a", false},
        {std::nan(""), "b", 5, "a", true},
    };
    for (const auto& c : cases) EXPECT_EQ(mining_summary_order(c.a, c.an, c.b, c.bn), c.want) << c.an << " " << c.bn;
}

TEST(MiningSummary, NothingMinedGivesZerosAndOneRowPerPilot) {
    // Given as Bo, then Ann: with all amounts at 0 the names must bring Ann to the front.
    const MiningPilot pilots[] = {{2, "Bo", "", {}}, {1, "Ann", "Main", {std::string(kMining)}}};
    const auto h = summarise_mining_ledger({}, {}, pilots, {}, {}, "2024-03-01", 1'709'251'200, std::nullopt);
    EXPECT_EQ(h.today + h.week + h.month + h.rate_value + h.rate_hours, 0);
    ASSERT_EQ(h.days.size(), 30u);
    for (const auto& d : h.days) EXPECT_EQ(d.value, 0) << d.date;
    EXPECT_TRUE(h.ores.empty());
    EXPECT_TRUE(h.sessions.empty());
    EXPECT_FALSE(h.current);
    ASSERT_EQ(h.pilots.size(), 2u);
    EXPECT_EQ(h.pilots[0], (PilotMining{"Ann", "Main", 1, true}));
    EXPECT_EQ(h.pilots[1], (PilotMining{"Bo", "Unassigned", 2, false}));
}

// The 7 days are today and the six before it, 24 February to 1 March; the 30 days start on 1
// February. Neither has an upper end, so a row dated tomorrow counts in both.
TEST(MiningSummary, LedgerRowsCountByTheirDate) {
    // 2024-03-01 00:00 UTC.
    const double now = 1'709'251'200;
    const MiningPilot pilots[] = {{1, "ann", "", {}}, {2, "Bo", "", {}}};
    const UnitValues values{{34, 2}, {35, 1}};
    const std::vector<MiningLedgerRow> ledger = {
        {1, "2024-03-01", 34, 10},   // today: 20
        {1, "2024-02-23", 34, 5},    // today − 7: 30 days only
        {1, "2024-01-31", 34, 1000}, // today − 30: only the last date
        {1, "2024-03-02", 35, 7},    // after today: 7 and 30 days and ores, no day
        {3, "2024-02-29", 35, 4},    // not a pilot: every sum but the pilots'
        {2, "2024-02-25", 99, 50},   // no value
        {2, "2024-02-24", 34, 10},   // the first day of the 7: 20
    };
    const auto h = summarise_mining_ledger(ledger, {}, pilots, values, {{34, "Tritanium"}}, "2024-03-01", now, 12.5);
    EXPECT_EQ(h.first_check, 12.5);
    EXPECT_EQ(h.today, 20);
    // In the order of the rows: 10 × 2 today, 7 × 1 tomorrow, 4 × 1 from the id that is no pilot,
    // 0 for the type without a value, and 10 × 2 on the first day.
    EXPECT_EQ(h.week, 20 + 7 + 4 + 0 + 20);
    EXPECT_EQ(h.month, 20 + 10 + 7 + 4 + 0 + 20);
    EXPECT_EQ(h.days.back(), (MiningDay{"2024-03-01", 20}));
    EXPECT_EQ(h.days[28], (MiningDay{"2024-02-29", 4}));
    // Index 0 is 1 February, so 23 February is at 22.
    EXPECT_EQ(h.days[22], (MiningDay{"2024-02-23", 10}));
    ASSERT_EQ(h.pilots.size(), 2u);
    EXPECT_EQ(h.pilots[0].name, "ann");
    EXPECT_EQ(h.pilots[0].today, 20);
    // 20 of today and 7 of tomorrow; the 30 days add the 10 of 23 February, which makes 37.
    EXPECT_EQ(h.pilots[0].week, 27);
    EXPECT_EQ(h.pilots[0].month, 37);
    EXPECT_EQ(h.pilots[0].last_date, "2024-03-02");
    EXPECT_EQ(h.pilots[1].month, 20);
    // The latest date wins, not the last row: Bo's row of 24 February comes after this one. The
    // row that sets it has no value, so a date counts even when its ISK is 0.
    EXPECT_EQ(h.pilots[1].last_date, "2024-02-25");
    // Tritanium 35 units for 70, Pyerite 11 for 11, the unvalued type last.
    ASSERT_EQ(h.ores.size(), 3u);
    // The 25 units are 10 + 5 + 10, at 2 each worth 50; the 1000 units of 31 January lie before
    // the 30 days.
    EXPECT_EQ(h.ores[0], (OreMining{"Tritanium", 34, 25, 50, 2}));
    EXPECT_EQ(h.ores[1], (OreMining{"Type 35", 35, 11, 11, 1}));
    EXPECT_EQ(h.ores[2], (OreMining{"Type 99", 99, 50, 0, std::nullopt}));

    // Equal 30-day ISK: the names in lower case decide.
    const std::vector<MiningLedgerRow> tie = {{1, "2024-03-01", 34, 10}, {2, "2024-03-01", 34, 10}};
    const auto t = summarise_mining_ledger(tie, {}, pilots, values, {}, "2024-03-01", now, std::nullopt);
    EXPECT_EQ(t.pilots[0].name, "ann");
    EXPECT_EQ(t.pilots[1].name, "Bo");
}

TEST(MiningSummary, TimedRunsAndTheCurrentOne) {
    const double now = 1'709'251'200;
    const MiningPilot pilots[] = {{1, "Ann", "", {}}, {2, "Bo", "", {}}};
    const UnitValues values{{34, 2}};
    // Each tick is worth 100 × 2 = 200.
    auto tick = [](double ts, int64_t pilot) { return MiningTick{ts, pilot, 34, 100, 600}; };
    // An old run (8 days ago) of Ann, and Bo's run that ended 25 minutes ago; Ann
    // joins Bo's last check.
    const double old = now - 8 * 86'400, recent = now - 1500;
    const std::vector<MiningTick> ticks = {
        tick(old, 1), tick(old + 600, 1), tick(old + 1200, 1),
        tick(recent - 1800, 2), tick(recent - 1200, 2), tick(recent - 600, 2), tick(recent, 2), tick(recent, 1),
        tick(now - kMiningWindowSeconds - 1, 1),   // outside the window
    };
    const auto h = summarise_mining_ledger({}, ticks, pilots, values, {}, "2024-03-01", now, std::nullopt);
    ASSERT_EQ(h.sessions.size(), 2u);
    EXPECT_EQ(h.sessions[0].start, recent - 1800);
    // Four checks of Bo and one of Ann make 5 × 200. Ann's falls on the last check, so the rate
    // leaves it out and has just the two middle checks: 400 over 1200 s.
    EXPECT_EQ(h.sessions[0].value, 1000);
    EXPECT_EQ(h.sessions[0].rate_value, 400);
    EXPECT_EQ(h.sessions[0].rate_seconds, 1200);
    ASSERT_TRUE(h.current);
    EXPECT_EQ(*h.current, h.sessions[0]);
    // The old run is listed as a session, but it ended more than 7 days ago and adds nothing here;
    // with it the value would be 400 + 200 = 600.
    EXPECT_EQ(h.rate_value, 400);
    EXPECT_EQ(h.rate_hours, 1200.0 / 3600);
    // Per pilot, from each pilot's ticks alone: Ann's recent tick is a run of one.
    for (const auto& p : h.pilots) {
        if (p.character_id == 2) {
            EXPECT_EQ(p.rate_value, 400);
            EXPECT_EQ(p.rate_hours, 1200.0 / 3600);
        } else {
            // Ann's old run has a middle check too, worth 200, so the 7-day limit must hold for
            // the pilot rates as well.
            EXPECT_EQ(p.rate_value, 0);
            EXPECT_EQ(p.rate_hours, 0);
        }
    }

    // 31 minutes after the end the run is over.
    const auto later =
        summarise_mining_ledger({}, ticks, pilots, values, {}, "2024-03-01", recent + 1860, std::nullopt);
    EXPECT_FALSE(later.current);
}

}  // namespace
}  // namespace vantrel::domain
