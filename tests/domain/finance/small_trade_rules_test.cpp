/*
 * Checks small finance rules on literal inputs: effective standings and the orders built on them,
 * monthly price averages, a net worth sum and the choice of trade types to suggest as staples. The
 * tests share no state. Where a result is a sorted list, the whole order is compared, ties
 * included, through the entries' names or ids.
 */
#include "domain/finance/small_trade_rules.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::domain {
namespace {

std::vector<std::string> names(const std::vector<StandingEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.name);
    return out;
}

TEST(SmallTradeRules, EffectiveStandingUsesTheSkillThatApplies) {
    // The values apply in the order Connections, Diplomacy, Criminal Connections. All three
    // differ, so picking the wrong skill changes the result.
    const StandingSkills skills{4, 2, 5};
    struct Case {
        StandingEntry e;
        double want;
    };
    // Each level closes 4 % of the gap between the standing and 10: -1 with Diplomacy 2 gives -1 +
    // 11 × 0.08 = -0.12. A standing of exactly 0 counts as not negative and uses Connections.
    const Case cases[] = {
        {{"corp", 2.0, false}, 2 + 8 * 0.16},           // Connections 4: 3.28
        {{"enemy", -1.0, false}, -1 + 11 * 0.08},       // Diplomacy 2
        {{"pirates", 3.0, true}, 3 + 7 * 0.2},          // Criminal Connections 5
        {{"bad pirates", -2.0, true}, -2 + 12 * 0.08},  // below 0 Diplomacy applies even to pirates
        {{"zero", 0.0, false}, 10 * 0.16},
    };
    for (const auto& c : cases) EXPECT_NEAR(current_effective_standing(c.e, skills), c.want, 1e-12) << c.e.name;
    // Levels are held to 0 to 5: 9 acts as 5 (2 + 8 × 0.2 = 3.6) and -3 acts as 0.
    EXPECT_DOUBLE_EQ(effective_standing_at(2.0, 9), effective_standing_at(2.0, 5));
    EXPECT_DOUBLE_EQ(effective_standing_at(2.0, -3), 2.0);
}

TEST(SmallTradeRules, StandingOrdersAreStableAndFilterByReach) {
    const StandingSkills skills{1, 0, 0};
    const std::vector<StandingEntry> entries = {
        {"at 4.0", 4.0, false}, {"at 3.0", 3.0, false}, {"at 4.5", 4.5, false},
        {"pirate 4.5", 4.5, true}, {"at 6.0", 6.0, false},
    };
    EXPECT_EQ(names(standing_order_current(entries, skills)),
              (std::vector<std::string>{"at 6.0", "at 4.5", "pirate 4.5", "at 4.0", "at 3.0"}));
    // Required 5.0: 6.0 needs 0, 4.5 needs 3 (4.94 at 2 is short), 4.0 needs 5, 3.0 never gets there (4.4).
    // The two at 4.5 need the same; Connections 1 puts the plain one ahead of the pirate (no Criminal Connections).
    EXPECT_EQ(names(standing_order_levels_needed(entries, skills, 5.0)),
              (std::vector<std::string>{"at 6.0", "at 4.5", "pirate 4.5", "at 4.0"}));
    EXPECT_EQ(names(standing_order_best_possible(entries)),
              (std::vector<std::string>{"at 6.0", "at 4.5", "pirate 4.5", "at 4.0", "at 3.0"}));
    // With equal best values the input order stays, so reversing the pair reverses the result; the
    // pirate flag doesn't break the tie.
    const std::vector<StandingEntry> pirate_first = {entries[3], entries[2]};
    EXPECT_EQ(names(standing_order_best_possible(pirate_first)), (std::vector<std::string>{"pirate 4.5", "at 4.5"}));
}

TEST(SmallTradeRules, PlexMonthRowsAverageAgainstTheReference) {
    const std::vector<YearMonth> keys = {{2025, 3}, {2024, 12}, {2025, 1}};
    const std::map<YearMonth, std::vector<double>> prices = {
        {{2025, 3}, {4'000'000, 6'000'000}}, {{2024, 12}, {}}, {{2025, 1}, {5'500'000}}};
    // Rows follow the order of the keys, not the sorted order of the map.
    const auto rows = plex_month_rows(keys, prices, 5'000'000);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (PlexMonthRow{"Mar 2025", 5'000'000, 0}));
    // A month without prices averages 0, which reads as -100 % against the reference.
    EXPECT_EQ(rows[1], (PlexMonthRow{"Dec 2024", 0, -100}));
    EXPECT_EQ(rows[2].label, "Jan 2025");
    EXPECT_NEAR(rows[2].change_pct, 10, 1e-9);
}

TEST(SmallTradeRules, NetWorthTotalAndStapleSuggestions) {
    FinanceSummary s;
    EXPECT_EQ(pilots_net_worth_total(s), 0);
    s.pilots = {{"Ana", "Main", {1, 2, 3, 4, "d"}, 1}, {"Bo", "Unassigned", {10, 0, 0, -5, ""}, 2}};
    // 1 + 2 + 3 + 4 from the first pilot and 10 - 5 from the second; the trailing 1 and 2 are not
    // added.
    EXPECT_EQ(pilots_net_worth_total(s), 15);

    const std::unordered_map<int64_t, TradeTypeSummary> trades = {
        {1, {true, 10, 5, 5, 999'999, 3}},       // short of a million
        {2, {true, 10, 5, 5, 5'000'000, 0}},     // no sale
        {3, {true, 10, 5, 5, 2'000'000, 1}},
        {4, {false, 0, 0, 5, 9'000'000, 2}},     // a staple already
        {5, {true, 10, 5, 5, 1'000'000, 1}},
        {6, {true, 10, 5, 5, 2'000'000, 4}},     // ties with 3: the lower id first
    };
    // Order is by profit, highest first, with exactly one million still included. The map has no
    // order of its own, so the tie rule on ids keeps the result repeatable.
    EXPECT_EQ(staple_suggestions(trades, {4}), (std::vector<int64_t>{3, 6, 5}));
    // Type 4 leads once it is no staple: a missing average cost doesn't exclude a type.
    EXPECT_EQ(staple_suggestions(trades, {}), (std::vector<int64_t>{4, 3, 6, 5}));
}

}  // namespace
}  // namespace vantrel::domain
