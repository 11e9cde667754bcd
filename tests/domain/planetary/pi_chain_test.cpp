#include "domain/planetary/pi_chain.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vantrel::domain {
namespace {

PiSchematic recipe(int64_t id, int64_t output, int64_t qty, double cycle, std::vector<std::pair<int64_t, int64_t>> inputs,
                   std::vector<std::string> planets = {"Barren"}) {
    return PiSchematic{id, "Recipe", std::move(inputs), std::move(planets), cycle, output, qty};
}

// Raw 10 and 11 -> P1 110 and 111 -> P2 210 -> P3 310 (with P2 211 from raw 12 on Gas) -> P4 410.
std::vector<PiSchematic> ladder() {
    return {
        recipe(1, 110, 20, 1800, {{10, 3000}}),
        recipe(2, 111, 20, 1800, {{11, 3000}}),
        recipe(3, 112, 20, 1800, {{12, 3000}}, {"Gas"}),
        recipe(11, 210, 5, 3600, {{110, 40}, {111, 40}}),
        recipe(12, 211, 5, 3600, {{112, 40}, {112, 40}}, {"Gas"}),
        recipe(21, 310, 3, 3600, {{210, 10}, {211, 10}}, {"Barren", "Gas"}),
        recipe(31, 410, 1, 3600, {{310, 6}, {110, 40}}, {"Barren"}),
    };
}

TEST(PiChain, IndexHoldsTheLastRunnableRecipeOfEachOutput) {
    const std::vector<PiSchematic> list = {
        recipe(1, 110, 20, 1800, {{10, 3000}}),
        recipe(2, 110, 25, 1800, {{10, 3000}}),   // later, same output: replaces recipe 1
        recipe(3, 111, 0, 1800, {{11, 3000}}),    // makes nothing
        recipe(4, 112, 20, 0, {{12, 3000}}),      // never finishes a cycle
        recipe(5, 113, -1, 1800, {{13, 3000}}),
        recipe(6, 114, 20, -60, {{14, 3000}}),
        recipe(7, 115, 20, std::nan(""), {{15, 3000}}),
        recipe(8, 116, 20, 60, {}),
    };
    const SchematicIndex index = schematics_by_output(list);
    std::vector<std::pair<int64_t, int64_t>> held;
    for (const auto& [out, s] : index) held.emplace_back(out, s.id);
    std::ranges::sort(held);
    EXPECT_EQ(held, (std::vector<std::pair<int64_t, int64_t>>{{110, 2}, {116, 8}}));
}

TEST(PiChain, TiersOfEveryCommodity) {
    struct Case {
        const char* name;
        TypeIdSet raw;
        std::vector<PiSchematic> list;
        TierByType want;
    };
    const Case cases[] = {
        {"the game's ladder", {10, 11, 12}, ladder(),
         {{10, 0}, {11, 0}, {12, 0}, {110, 1}, {111, 1}, {112, 1}, {210, 2}, {211, 2}, {310, 3}, {410, 4}}},
        {"an input nothing makes and no raw holds", {10},
         {recipe(1, 110, 20, 1800, {{10, 3000}}), recipe(2, 210, 5, 3600, {{110, 40}, {999, 40}}),
          recipe(3, 310, 3, 3600, {{210, 10}})},
         {{10, 0}, {110, 1}}},
        {"no raw types: only recipes without inputs get a tier", {},
         {recipe(1, 110, 20, 1800, {{10, 3000}}), recipe(2, 120, 1, 60, {})},
         {{120, 1}}},
        {"a recipe without inputs", {10}, {recipe(2, 120, 1, 60, {})}, {{10, 0}, {120, 1}}},
        {"a loop of recipes only", {10},
         {recipe(1, 110, 20, 1800, {{120, 10}}), recipe(2, 120, 20, 1800, {{110, 10}})},
         {{10, 0}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(commodity_tiers(c.raw, schematics_by_output(c.list)), c.want) << c.name;
        std::vector<PiSchematic> reversed(c.list.rbegin(), c.list.rend());
        EXPECT_EQ(commodity_tiers(c.raw, schematics_by_output(reversed)), c.want) << c.name << ", reversed";
    }
}

TEST(PiChain, TiersOfALoopEnd) {
    // 10 is raw yet also made from 110, which is made from 10: tiers climb each pass
    // until the pass bound stops them, wherever the passes start.
    const TierByType short_loop = commodity_tiers(
        {10}, schematics_by_output(std::vector<PiSchematic>{recipe(1, 110, 20, 1800, {{10, 3000}}),
                                                            recipe(2, 10, 20, 1800, {{110, 40}})}));
    EXPECT_EQ(short_loop.size(), 2u);
    EXPECT_GE(short_loop.at(110), 3);

    // 300 recipes in a ring through a raw type: at most 301 passes, every tier capped.
    std::vector<PiSchematic> list;
    for (int64_t i = 0; i < 300; ++i) list.push_back(recipe(i + 1, 1000 + (i + 1) % 300, 1, 60, {{1000 + i, 1}}));
    const TierByType tiers = commodity_tiers({1000}, schematics_by_output(list));
    ASSERT_EQ(tiers.size(), 300u);
    EXPECT_TRUE(std::ranges::all_of(tiers, [](const auto& t) { return t.second <= 255; }));
    EXPECT_TRUE(std::ranges::any_of(tiers, [](const auto& t) { return t.second == 255; }));
}

TEST(PiChain, ExpansionDownToRawMaterials) {
    const SchematicIndex index = schematics_by_output(ladder());
    struct Case {
        const char* name;
        int64_t product;
        double rate;
        std::map<int64_t, double> leaves;
        std::map<int64_t, double> schematics;
    };
    const Case cases[] = {
        {"a P1 of 3000 raw into 20 per half hour", 110, 1, {{10, 150}}, {{1, 0.025}}},
        {"the same at twice the rate", 110, 2, {{10, 300}}, {{1, 0.05}}},
        {"a type no recipe makes", 999, 1, {{999, 1}}, {}},
        {"a P2 from two P1", 210, 1, {{10, 1200}, {11, 1200}}, {{11, 0.2}, {1, 0.2}, {2, 0.2}}},
        // 211 takes 112 twice over: both inputs add into one leaf.
        {"an input met twice", 211, 1, {{12, 2400}}, {{12, 0.2}, {3, 0.4}}},
    };
    for (const Case& c : cases) {
        ChainDemand d;
        expand_chain(c.product, c.rate, index, d);
        ASSERT_EQ(d.leaves.size(), c.leaves.size()) << c.name;
        for (const auto& [t, want] : c.leaves) EXPECT_DOUBLE_EQ(d.leaves[t], want) << c.name << " leaf " << t;
        ASSERT_EQ(d.schematics.size(), c.schematics.size()) << c.name;
        for (const auto& [s, want] : c.schematics) EXPECT_DOUBLE_EQ(d.schematics[s], want) << c.name << " recipe " << s;
        EXPECT_FALSE(d.blocked) << c.name;
    }

    // 410 at 1 takes 6 of 310 and 40 of 110 an hour; the 110 it takes directly adds
    // to the 160 its 210 need, and 211's two 112 inputs add into one leaf.
    ChainDemand d;
    expand_chain(410, 1, index, d);
    EXPECT_EQ(d.leaves, (std::map<int64_t, double>{{10, 30000}, {11, 24000}, {12, 48000}}));
    EXPECT_EQ(d.schematics, (std::map<int64_t, double>{{1, 5}, {2, 4}, {3, 8}, {11, 4}, {12, 4}, {21, 2}, {31, 1}}));
}

TEST(PiChain, ExpansionOfALoopEnds) {
    const SchematicIndex index = schematics_by_output(std::vector<PiSchematic>{
        recipe(1, 110, 10, 3600, {{120, 10}, {10, 5}}),
        recipe(2, 120, 10, 3600, {{110, 10}}),
    });
    ChainDemand d;
    expand_chain(110, 1, index, d);
    // 110 -> 120 -> 110 again: the second 110 is taken in rather than made.
    EXPECT_EQ(d.leaves, (std::map<int64_t, double>{{10, 0.5}, {110, 1}}));
    EXPECT_EQ(d.schematics, (std::map<int64_t, double>{{1, 0.1}, {2, 0.1}}));
    EXPECT_FALSE(d.blocked);

    ChainDemand gated;
    expand_chain_gated(110, 1, index, {}, [](int64_t t, uint8_t) { return t == 10 ? ChainGate::leaf : ChainGate::expand; },
                       gated);
    EXPECT_TRUE(gated.blocked);
    EXPECT_EQ(gated.leaves, (std::map<int64_t, double>{{10, 0.5}}));
}

TEST(PiChain, GatedExpansion) {
    const std::vector<PiSchematic> list = ladder();
    const SchematicIndex index = schematics_by_output(list);
    const TierByType tiers = commodity_tiers({10, 11, 12}, index);
    const ChainGateFn factory_gate = [](int64_t, uint8_t tier) {
        return tier == 2 ? ChainGate::leaf : tier < 2 ? ChainGate::refuse : ChainGate::expand;
    };
    struct Case {
        const char* name;
        int64_t product;
        ChainGateFn gate;
        ChainDemand want;
    };
    const Case cases[] = {
        {"a P3 through the factory gate", 310, factory_gate, {{{210, 10.0 / 3}, {211, 10.0 / 3}}, {{21, 1.0 / 3}}, false}},
        // The P1 branch is refused, the P3 branch still expands.
        {"a P4 that takes a P1", 410, factory_gate, {{{210, 20}, {211, 20}}, {{31, 1}, {21, 2}}, true}},
        {"the product itself refused", 310, [](int64_t, uint8_t) { return ChainGate::refuse; }, {{}, {}, true}},
        {"made, yet no recipe makes it", 999, [](int64_t, uint8_t) { return ChainGate::expand; }, {{}, {}, true}},
        {"a leaf at once", 999, [](int64_t, uint8_t) { return ChainGate::leaf; }, {{{999, 1}}, {}, false}},
    };
    for (const Case& c : cases) {
        ChainDemand d;
        expand_chain_gated(c.product, 1, index, tiers, c.gate, d);
        EXPECT_EQ(d.blocked, c.want.blocked) << c.name;
        ASSERT_EQ(d.leaves.size(), c.want.leaves.size()) << c.name;
        for (const auto& [t, v] : c.want.leaves) EXPECT_DOUBLE_EQ(d.leaves[t], v) << c.name << " leaf " << t;
        ASSERT_EQ(d.schematics.size(), c.want.schematics.size()) << c.name;
        for (const auto& [s, v] : c.want.schematics) EXPECT_DOUBLE_EQ(d.schematics[s], v) << c.name << " recipe " << s;
    }
}

TEST(PiChain, WhatAPlanetTypeMakes) {
    std::vector<PiSchematic> list = ladder();
    list.push_back(recipe(40, 120, 1, 60, {}, {"Barren"}));
    list.push_back(recipe(41, 130, 1, 60, {{10, 1}}, {}));   // no planet type may run it
    const SchematicIndex index = schematics_by_output(list);
    struct Case {
        const char* planet;
        std::vector<int64_t> raw;
        TypeIdSet want;
    };
    const Case cases[] = {
        {"Barren", {10, 11}, {10, 11, 110, 111, 120, 210}},
        {"Barren", {10}, {10, 110, 120}},
        {"Gas", {12}, {12, 112, 211}},
        {"Gas", {10, 11, 12}, {10, 11, 12, 112, 211}},
        {"Plasma", {10, 11}, {10, 11}},
        {"barren", {10, 11}, {10, 11}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(planet_type_makeable(c.planet, c.raw, index), c.want) << c.planet << " with " << c.raw.size();
}

}  // namespace
}  // namespace vantrel::domain
