/*
 * Checks the parts from which a mining history is built: date arithmetic, grouping ticks into
 * sessions, selecting ticks and sessions by time or pilot, and the rows per day, ore and pilot. A
 * tick is what one check found for a pilot and a type, with the span of seconds it covers.
 * mining_sessions joins ticks whose times lie close enough together, values them with the unit
 * values and rates only the checks inside the run.
 */
#include "domain/mining/mining_sessions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::domain {
namespace {

TEST(MiningDates, DaysAreCountedInTheGregorianCalendar) {
    struct Case {
        std::string_view date;
        int32_t days;
        std::expected<std::string, std::string> want;
    };
    // 2000 is a leap year and 1900 is not, so the 400 and 100 year rules are both covered. A date
    // shorter than ten bytes fails as a whole; otherwise the error names the part that is not made
    // of digits.
    const Case cases[] = {
        {"2024-03-01", -1, "2024-02-29"},
        {"2023-03-01", -1, "2023-02-28"},
        {"2023-12-31", 1, "2024-01-01"},
        {"2000-02-28", 1, "2000-02-29"},
        {"1900-02-28", 1, "1900-03-01"},
        {"2026-12-31", -29, "2026-12-02"},
        {"2026-01-05", -6, "2025-12-30"},
        {"2024-02-29T12:00:00Z", 365, "2025-02-28"},   // after the tenth byte nothing counts
        {"0001-01-01", -1, "0000-12-31"},
        {"2024-03-0", 0, std::unexpected(std::string("expected YYYY-MM-DD"))},
        {"20x4-03-01", 0, std::unexpected(std::string("year"))},
        {"2024-0x-01", 0, std::unexpected(std::string("month"))},
        {"2024-03- 1", 0, std::unexpected(std::string("day"))},
    };
    for (const auto& c : cases) EXPECT_EQ(date_add_days(c.date, c.days), c.want) << c.date << " " << c.days;
}

// The arguments put the span second, because the cases vary it most, while MiningTick holds it
// last. With the defaults a tick is 10 units of type 34, worth 20 at the unit value of 2 used
// below.
MiningTick tick(double ts, double span, int64_t pilot = 1, int64_t type = 34, int64_t quantity = 10) {
    return {ts, pilot, type, quantity, span};
}

// The first and the last check of a run count towards its value but not its rate. With checks at
// 0, 600 and 1200 s the value is 3 × 20 = 60, but only the middle 20 is rated, over 600 s. Two
// checks leave no middle, so the rate is 0 over 0 s.
TEST(MiningSessions, RunsAreCutBeyondTheGapAndRatedBetweenTheirEndChecks) {
    const UnitValues values{{34, 2}, {35, 5}};
    struct Case {
        std::string_view what;
        std::vector<MiningTick> ticks;
        std::vector<MiningSession> want;
    };
    // The ticks at 1800 and 0 are passed newest first and still form one run from 0 to 1800, so
    // input order does not matter. In the case with two ores the rated value is 20 + 5 + 20 = 45,
    // and the shared check adds its 600 s once.
    const std::vector<Case> cases = {
        {"1900 s apart: two runs", {tick(0, 0), tick(600, 600), tick(1200, 600), tick(3100, 600)},
         {{{{1, 60}}, 0, 1200, 60, 20, 600}, {{{1, 20}}, 3100, 3100, 20, 0, 0}}},
        {"exactly the gap: one run", {tick(1800, 600), tick(0, 0)}, {{{{1, 40}}, 0, 1800, 40, 0, 0}}},
        {"a span reaching 100 s before the start is left out of the rate",
         {tick(0, 0), tick(600, 700), tick(1200, 600)}, {{{{1, 60}}, 0, 1200, 60, 0, 600}}},
        {"50 s before still counts", {tick(0, 0), tick(600, 650), tick(1200, 600)}, {{{{1, 60}}, 0, 1200, 60, 20, 600}}},
        // Two ores at one check are one time; 10:00 to 10:30 rates the middle two checks over 1200 s.
        {"four checks, two ores at one",
         {tick(36000, 0), tick(36600, 600), tick(36600, 600, 2, 35, 1), tick(37200, 600), tick(37800, 600)},
         {{{{1, 80}, {2, 5}}, 36000, 37800, 85, 45, 1200}}},
        {"an unknown type is worth 0", {tick(0, 0, 1, 99)}, {{{{1, 0}}, 0, 0, 0, 0, 0}}},
        {"no ticks", {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(mining_sessions(c.ticks, values, kMiningGapSeconds), c.want) << c.what;
}

TEST(MiningSessions, SelectionsAndRows) {
    const double now = 10'000'000;
    // The first tick lies exactly on the edge of the window and is kept; the second is one second
    // older and is dropped.
    const std::vector<MiningTick> ticks = {tick(now - kMiningWindowSeconds, 0, 1), tick(now - kMiningWindowSeconds - 1, 0, 2),
                                           tick(now, 0, 2)};
    EXPECT_EQ(ticks_in_window(ticks, now), (std::vector<MiningTick>{ticks[0], ticks[2]}));
    EXPECT_EQ(ticks_of_pilot(ticks, 2), (std::vector<MiningTick>{ticks[1], ticks[2]}));

    std::vector<MiningSession> sessions(3);
    sessions[0].end = 5;
    sessions[1].end = 10;
    sessions[2].end = 20;
    // The bound is inclusive: a session that ended at 10 is kept.
    EXPECT_EQ(sessions_ended_since(sessions, 10), (std::vector<MiningSession>{sessions[1], sessions[2]}));
    EXPECT_EQ(sessions_newest_first(sessions), (std::vector<MiningSession>{sessions[2], sessions[1], sessions[0]}));

    // The series is the 30 days ending on the given date, oldest first. February 2024 has 29 days,
    // so 1 March minus 29 days is 1 February. Days without an entry get 0, and 2 March lies after
    // the end and is left out.
    const auto days = mining_day_series("2024-03-01", {{"2024-02-29", 7}, {"2024-03-01", 3}, {"2024-03-02", 9}});
    ASSERT_EQ(days.size(), 30u);
    EXPECT_EQ(days.front(), (MiningDay{"2024-02-01", 0}));
    EXPECT_EQ(days[28], (MiningDay{"2024-02-29", 7}));
    EXPECT_EQ(days.back(), (MiningDay{"2024-03-01", 3}));

    const auto ores = mining_ore_rows({{34, {100, 500}}, {99, {3, 0}}}, {{34, "Tritanium"}}, {{34, 5}});
    ASSERT_EQ(ores.size(), 2u);
    // The rows are matched by type id because their order is not part of what is checked. A type
    // without a name is shown by its number, and one without a unit value gets none rather than 0.
    for (const auto& o : ores) {
        if (o.type_id == 34) EXPECT_EQ(o, (OreMining{"Tritanium", 34, 100, 500, 5}));
        else EXPECT_EQ(o, (OreMining{"Type 99", 99, 3, 0, std::nullopt}));
    }

    // For a repeated id the last entry replaces the whole row, scopes included, so pilot 1 loses
    // the mining scope here. The scope must match in full: the one ending in "v1x" does not count.
    const MiningPilot pilots[] = {
        {1, "Ann", "", {"esi-industry.read_character_mining.v1"}},
        {2, "Bo", "Alts", {"esi-industry.read_character_mining.v1x"}},
        {1, "Ann again", "Main", {}},
    };
    const auto rows = mining_pilot_rows(pilots);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.at(1), (PilotMining{"Ann again", "Main", 1, false}));
    EXPECT_EQ(rows.at(2), (PilotMining{"Bo", "Alts", 2, false}));
    // The span holds just the first entry, so no later one replaces it and its scope and empty
    // account show.
    EXPECT_TRUE(mining_pilot_rows(std::span<const MiningPilot>(pilots, 1)).at(1).mining_scope);
    EXPECT_EQ(mining_pilot_rows(std::span<const MiningPilot>(pilots, 1)).at(1).account, "Unassigned");
}

}  // namespace
}  // namespace vantrel::domain
