/*
 * Checks how project_prices gathers prices from two stations through a callback, using fake asks
 * that record or count their calls. The buy station is asked first, then the hub for the types
 * still unpriced together with the target types. Prices for the plan and its jobs land in prices,
 * hub offers for targets in target_prices.
 */
#include "domain/industry/project_prices.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace vantrel::domain {
namespace {

struct Asked {
    int64_t station;
    std::vector<int64_t> types;
    bool operator==(const Asked&) const = default;
};

TEST(ProjectPrices, BuyStationFirstThenTheHubForWhatIsLeftAndTheTargets) {
    BuildPlan plan;
    plan.buys = {{.type_id = 34, .quantity = 10}, {.type_id = 35, .quantity = 5}};
    Project project;
    project.jobs = {Job{.id = 1, .type_id = 600}, Job{.id = 2, .type_id = 34}, Job{.id = 3, .type_id = 600}};
    project.targets = {{.type_id = 600, .want = 1}, {.type_id = 700, .want = 2, .purpose = Purpose::sell}};

    std::vector<Asked> asked;
    const StationPriceAsk ask = [&](int64_t station, std::span<const int64_t> types) {
        asked.push_back({station, {types.begin(), types.end()}});
        if (station == 1) return PriceMap{{34, 5.0}, {999, 1.0}};
        return PriceMap{{34, 9.0}, {35, 7.0}, {700, 300.0}};   // 600 has no offer at the hub
    };
    const ProjectPrices got = project_prices(plan, project, 1, 2, ask);
    // The first ask merges buys and job products without repeats, so 34 and 600 appear once.
    // Station 1 prices 34, which leaves 35 and 600; the targets 600 and 700 follow, so 600 is
    // listed twice.
    EXPECT_EQ(asked, (std::vector<Asked>{{1, {34, 35, 600}}, {2, {35, 600, 600, 700}}}));
    // 999 is kept although nobody asked for it, while 600 stays absent instead of getting a price
    // of 0.
    EXPECT_EQ(got.prices, (PriceMap{{34, 5.0}, {999, 1.0}, {35, 7.0}}));
    EXPECT_EQ(got.target_prices, (PriceMap{{700, 300.0}}));
}

TEST(ProjectPrices, NothingLeftToAskAsksTheHubNever) {
    BuildPlan plan;
    plan.buys = {{.type_id = 34, .quantity = 10}};
    int calls = 0;
    const StationPriceAsk ask = [&](int64_t, std::span<const int64_t>) {
        ++calls;
        return PriceMap{{34, 5.0}};
    };
    const ProjectPrices got = project_prices(plan, Project{}, 1, 2, ask);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got.prices, (PriceMap{{34, 5.0}}));
    EXPECT_TRUE(got.target_prices.empty());
}

TEST(ProjectPrices, FailedSourcesLeaveEverythingUnpriced) {
    BuildPlan plan;
    plan.buys = {{.type_id = 34, .quantity = 10}};
    Project project;
    project.targets = {{.type_id = 600, .want = 1}};
    int calls = 0;
    const StationPriceAsk ask = [&](int64_t, std::span<const int64_t>) {
        ++calls;
        return PriceMap{};
    };
    const ProjectPrices got = project_prices(plan, project, 1, 2, ask);
    // An empty answer from the first station doesn't stop the second ask.
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(got.prices.empty());
    EXPECT_TRUE(got.target_prices.empty());
}

}  // namespace
}  // namespace vantrel::domain
