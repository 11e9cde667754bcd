#include "domain/planetary/pi_factory.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace vantrel::domain {
namespace {

PiSchematic recipe(int64_t id, int64_t output, int64_t qty, double cycle, std::vector<std::pair<int64_t, int64_t>> inputs,
                   std::vector<std::string> planets) {
    return PiSchematic{id, "Recipe", std::move(inputs), std::move(planets), cycle, output, qty};
}

// Shaped like the game's: P1 3000 -> 20 a half hour, P2 40 + 40 -> 5 an hour, P3 10 + 10
// -> 3 an hour. Raw 10, 11 are Barren's, 12, 13 Gas's and 14 Storm's.
std::vector<PiSchematic> game_like() {
    return {
        recipe(1, 110, 20, 1800, {{10, 3000}}, {"Barren"}),
        recipe(2, 111, 20, 1800, {{11, 3000}}, {"Barren"}),
        recipe(3, 112, 20, 1800, {{12, 3000}}, {"Gas"}),
        recipe(4, 113, 20, 1800, {{13, 3000}}, {"Gas"}),
        recipe(5, 114, 20, 1800, {{14, 3000}}, {"Storm"}),
        recipe(11, 210, 5, 3600, {{110, 40}, {111, 40}}, {"Barren"}),
        recipe(12, 211, 5, 3600, {{112, 40}, {113, 40}}, {"Gas"}),
        recipe(13, 214, 5, 3600, {{114, 40}, {110, 40}}, {"Storm"}),
        recipe(14, 215, 5, 3600, {{114, 40}}, {"Storm"}),
        recipe(21, 310, 3, 3600, {{210, 10}, {211, 10}}, {"Barren", "Gas", "Temperate"}),
        recipe(22, 312, 3, 3600, {{215, 10}, {210, 10}, {214, 10}}, {"Barren"}),
        recipe(31, 410, 1, 3600, {{310, 6}, {110, 40}}, {"Barren"}),
        recipe(32, 411, 1, 3600, {{310, 6}}, {"Plasma"}),
    };
}

FactoryInputs system_of(const std::vector<PiSchematic>& list, std::vector<std::pair<std::string, uint32_t>> planets) {
    FactoryInputs in;
    in.index = schematics_by_output(list);
    in.tiers = commodity_tiers({10, 11, 12, 13, 14}, in.index);
    in.schematic_tiers = schematic_output_tiers(list, in.tiers);
    in.resources_by_planet_type = {{"Barren", {10, 11}}, {"Gas", {12, 13}}, {"Storm", {14}}};
    in.planet_type_list = std::move(planets);
    return in;
}

FactoryInputs two_and_two() { return system_of(game_like(), {{"Barren", 2}, {"Gas", 2}}); }

TEST(PiFactory, CommandCentreGridByLevel) {
    const std::pair<uint32_t, GridLimits> cases[] = {
        {0, {6000, 1675}},   {1, {9000, 7057}},   {2, {12000, 12136}}, {3, {15000, 17215}},
        {4, {17000, 21315}}, {5, {19000, 25415}}, {6, {19000, 25415}}, {4000000000u, {19000, 25415}},
    };
    for (const auto& [level, want] : cases) {
        EXPECT_EQ(command_center_grid(level).power, want.power) << level;
        EXPECT_EQ(command_center_grid(level).cpu, want.cpu) << level;
    }
}

enum class Side { above, below, either };
// Just above or below a rate: the search ends within its tolerance of the bound, on the side that fits.
void expect_rate(double got, double bound, Side side, const std::string& what) {
    EXPECT_NEAR(got, bound, 1e-6) << what;
    if (side == Side::above) {
        EXPECT_GT(got, bound) << what;
    } else if (side == Side::below) {
        EXPECT_LT(got, bound) << what;
    }
}

TEST(PiFactory, ColonyLayoutFitsTheCommandCentre) {
    const std::vector<PiSchematic> list = {
        recipe(1, 110, 20, 1800, {{10, 3000}}, {"Barren"}),
        recipe(2, 115, 20, 1800, {{10, 3000}, {15, 0}}, {"Barren"}),   // the import left a quantity out
        recipe(3, 116, 20, 1800, {{16, 0}}, {"Barren"}),
    };
    const SchematicIndex index = schematics_by_output(list);
    const TierBySchematic tiers = {{1, 1}, {2, 1}, {3, 1}};
    struct Case {
        const char* name;
        int64_t product;
        uint32_t level;
        double per_head;
        std::optional<ColonyLayout> want;   // rate checked apart
        double rate_bound = 0;
        Side side = Side::above;
    };
    const Case cases[] = {
        // 150 raw units an hour per unit: 8 heads hold 5.3333 an hour; a ninth head would need 9160 MW.
        {"level 1", 110, 1, 100, ColonyLayout{{{10, 8}}, {{1, 1}}, 0, 8610, 5230, 9000, 7057}, 16.0 / 3, Side::above},
        {"level 5", 110, 5, 100, ColonyLayout{{{10, 10}}, {{1, 1}}, 0, 9710, 5450, 19000, 25415}, 20.0 / 3, Side::below},
        {"level above 5", 110, 9, 100, ColonyLayout{{{10, 10}}, {{1, 1}}, 0, 9710, 5450, 19000, 25415}, 20.0 / 3, Side::below},
        // The launchpad alone needs 3600 tf of 1675.
        {"level 0", 110, 0, 100, std::nullopt},
        {"no yield", 110, 1, 0, std::nullopt},
        {"a negative yield", 110, 1, -5, std::nullopt},
        {"a yield that is not a number", 110, 1, std::nan(""), std::nullopt},
        {"an infinite yield", 110, 1, std::numeric_limits<double>::infinity(), std::nullopt},
        // A raw input of 0 takes its one head and sets no bound; the other bounds the rate.
        {"a zero leaf beside a real one", 115, 1, 100, ColonyLayout{{{10, 2}, {15, 1}}, {{2, 1}}, 0, 8515, 5155, 9000, 7057},
         4.0 / 3, Side::above},
        {"every leaf zero", 116, 5, 100, std::nullopt},
        // A raw material is one extractor and nothing else: ten heads at 100 each.
        {"a product nothing makes", 999, 1, 100, ColonyLayout{{{999, 10}}, {}, 0, 8855, 5175, 9000, 7057}, 1000, Side::either},
    };
    for (const Case& c : cases) {
        const auto got = colony_layout_for(c.product, index, tiers, c.level, c.per_head);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
        if (!got) continue;
        expect_rate(got->rate, c.rate_bound, c.side, c.name);
        ColonyLayout want = *c.want;
        want.rate = got->rate;
        EXPECT_EQ(*got, want) << c.name;
    }
}

TEST(PiFactory, ChainCoverage) {
    struct Case {
        const char* name;
        std::map<int64_t, double> supply, leaves;
        double cap;
        Coverage want;
    };
    const Case cases[] = {
        {"no leaves", {{1, 5}}, {}, 100, {0, 0}},
        {"the scarcer input limits", {{1, 10}, {2, 30}}, {{1, 2}, {2, 3}}, 100, {5, 15}},
        {"a missing supply", {{1, 10}}, {{1, 2}, {2, 3}}, 100, {0, 5}},
        {"ratios capped", {{1, 10}, {2, 30}}, {{1, 2}, {2, 3}}, 6, {5, 11}},
        {"a leaf that needs nothing is passed over", {{1, 10}}, {{1, 2}, {2, 0}}, 100, {5, 5}},
        {"every leaf needs nothing", {{1, 10}}, {{1, 0}, {2, 0}}, 100, {0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(chain_coverage(c.supply, c.leaves, c.cap), c.want) << c.name;
}

TEST(PiFactory, ExpansionOfTheGameLikeSet) {
    const FactoryInputs in = two_and_two();
    ChainDemand plain;
    expand_chain(310, 1, in.index, plain);
    ASSERT_EQ(plain.leaves.size(), 4u);
    for (int64_t raw : {10, 11, 12, 13}) EXPECT_DOUBLE_EQ(plain.leaves[raw], 4000) << raw;
    ASSERT_EQ(plain.schematics.size(), 7u);
    EXPECT_DOUBLE_EQ(plain.schematics[21], 1.0 / 3);
    for (int64_t s : {1, 2, 3, 4, 11, 12}) EXPECT_DOUBLE_EQ(plain.schematics[s], 2.0 / 3) << s;

    const ChainDemand d = factory_chain_demand(310, in);
    EXPECT_FALSE(d.blocked);
    ASSERT_EQ(d.leaves.size(), 2u);
    EXPECT_DOUBLE_EQ(d.leaves.at(210), 10.0 / 3);
    EXPECT_DOUBLE_EQ(d.leaves.at(211), 10.0 / 3);
    EXPECT_EQ(d.schematics.size(), 1u);
    EXPECT_DOUBLE_EQ(d.schematics.at(21), 1.0 / 3);
}

TEST(PiFactory, FactoryPlanetLayout) {
    const FactoryInputs in = two_and_two();
    const ChainDemand p3 = factory_chain_demand(310, in);
    const ChainDemand p4 = factory_chain_demand(411, in);
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        const ChainDemand& demand;
        uint32_t level;
        double rate;
        uint32_t launchpads;
        std::optional<FactoryLayout> want;
    };
    const Case cases[] = {
        {"one advanced facility", p3, 1, 1.5, 1, FactoryLayout{{{21, 1}}, 1.5, 1455, 4175, 9000, 7057, 1}},
        {"no launchpad counts as one", p3, 1, 1.5, 0, FactoryLayout{{{21, 1}}, 1.5, 1455, 4175, 9000, 7057, 1}},
        {"six facilities", p3, 1, 18, 1, FactoryLayout{{{21, 6}}, 18, 5230, 7050, 9000, 7057, 1}},
        {"a seventh does not fit", p3, 1, 18.1, 1, std::nullopt},
        {"a second launchpad and its link", p3, 2, 1.5, 2, FactoryLayout{{{21, 1}}, 1.5, 2210, 7850, 12000, 12136, 2}},
        {"two launchpads at level 1", p3, 1, 1.5, 2, std::nullopt},
        {"a P4 in a high-tech plant", p4, 1, 1, 1, FactoryLayout{{{21, 2}, {32, 1}}, 1, 2665, 5925, 9000, 7057, 1}},
        {"a rate that is not a number", p3, 5, nan, 1, std::nullopt},
        {"an infinite rate", p3, 5, inf, 1, std::nullopt},
        {"a huge rate", p3, 5, 1e30, 1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(factory_layout_at(c.demand, in.schematic_tiers, c.level, c.rate, c.launchpads), c.want) << c.name;
}

TEST(PiFactory, FactoryPlanetAtItsHighestRate) {
    const FactoryInputs in = two_and_two();
    const ChainDemand d = factory_chain_demand(310, in);
    struct Case {
        uint32_t level;
        double rate;
        std::optional<FactoryLayout> want;
    };
    const Case cases[] = {
        {1, 18, FactoryLayout{{{21, 6}}, 0, 5230, 7050, 9000, 7057, 1}},        // CPU holds six
        {5, 72, FactoryLayout{{{21, 24}}, 0, 18820, 17400, 19000, 25415, 1}},   // power holds 24
        {0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        auto got = factory_max_rate(d, in.schematic_tiers, c.level, 1);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.level;
        if (!got) continue;
        expect_rate(got->rate, c.rate, Side::above, fmt::format("level {}", c.level));
        FactoryLayout want = *c.want;
        want.rate = got->rate;
        EXPECT_EQ(*got, want) << c.level;
    }
    ChainDemand raw;
    expand_chain(10, 1, in.index, raw);
    EXPECT_EQ(factory_max_rate(raw, in.schematic_tiers, 5, 1), std::nullopt) << "nothing to build";
}

TEST(PiFactory, FeederLayoutGivesItsSpareHeadToTheFirstExtractor) {
    const FactoryInputs in = two_and_two();
    // 1200 raw an hour per unit of 210 from each of 10 and 11, 1200 a head: five heads
    // each fill 13975 of 15000 MW; one more head fits, a second does not.
    const auto got = colony_layout_for(210, in.index, in.schematic_tiers, 3, 1200);
    ASSERT_TRUE(got);
    expect_rate(got->rate, 5, Side::above, "rate");
    EXPECT_EQ(got->extractors, (std::vector<ExtractorSlot>{{10, 6}, {11, 5}}));
    EXPECT_EQ(got->factories, (std::vector<FactorySlot>{{1, 1}, {2, 1}, {11, 1}}));
    EXPECT_EQ(got->power_used, 14525);
    EXPECT_EQ(got->cpu_used, 6885);
    EXPECT_EQ(got->power_limit, 15000);
    EXPECT_EQ(got->cpu_limit, 17215);
}

TEST(PiFactory, WhatEachPlanetTypeFeeds) {
    using Feeds = std::map<std::string, TypeIdSet, std::less<>>;
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, uint32_t>> planets;
        Feeds want;
    };
    const Case cases[] = {
        {"two types", {{"Barren", 2}, {"Gas", 2}}, {{"Barren", {210}}, {"Gas", {211}}}},
        {"a type without planets", {{"Barren", 2}, {"Storm", 0}}, {{"Barren", {210}}}},
        // Storm alone makes 215; 214 also needs a P1 of Barren's.
        {"a type without resources", {{"Storm", 1}, {"Lava", 3}}, {{"Lava", {}}, {"Storm", {215}}}},
        {"a repeated word", {{"Gas", 1}, {"Gas", 4}}, {{"Gas", {211}}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(planet_type_feeder_products(system_of(game_like(), c.planets)), c.want) << c.name;
}

TEST(PiFactory, WhyAProductCannotBePlanned) {
    using K = ChainBlocker::Kind;
    struct Case {
        const char* name;
        int64_t product;
        std::vector<std::pair<std::string, uint32_t>> planets;
        std::optional<ChainBlocker> want;
    };
    const Case cases[] = {
        {"a P3 the system can make", 310, {{"Barren", 2}, {"Gas", 2}}, std::nullopt},
        {"a P2", 210, {{"Barren", 2}, {"Gas", 2}}, ChainBlocker{K::not_a_chain, {}}},
        {"a raw material", 10, {{"Barren", 2}, {"Gas", 2}}, ChainBlocker{K::not_a_chain, {}}},
        {"a P4 that takes a P1", 410, {{"Barren", 2}, {"Gas", 2}}, ChainBlocker{K::not_a_chain, {}}},
        {"P2 no planet here makes", 312, {{"Barren", 2}, {"Gas", 2}}, ChainBlocker{K::missing_inputs, {214, 215}}},
        {"the makers have no planets", 310, {{"Barren", 2}, {"Gas", 0}}, ChainBlocker{K::missing_inputs, {211}}},
        {"only a missing type hosts it", 411, {{"Barren", 2}, {"Gas", 2}}, ChainBlocker{K::no_factory_planet, {}}},
        {"a host without feeds still hosts", 310, {{"Barren", 2}, {"Gas", 2}, {"Temperate", 1}}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(factory_chain_blocker(c.product, system_of(game_like(), c.planets)), c.want) << c.name;
}

TEST(PiFactory, FullPlan) {
    const FactoryInputs in = two_and_two();
    const auto plan = plan_pi_factory(310, in, 4, 3, 1200);
    ASSERT_TRUE(plan);
    const ColonyLayout f210 = *colony_layout_for(210, in.index, in.schematic_tiers, 3, 1200);
    const ColonyLayout f211 = *colony_layout_for(211, in.index, in.schematic_tiers, 3, 1200);
    // Greedy picks 210, 211 and a second 211 that raises only the sum; pruning drops it.
    // Gas as the factory gives the same rate and feeders, so Barren, listed first, stays.
    EXPECT_EQ(plan->factory_planet_type, "Barren");
    EXPECT_EQ(plan->feeders, (std::vector<FeederOption>{{"Barren", f210, 210}, {"Gas", f211, 211}}));
    EXPECT_EQ(plan->product, 310);
    EXPECT_DOUBLE_EQ(plan->rate, f210.rate * 3 / 10);
    EXPECT_NEAR(plan->rate, 1.5, 1e-6);
    expect_rate(plan->factory_capacity, 54, Side::above, "capacity");
    EXPECT_EQ(plan->factory, (FactoryLayout{{{21, 1}}, plan->rate, 1455, 4175, 15000, 17215, 1}));
    ASSERT_EQ(plan->inputs.size(), 2u);
    EXPECT_EQ(plan->inputs[0].type_id, 210);
    EXPECT_EQ(plan->inputs[1].type_id, 211);
    for (const InputFlow& f : plan->inputs) {
        EXPECT_NEAR(f.needed, 5, 1e-6) << f.type_id;
        EXPECT_DOUBLE_EQ(f.supplied, f.type_id == 210 ? f210.rate : f211.rate) << f.type_id;
    }
}

TEST(PiFactory, PlanChoices) {
    struct Case {
        const char* name;
        int64_t product;
        std::vector<std::pair<std::string, uint32_t>> planets;
        uint32_t colony_limit = 4, level = 3;
        double per_head = 1200;
        std::optional<std::string> factory_type;   // nothing: no plan
        size_t feeders = 0;
    };
    const Case cases[] = {
        {"one colony", 310, {{"Barren", 2}, {"Gas", 2}}, 1, 3, 1200, std::nullopt},
        {"level 0", 310, {{"Barren", 2}, {"Gas", 2}}, 4, 0, 1200, std::nullopt},
        {"no yield", 310, {{"Barren", 2}, {"Gas", 2}}, 4, 3, 0, std::nullopt},
        {"a blocked product", 410, {{"Barren", 2}, {"Gas", 2}}, 4, 3, 1200, std::nullopt},
        {"two colonies hold one feeder only", 310, {{"Barren", 2}, {"Gas", 2}}, 2, 3, 1200, std::nullopt},
        // One Barren planet: it hosts the factory or feeds 210, not both.
        {"one planet of a type", 310, {{"Barren", 1}, {"Gas", 2}}, 4, 3, 1200, "Gas", 2},
        {"one planet of each", 310, {{"Barren", 1}, {"Gas", 1}}, 4, 3, 1200, std::nullopt},
        // Temperate feeds nothing, so none of its feeders sit on its own type.
        {"fewer feeders on the factory's type", 310, {{"Barren", 2}, {"Gas", 2}, {"Temperate", 1}}, 4, 3, 1200,
         "Temperate", 2},
        {"a repeated word counts by its later entry", 310, {{"Barren", 1}, {"Gas", 2}, {"Barren", 2}}, 4, 3, 1200,
         "Barren", 2},
        {"a later entry of no planets leaves none", 310, {{"Barren", 2}, {"Gas", 2}, {"Barren", 0}}, 4, 3, 1200,
         std::nullopt},
        {"level 1: feeders too big for the grid", 310, {{"Barren", 2}, {"Gas", 2}}, 4, 1, 1200, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto plan = plan_pi_factory(c.product, system_of(game_like(), c.planets), c.colony_limit, c.level, c.per_head);
        ASSERT_EQ(plan.has_value(), c.factory_type.has_value()) << c.name;
        if (!plan) continue;
        EXPECT_EQ(plan->factory_planet_type, *c.factory_type) << c.name;
        EXPECT_EQ(plan->feeders.size(), c.feeders) << c.name;
    }
}

TEST(PiFactory, ASwapMendsWhatGreedyChoseFirst) {
    // 210 is the quicker feeder and goes first, onto Barren's one free planet; then only
    // Gas's 210 still has room, so greedy ends with no 212 at all. A swap of Barren's 210
    // for Barren's 212 is what gives the product.
    const std::vector<PiSchematic> list = {
        recipe(1, 110, 20, 1800, {{10, 3000}}, {"Barren", "Gas"}),
        recipe(2, 111, 20, 1800, {{11, 3000}}, {"Barren", "Gas"}),
        recipe(11, 210, 5, 3600, {{110, 40}, {111, 40}}, {"Barren", "Gas"}),
        recipe(13, 212, 5, 3600, {{110, 40}, {111, 80}}, {"Barren"}),
        recipe(21, 313, 3, 3600, {{210, 10}, {212, 10}}, {"Temperate"}),
    };
    FactoryInputs in = system_of(list, {{"Temperate", 1}, {"Barren", 1}, {"Gas", 1}});
    in.resources_by_planet_type = {{"Barren", {10, 11}}, {"Gas", {10, 11}}};
    const auto plan = plan_pi_factory(313, in, 3, 3, 1200);
    ASSERT_TRUE(plan);
    const ColonyLayout f210 = *colony_layout_for(210, in.index, in.schematic_tiers, 3, 1200);
    const ColonyLayout f212 = *colony_layout_for(212, in.index, in.schematic_tiers, 3, 1200);
    ASSERT_GT(f210.rate, f212.rate);
    EXPECT_EQ(plan->factory_planet_type, "Temperate");
    EXPECT_EQ(plan->feeders, (std::vector<FeederOption>{{"Barren", f212, 212}, {"Gas", f210, 210}}));
    EXPECT_DOUBLE_EQ(plan->rate, f212.rate / (10.0 / 3));
}

TEST(PiFactory, SinglePlanetPlan) {
    const FactoryInputs in = two_and_two();
    const std::vector<int64_t> barren = {10, 11};
    EXPECT_EQ(single_planet_plan("Barren", barren, 210, in.index, in.schematic_tiers, 3, 1200),
              colony_layout_for(210, in.index, in.schematic_tiers, 3, 1200));
    EXPECT_TRUE(single_planet_plan("Barren", barren, 210, in.index, in.schematic_tiers, 3, 1200));
    EXPECT_EQ(single_planet_plan("Gas", barren, 210, in.index, in.schematic_tiers, 3, 1200), std::nullopt);
    EXPECT_EQ(single_planet_plan("Barren", barren, 211, in.index, in.schematic_tiers, 3, 1200), std::nullopt);
}

// ---- invariants over generated systems ----

const char* const kWords[] = {"Barren", "Gas", "Ice", "Lava", "Oceanic", "Plasma", "Storm", "Temperate"};

struct Generated {
    std::vector<PiSchematic> list;
    TypeIdSet raw;
    ResourcesByPlanetType resources;
    std::vector<int64_t> products;   // P3 and P4
};

// A game-shaped recipe set; with `bad`, some recipes make nothing, never finish, take
// inputs of quantity 0 or feed each other in a loop.
Generated generate(std::mt19937& rng, bool bad) {
    Generated g;
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    auto words = [&](size_t n) {
        std::vector<std::string> out;
        while (out.size() < n) {
            std::string w = kWords[pick(8)];
            if (std::ranges::find(out, w) == out.end()) out.push_back(w);
        }
        return out;
    };
    int64_t next_id = 1;
    std::vector<int64_t> p0, p1, p2, p3;
    for (int64_t i = 0; i < 10; ++i) p0.push_back(1000 + i);
    g.raw.insert(p0.begin(), p0.end());
    for (const char* w : kWords) {
        TypeIdSet& set = g.resources[w];
        while (set.size() < 4) set.insert(p0[pick(p0.size())]);
    }
    for (size_t i = 0; i < p0.size(); ++i) {
        const int64_t out = 2000 + static_cast<int64_t>(i);
        std::vector<std::string> on;
        for (const auto& [w, set] : g.resources)
            if (set.contains(p0[i])) on.push_back(w);
        g.list.push_back(recipe(next_id++, out, 20, 1800, {{p0[i], 3000}}, on));
        p1.push_back(out);
    }
    // Most P2 can be made on some planet type from its own raw materials, as in the game.
    for (int64_t i = 0; i < 16; ++i) {
        const int64_t out = 3000 + i;
        std::vector<std::string> on = words(1 + pick(3));
        const TypeIdSet& home = g.resources[on.front()];
        auto p1_of = [&](size_t k) { return 2000 + (*std::next(home.begin(), static_cast<ptrdiff_t>(k)) - 1000); };
        const int64_t a = pick(4) == 0 ? p1[pick(p1.size())] : p1_of(pick(home.size()));
        g.list.push_back(recipe(next_id++, out, 5, 3600, {{a, 40}, {p1_of(pick(home.size())), 40}}, on));
        p2.push_back(out);
    }
    for (int64_t i = 0; i < 10; ++i) {
        const int64_t out = 4000 + i;
        std::vector<std::pair<int64_t, int64_t>> in;
        for (size_t k = 0, n = 2 + pick(2); k < n; ++k) in.emplace_back(p2[pick(p2.size())], 10);
        g.list.push_back(recipe(next_id++, out, 3, 3600, in, words(1 + pick(4))));
        p3.push_back(out);
        g.products.push_back(out);
    }
    for (int64_t i = 0; i < 5; ++i) {
        const int64_t out = 5000 + i;
        std::vector<std::pair<int64_t, int64_t>> in = {{p3[pick(p3.size())], 6}, {p3[pick(p3.size())], 6}};
        if (pick(3) == 0) in.emplace_back(p1[pick(p1.size())], 40);
        g.list.push_back(recipe(next_id++, out, 1, 3600, in, words(1 + pick(2))));
        g.products.push_back(out);
    }
    if (bad) {
        for (PiSchematic& s : g.list) {
            switch (pick(12)) {
            case 0: s.output_qty = 0; break;
            case 1: s.cycle = 0; break;
            case 2: s.inputs.front().second = 0; break;
            case 3: s.inputs.back().second = 0; break;
            default: break;
            }
        }
        // A P2 that takes a P3 made from it, and a P3 made from a P4.
        g.list[p1.size()].inputs.emplace_back(p3.front(), 10);
        g.list[p1.size() + p2.size()].inputs.emplace_back(g.products.back(), 1);
    }
    return g;
}

void expect_within_grid(double power, double cpu, double power_limit, double cpu_limit, const std::string& what) {
    EXPECT_LE(power, power_limit) << what;
    EXPECT_LE(cpu, cpu_limit) << what;
}

TEST(PiFactory, PlansKeepTheirPromisesOverGeneratedSystems) {
    std::mt19937 rng(20260101);
    size_t plans = 0;
    for (int round = 0; round < 150; ++round) {
        const bool bad = round % 3 == 2;
        const Generated g = generate(rng, bad);
        FactoryInputs in;
        in.index = schematics_by_output(g.list);
        in.tiers = commodity_tiers(g.raw, in.index);
        in.schematic_tiers = schematic_output_tiers(g.list, in.tiers);
        in.resources_by_planet_type = g.resources;
        for (int k = 0; k < 5; ++k)
            in.planet_type_list.emplace_back(kWords[rng() % 8], static_cast<uint32_t>(rng() % 4));
        FactoryInputs reversed = in;
        const std::vector<PiSchematic> back(g.list.rbegin(), g.list.rend());
        reversed.index = schematics_by_output(back);
        reversed.tiers = commodity_tiers(g.raw, reversed.index);
        reversed.schematic_tiers = schematic_output_tiers(back, reversed.tiers);

        std::map<std::string, uint32_t> planets;   // a repeated word by its last entry
        for (const auto& [w, n] : in.planet_type_list) planets[w] = n;
        const uint32_t level = 1 + static_cast<uint32_t>(rng() % 5);
        const uint32_t limit = 1 + static_cast<uint32_t>(rng() % 6);
        const double per_head = 50 + static_cast<double>(rng() % 5000);
        const auto feeds = planet_type_feeder_products(in);
        for (int64_t product : g.products) {
            const std::string what = fmt::format("round {} product {} level {} limit {} per head {}", round, product, level,
                                                 limit, per_head);
            const auto plan = plan_pi_factory(product, in, limit, level, per_head);
            // The blocker asks each planet type about the demand's inputs alone; it must
            // agree with the whole sets of what each planet type feeds.
            const auto blocker = factory_chain_blocker(product, in);
            const ChainDemand d = factory_chain_demand(product, in);
            if (!d.schematics.empty() && !d.blocked) {
                std::vector<int64_t> missing;
                for (const auto& [t, need] : d.leaves)
                    if (std::ranges::none_of(feeds, [&](const auto& f) { return f.second.contains(t); })) missing.push_back(t);
                EXPECT_EQ(blocker && blocker->kind == ChainBlocker::Kind::missing_inputs ? blocker->missing_inputs
                                                                                         : std::vector<int64_t>{},
                          missing)
                    << what;
            }
            if (!bad) {
                EXPECT_EQ(plan, plan_pi_factory(product, reversed, limit, level, per_head)) << what << ", reversed";
            }
            if (!plan) continue;
            ++plans;
            EXPECT_EQ(blocker, std::nullopt) << what;
            EXPECT_GT(plan->rate, 0) << what;
            EXPECT_LE(plan->rate, plan->factory_capacity) << what;
            const FactoryLayout& f = plan->factory;
            expect_within_grid(f.power_used, f.cpu_used, f.power_limit, f.cpu_limit, what + ", factory");
            EXPECT_LE(plan->feeders.size(), limit - 1) << what;
            std::map<std::string, uint32_t> used;
            for (const FeederOption& o : plan->feeders) {
                ++used[o.planet_type];
                const ColonyLayout& l = o.layout;
                expect_within_grid(l.power_used, l.cpu_used, l.power_limit, l.cpu_limit, what + ", feeder");
                for (const ExtractorSlot& e : l.extractors) {
                    EXPECT_GE(e.heads, 1u) << what;
                    EXPECT_LE(e.heads, 10u) << what;
                }
            }
            for (const auto& [w, n] : used)
                EXPECT_LE(n + (w == plan->factory_planet_type ? 1 : 0), planets[w]) << what << " on " << w;
            for (const InputFlow& flow : plan->inputs) EXPECT_GE(flow.supplied, flow.needed - 1e-9) << what << " of " << flow.type_id;
        }
    }
    EXPECT_GT(plans, 40u) << "the generated systems must give plans to check";
}

}  // namespace
}  // namespace vantrel::domain
