#include "domain/mining/ice_timers.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vantrel::domain {
namespace {

TEST(IceTimers, OneTimerPerSystemSoonestFirst) {
    std::vector<IceTimer> timers;
    ice_timer_set(timers, 30000142, "Jita", 1'000'000, 240);
    EXPECT_EQ(timers, (std::vector<IceTimer>{{30000142, "Jita", 1'000'000, 1'014'400, false}}));
    timers[0].warned = true;
    // Again for the same id (another name): replaced, unwarned.
    ice_timer_set(timers, 30000142, "jita ii", 1'000'100, 240);
    EXPECT_EQ(timers, (std::vector<IceTimer>{{30000142, "jita ii", 1'000'100, 1'014'500, false}}));
    // A system that comes back first goes to the front.
    ice_timer_set(timers, 30000144, "Perimeter", 1'000'000, 60);
    ASSERT_EQ(timers.size(), 2u);
    EXPECT_EQ(timers[0].name, "Perimeter");
    // Without ids the names match ignoring ASCII case only.
    ice_timer_set(timers, 0, "Belt Alpha", 1'000'000, 300);
    ice_timer_set(timers, 0, "belt ALPHA", 1'000'000, 300);
    ice_timer_set(timers, 0, "Bélt alpha", 1'000'000, 300);
    EXPECT_EQ(timers.size(), 4u);
    // An id never matches an id-less timer of the same name.
    EXPECT_FALSE(ice_timer_clear(timers, 30000145, "belt alpha"));
    EXPECT_TRUE(ice_timer_clear(timers, 0, "BELT ALPHA"));
    EXPECT_FALSE(ice_timer_clear(timers, 0, "BELT ALPHA"));
    EXPECT_TRUE(ice_timer_clear(timers, 30000144, ""));
    EXPECT_EQ(timers.size(), 2u);
}

TEST(IceTimers, PruneNextAndWarnings) {
    const IceTimer t{1, "A", 0, 10'000, false};
    struct PruneCase {
        double now;
        bool removed;
    };
    for (const auto& c : {PruneCase{13'599, false}, PruneCase{13'600, true}}) {
        std::vector<IceTimer> list{t};
        EXPECT_EQ(ice_timer_prune(list, c.now), c.removed) << c.now;
        EXPECT_EQ(list.empty(), c.removed) << c.now;
    }

    const std::vector<IceTimer> list{{1, "A", 0, 10'000, false}, {2, "B", 0, 9'000, false}, {3, "C", 0, 9'000, false}};
    EXPECT_EQ(ice_timer_next_due(list, 8'000)->system_id, 2);   // the first of equal ones
    EXPECT_EQ(ice_timer_next_due(list, 9'000)->system_id, 1);   // one ending now is back already
    EXPECT_FALSE(ice_timer_next_due(list, 10'000));
    EXPECT_FALSE(ice_timer_next_due({}, 0));

    struct WarnCase {
        double now, lead;
        bool warned;
        bool due;
    };
    const WarnCase cases[] = {
        {10'000 - 301, 300, false, false}, {10'000 - 300, 300, false, true}, {10'000 + 599, 300, false, true},
        {10'000 + 600, 300, false, false}, {10'000, 0, false, false},        {10'000, -5, false, false},
        {10'000 - 10, 300, true, false},
    };
    for (const auto& c : cases) {
        const std::vector<IceTimer> one{{1, "A", 0, 10'000, c.warned}};
        EXPECT_EQ(ice_timers_to_warn(one, c.now, c.lead).size(), c.due ? 1u : 0u) << c.now << " " << c.lead;
    }
    EXPECT_EQ(ice_timers_to_warn(list, 9'000, 300), (std::vector<size_t>{1, 2}));
}

TEST(IceTimers, SystemsSummary) {
    const std::unordered_map<int64_t, SystemInfo> systems{{1, {"Alpha", 0.9}}, {2, {"Beta", std::nullopt}},
                                                          {3, {"Gamma", -0.1}}};
    const IceLedgerRow ledger[] = {
        {1, "2024-02-01", 100}, {2, "2024-02-03", 300}, {1, "2024-02-05", 200}, {1, "2024-02-05", 1},
        {3, "2024-01-01", 300}, {9, "2024-02-02", 5},
    };
    const IceTick ticks[] = {{100, 1, 7}, {99, 1, 1000}, {150, 4, 3}};
    const auto got = ice_systems_summary(ledger, ticks, 100, systems);
    // By quantity; Beta and Gamma tie and go by name; a system seen only in a tick comes last.
    const std::vector<IceSystemRow> want = {
        {0.9, "Alpha", "2024-02-05", 1, 301, 2, 7},
        {std::nullopt, "Beta", "2024-02-03", 2, 300, 1, 0},
        {-0.1, "Gamma", "2024-01-01", 3, 300, 1, 0},
        {std::nullopt, "9", "2024-02-02", 9, 5, 1, 0},
        {std::nullopt, "4", "", 4, 0, 0, 3},
    };
    EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace vantrel::domain
