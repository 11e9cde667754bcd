/*
 * Checks the item lab, which turns a fit into a plain baseline and compares faction versions of
 * it. The plain fit has its modules upgraded and any synchronizer rig taken out; each faction then
 * gets a group with a maxed variant, sometimes a reduced one that fits, and one with the same
 * modules but no synchronizer. Tests that use run() go through all of this, while those that use
 * group_for() hand in the plain fit themselves and so skip the upgrade.
 */
#include "domain/fitting/lab_variants.hpp"

#include "domain/fitting/module_versions.hpp"
#include "tests/support/fitting_data_builder.hpp"
#include "tests/support/item_lab_fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vantrel::domain {
namespace {

using namespace vantrel::test;
using namespace vantrel::test::lab;

// Keeps the order of the modules, so comparisons with this list also check where a rig was placed.
std::vector<int64_t> types_of(const EngineFit& fit) {
    std::vector<int64_t> out;
    for (const EngineModule& m : fit.modules) out.push_back(m.type_id);
    return out;
}

std::vector<VariantKind> kinds_of(const FactionGroup& g) {
    std::vector<VariantKind> out;
    for (const LabVariant& v : g.variants) out.push_back(v.kind);
    return out;
}

// Faction comes before activity here, the reverse of run_item_lab. Both are string views, so the
// compiler won't notice a mix-up. The two empty arguments offer nothing to the search for extras.
Result<LabRun> run(const std::shared_ptr<const FittingData>& data, const EngineFit& fit,
                   std::string_view faction = "all", std::string_view activity = "pvp") {
    return run_item_lab(data, fit, activity, faction, {}, {});
}

std::optional<FactionGroup> group_for(const std::shared_ptr<const FittingData>& data, int64_t rig,
                                      const EngineFit& plain) {
    const VersionsLookup versions = [&](int64_t t) { return other_versions(*data, t); };
    // Empty when the synchronizer can't be placed on this hull.
    return build_faction_variants(data, rig, plain, versions, kPvpActivity);
}

TEST(LabVariants, NeedsTheModuleVersions) {
    FittingDataBuilder b;
    b.type(kHull, {.category = kShipCategory});
    const auto got = run(b.build(), lab_fit({}));
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().text, kLabNeedsVersionsText);
}

TEST(LabVariants, PlainFitIsTechTwoWithoutSynchronizerAndTheFitUnchanged) {
    const auto data = lab_data({.rig_slots = 2});
    // Mixes what is kept, upgraded and removed: the cloak stays, the faction extender goes to tech
    // two just like the tech one extender, and the Caldari synchronizer disappears.
    const EngineFit fit = lab_fit({kCloak, kExtI, kExtImperial, kDcI, kRigShieldI, kSyncCaldari});
    const EngineFit before = fit;
    const auto got = run(data, fit);
    ASSERT_TRUE(got);
    // The lab must work on a copy, as the caller's fit is compared with its state before the run.
    EXPECT_EQ(fit, before);
    EXPECT_EQ(types_of(got->plain_fit), (std::vector<int64_t>{kCloak, kExtII, kExtII, kDcII, kRigShieldII}));
    EXPECT_EQ(got->plain.kind, VariantKind::Plain);
    EXPECT_FALSE(got->plain.faction);
    // The plain fit is the baseline that variants are scored against, so its own score is 0.
    EXPECT_EQ(got->plain.overall, 0);
    EXPECT_EQ(got->activity, kPvpActivity);
    // The Caldari rig came out, so its slot is free for either faction: no rig is taken out.
    ASSERT_EQ(got->groups.size(), 2u);
    for (const FactionGroup& g : got->groups) {
        const int64_t rig = *g.variants.front().synchronizer;
        EXPECT_EQ(types_of(g.variants.front().fit).back(), rig);
        EXPECT_EQ(std::ranges::count(types_of(g.variants.front().fit), kRigShieldII), 1);
    }
    EXPECT_EQ(run(data, fit, "all", "auto")->activity, kPveActivity);
}

TEST(LabVariants, UpgradesBackedOutFromTheCostliest) {
    struct Case {
        std::string name;
        double cpu;
        std::vector<int64_t> want;
    };
    // With 32 CPU, returning one extender saves 5 and is enough, so the other upgrades stay. With
    // 20 even the starting modules are too much; backing out could not help, and the upgrades are
    // all kept.
    const Case cases[] = {
        // Damage Control II costs 1 more CPU, each extender 5: the first extender goes back first.
        {"backed out until it fits", 32, {kDcII, kExtI, kExtII}},
        {"the starting fit doesn't fit either", 20, {kDcII, kExtII, kExtII}},
        {"fits as upgraded", 100, {kDcII, kExtII, kExtII}},
    };
    for (const Case& c : cases) {
        const auto got = run(lab_data({.hull_cpu = c.cpu}), lab_fit({kDcI, kExtI, kExtI}));
        ASSERT_TRUE(got) << c.name;
        EXPECT_EQ(types_of(got->plain_fit), c.want) << c.name;
    }
}

TEST(LabVariants, FactionTextSelectsGroups) {
    const auto data = lab_data();
    const EngineFit fit = lab_fit({kExtII, kExtII, kRigShieldI});
    ASSERT_EQ(run(data, fit, "all")->groups.size(), 2u);
    const auto one = run(data, fit, "Caldari Navy");
    ASSERT_TRUE(one);
    ASSERT_EQ(one->groups.size(), 1u);
    EXPECT_EQ(one->groups[0].variants[0].faction->name, "Caldari Navy");
    // Faction names must match exactly, and the error repeats the text as it was given.
    for (std::string_view wrong : {"caldari navy", ""}) {
        const auto got = run(data, fit, wrong);
        ASSERT_FALSE(got) << wrong;
        EXPECT_EQ(got.error().text, fmt::format("No {} Synchronizer for this hull's rig size.", wrong));
    }
    // With "all", a hull of another rig size is no error: the run succeeds, with no groups and the
    // flag cleared.
    const auto other_size = run(lab_data({.rig_size = 2}), fit);
    ASSERT_TRUE(other_size);
    EXPECT_FALSE(other_size->hull_takes_synchronizer);
    EXPECT_TRUE(other_size->groups.empty());
}

TEST(LabVariants, MaxedAndSameModulesVariants) {
    const auto data = lab_data();
    const auto got = run(data, lab_fit({kCloak, kExtII, kExtII, kExtII, kDcII, kRigShieldI}), "Imperial Navy");
    ASSERT_TRUE(got);
    const FactionGroup& g = got->groups.at(0);
    // The maxed fit is within the hull's resources, so there is no MostThatFits variant and,
    // further down, no extras.
    ASSERT_EQ(kinds_of(g), (std::vector<VariantKind>{VariantKind::MaxedRig, VariantKind::SameModules}));
    const LabVariant& maxed = g.variants[0];
    // The cloak is never swapped and the damage control has no Imperial version.
    EXPECT_EQ(types_of(maxed.fit),
              (std::vector<int64_t>{kCloak, kExtImperial, kExtImperial, kExtImperial, kDcII, kRigShieldII,
                                    kSyncImperial}));
    EXPECT_EQ(maxed.synchronizer, kSyncImperial);
    EXPECT_EQ(maxed.swaps, 3u);
    EXPECT_EQ(maxed.matching, 3);
    // Three swapped extenders match the rig's faction: 5 + 3 = 8.
    EXPECT_EQ(maxed.rig_bonus, 8);   // 5 and a point per matching module
    EXPECT_GT(maxed.overall, 0);
    EXPECT_FALSE(g.extras);

    const LabVariant& same = g.variants[1];
    EXPECT_EQ(types_of(same.fit),
              (std::vector<int64_t>{kCloak, kExtImperial, kExtImperial, kExtImperial, kDcII, kRigShieldII}));
    EXPECT_FALSE(same.synchronizer);
    EXPECT_EQ(same.faction->name, "Imperial Navy");
    // Matching modules count only towards a fitted synchronizer. Without one the count is 0 and
    // the bonus is unset rather than 0, though the same three modules were swapped.
    EXPECT_EQ(same.matching, 0);
    EXPECT_FALSE(same.rig_bonus);
    EXPECT_EQ(same.swaps, 3u);
    EXPECT_LT(same.overall, maxed.overall);
}

TEST(LabVariants, EqualScoresGoToTheLaterVersion) {
    const auto data = lab_data({.second_imperial = true});
    // Both Imperial extenders score the same, so choosing between them must let a later equal
    // score replace an earlier one.
    const auto g = group_for(data, kSyncImperial, lab_fit({kExtII, kExtII}));
    ASSERT_TRUE(g);
    EXPECT_EQ(types_of(g->variants[0].fit), (std::vector<int64_t>{kExtImperialB, kExtImperialB, kSyncImperial}));
}

TEST(LabVariants, RigPlacement) {
    struct Case {
        std::string name;
        LabSetup setup;
        std::vector<int64_t> plain;
        std::optional<std::vector<int64_t>> maxed;
    };
    // The synchronizer always ends up last, and what varies is which rigs make way for it. With 30
    // CPU the heavy rig goes, although a plain rig stands earlier; with 240 calibration one shield
    // rig out is not enough, so both go. Where no place works, there is no group at all.
    const Case cases[] = {
        {"every slot taken: the higher score keeps the shield rig", {},
         {kExtII, kRigPlain, kRigShieldII, kRigPlain},
         std::vector<int64_t>{kExtImperial, kRigShieldII, kRigPlain, kSyncImperial}},
        {"a place that fits beats an earlier one that doesn't", {.hull_cpu = 30},
         {kExtII, kRigPlain, kRigShieldII, kRigHeavy},
         std::vector<int64_t>{kExtImperial, kRigPlain, kRigShieldII, kSyncImperial}},
        {"as many rigs out as calibration needs", {.calibration = 240}, {kExtII, kRigShieldII, kRigShieldII},
         std::vector<int64_t>{kExtImperial, kSyncImperial}},
        {"no rig slots", {.rig_slots = 0}, {kExtII}, std::nullopt},
        {"another rig size", {.rig_size = 2}, {kExtII}, std::nullopt},
        {"no place within calibration", {.calibration = 50}, {kExtII}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto data = lab_data(c.setup);
        const auto g = group_for(data, kSyncImperial, lab_fit(c.plain));
        ASSERT_EQ(g.has_value(), c.maxed.has_value()) << c.name;
        if (g) {
            EXPECT_EQ(types_of(g->variants[0].fit), *c.maxed) << c.name;
        }
    }
}

TEST(LabVariants, MostThatFitsBacksOutTheLeastUsefulSwaps) {
    struct Case {
        std::string name;
        double cpu;
        std::optional<std::vector<int64_t>> most;
    };
    // Three extenders of 15 CPU, 20 each as the faction's.
    const Case cases[] = {
        {"maxed fits", 60, std::nullopt},
        {"one swap kept", 52, std::vector<int64_t>{kExtImperial, kExtII, kExtII, kSyncImperial}},
        {"only the rig", 47, std::vector<int64_t>{kExtII, kExtII, kExtII, kSyncImperial}},
        {"the plain fit doesn't fit", 44, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto g = group_for(lab_data({.hull_cpu = c.cpu}), kSyncImperial, lab_fit({kExtII, kExtII, kExtII}));
        ASSERT_TRUE(g) << c.name;
        // The maxed variant is listed even when it doesn't fit; its 60 CPU are met exactly in the
        // first case.
        EXPECT_EQ(g->variants.front().fits(), c.cpu >= 60) << c.name;
        if (!c.most) {
            EXPECT_EQ(kinds_of(*g), (std::vector<VariantKind>{VariantKind::MaxedRig, VariantKind::SameModules}))
                << c.name;
            continue;
        }
        ASSERT_EQ(kinds_of(*g), (std::vector<VariantKind>{VariantKind::MaxedRig, VariantKind::MostThatFits,
                                                          VariantKind::SameModules}))
            << c.name;
        const LabVariant& most = g->variants[1];
        EXPECT_EQ(types_of(most.fit), *c.most) << c.name;
        // Swaps that were backed out must no longer be counted.
        EXPECT_EQ(most.swaps, static_cast<uint64_t>(std::ranges::count(*c.most, kExtImperial))) << c.name;
        EXPECT_TRUE(most.fits()) << c.name;
    }
}

TEST(LabVariants, WhatItTakesForAMaxedFitThatDoesNotFit) {
    const auto data = lab_data({.hull_cpu = 47});
    const auto prices = lab_prices();
    // Looking prices up with at() makes the test fail if the fixture has none for these modules,
    // instead of passing them on unpriced.
    const std::vector<PricedType> modules = {{prices.at(kReactorControl), kReactorControl},
                                             {prices.at(kCoProcessor), kCoProcessor}};
    // Called directly because run() offers no modules to swap in.
    const auto got = run_item_lab(data, lab_fit({kExtII, kExtII, kExtII}), "pvp", "Imperial Navy", {}, modules);
    ASSERT_TRUE(got);
    const auto& extras = got->groups.at(0).extras;
    ASSERT_TRUE(extras);
    EXPECT_TRUE(extras->module_swap);
    // The search starts from the maxed fit, which needs 60 CPU of 47, so a faction extender is
    // replaced and not a tech two one. The new module takes its position, and the synchronizer
    // stays.
    EXPECT_EQ(extras->swap_old, kExtImperial);
    EXPECT_EQ(extras->swap_new, kCoProcessor);   // as good as the reactor control unit, and cheaper
    EXPECT_EQ(types_of(extras->fit), (std::vector<int64_t>{kCoProcessor, kExtImperial, kExtImperial, kSyncImperial}));
}

}  // namespace
}  // namespace vantrel::domain
