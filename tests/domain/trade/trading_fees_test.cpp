/*
 * Checks how fees_from_skills turns skill levels and standings into a hub's broker fee, sales tax,
 * advanced broker percentage and order slots. One table sends ordinary and out-of-range inputs
 * through the same comparisons, and a second test pushes a single level to the 32-bit limits.
 */
#include "domain/trade/trading_fees.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace vantrel::domain {
namespace {

// The tests lean on the order of kTradeHubs: the ids in the standings below must match the faction
// and owner of these entries.
const TradeHub& jita() { return kTradeHubs[0]; }     // faction 500001, owner 1000035
const TradeHub& rens() { return kTradeHubs[3]; }     // faction 500002, owner 1000049

TEST(TradingFees, SkillsAndTheHubsStandingsSetTheFees) {
    struct Case {
        const char* what;
        SkillLevels skills;
        Standings standings;
        const TradeHub* hub;
        TradingFees want;
    };
    // The broker fee starts at 3.0 and loses 0.3 a level, 0.03 a point of faction standing and
    // 0.02 a point of owner standing: 3.0 - 1.5 - 0.3 - 0.2 = 1.0 in the second row. Accounting
    // takes 11% off the 7.5 tax per level, so level 10 takes it below zero. Trade adds 4 slots a
    // level, hence 5 - 4 = 1 in the last row.
    const Case cases[] = {
        {"untrained, no standings", {}, {}, &jita(), {3.0, 7.5, 50.0, 5}},
        {"Broker Relations 5 and both standings 10",
         {{"Broker Relations", 5}}, {{500001, 10.0}, {1000035, 10.0}}, &jita(), {1.0, 7.5, 50.0, 5}},
        {"a faction standing of 25 counts as 10", {}, {{500001, 25.0}}, &jita(), {2.7, 7.5, 50.0, 5}},
        {"one of -12 counts as -10", {}, {{500001, -12.0}}, &jita(), {3.3, 7.5, 50.0, 5}},
        {"the owner's standing alone", {}, {{1000035, 5.0}}, &jita(), {2.9, 7.5, 50.0, 5}},
        {"standings towards another hub's owners count for nothing",
         {}, {{500001, 10.0}, {1000035, 10.0}}, &rens(), {3.0, 7.5, 50.0, 5}},
        {"Accounting 5", {{"Accounting", 5}}, {}, &jita(), {3.0, (1 - 0.55) * 7.5, 50.0, 5}},
        {"Advanced Broker Relations 4", {{"Advanced Broker Relations", 4}}, {}, &jita(), {3.0, 7.5, 74.0, 5}},
        {"every order skill at 5",
         {{"Trade", 5}, {"Retail", 5}, {"Wholesale", 5}, {"Tycoon", 5}}, {}, &jita(), {3.0, 7.5, 50.0, 305}},
        {"a name in other letter case is not the skill", {{"broker relations", 5}}, {}, &jita(), {3.0, 7.5, 50.0, 5}},
        {"the fee stops at 0", {{"Broker Relations", 11}}, {}, &jita(), {0.0, 7.5, 50.0, 5}},
        {"levels are not clamped",
         {{"Accounting", 10}, {"Trade", -1}, {"Advanced Broker Relations", 6}}, {}, &jita(),
         {3.0, (1 - 1.1) * 7.5, 86.0, 1}},
    };
    for (const Case& c : cases) {
        const TradingFees got = fees_from_skills(c.skills, c.standings, *c.hub);
        // Subtracting decimal fractions leaves a rounding error that depends on the order of the
        // steps, so the fee gets a fixed tolerance.
        EXPECT_NEAR(got.broker_pct, c.want.broker_pct, 1e-12) << c.what;
        EXPECT_DOUBLE_EQ(got.sales_tax_pct, c.want.sales_tax_pct) << c.what;
        EXPECT_DOUBLE_EQ(got.advanced_broker_pct, c.want.advanced_broker_pct) << c.what;
        EXPECT_EQ(got.order_slots, c.want.order_slots) << c.what;
    }
}

TEST(TradingFees, AWildLevelSaturatesTheOrderSlots) {
    const int32_t most = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(fees_from_skills({{"Tycoon", most}}, {}, jita()).order_slots, most);
    // -most is one above the minimum, so this result shows the clamp at work and not the level
    // passed through.
    EXPECT_EQ(fees_from_skills({{"Tycoon", -most}}, {}, jita()).order_slots, std::numeric_limits<int32_t>::min());
}

}  // namespace
}  // namespace vantrel::domain
