/*
 * Checks the pure calculations behind the value of ore. refinery_yield_bonus turns the stored
 * refinery settings into a base yield and a tax share, or nothing when the refinery is not known.
 * best_reprocess_pilot picks the index of the highest yield, and best_ore_basis picks among
 * selling raw, compressed or reprocessed. Both choices give a tie to the later candidate, so the
 * order in which candidates are passed matters.
 */
#include "domain/mining/ore_value.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace vantrel::domain {
namespace {

TEST(RefineryYieldBonus, StructureRigAndSpaceMakeTheBaseYield) {
    struct Case {
        std::string_view refinery, rig, space;
        double tax_pct;
        std::optional<RefineryBonus> want;
    };
    // The yield is the structure factor times the rig's own yield times the space factor. A tatara
    // with a t2 rig in null gives 1.055 × 1.12 × 0.53, about 0.626; without a rig the yield starts
    // from 0.5. The tax comes in as a percentage and goes out as a share between 0 and 1, with NaN
    // taken as 0.
    const Case cases[] = {
        {"none", "t2", "null", 5, std::nullopt},
        {"NPC", "none", "high", 0, std::nullopt},   // values are exact
        {"", "none", "high", 0, std::nullopt},
        {"npc", "t2", "null", 4, RefineryBonus{0.5, 0.04}},   // a station takes no rig
        {"athanor", "none", "null", 0, RefineryBonus{1.02 * 0.5, 0}},   // space counts only with a rig
        {"athanor", "t1", "low", 0, RefineryBonus{1.02 * (1.06 * 0.51), 0}},
        {"tatara", "t2", "null", 10, RefineryBonus{1.055 * (1.12 * 0.53), 0.1}},
        {"tatara", "t2", "wormhole", 0, RefineryBonus{1.055 * 0.53, 0}},
        {"npc", "none", "high", 150, RefineryBonus{0.5, 1}},   // a tax stored by hand is held to 100 %
        {"npc", "none", "high", -3, RefineryBonus{0.5, 0}},
        {"npc", "none", "high", std::nan(""), RefineryBonus{0.5, 0}},
    };
    for (const auto& c : cases) {
        const auto got = refinery_yield_bonus(c.refinery, c.rig, c.space, c.tax_pct);
        // Stops the test before a missing result is read. Once both sides agree, the check of got
        // also covers want.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.refinery << " " << c.rig << " " << c.space;
        if (!got) continue;
        // Compared within a few units in the last place, because the factors may be multiplied in
        // another order and round differently.
        EXPECT_DOUBLE_EQ(got->base_yield, c.want->base_yield) << c.refinery << " " << c.rig << " " << c.space;
        EXPECT_DOUBLE_EQ(got->tax, c.want->tax) << c.tax_pct;
    }
}

// The result is an index: of 0.5, 0.6, 0.6 it is 2, the later of the equal ones. No yields give no
// index.
TEST(OreChoice, HighestWinsAndALaterOneTakesATie) {
    struct PilotCase {
        std::vector<double> yields;
        std::optional<size_t> want;
    };
    const PilotCase pilots[] = {
        {{}, std::nullopt}, {{0.5}, 0}, {{0.6, 0.5}, 0}, {{0.5, 0.6, 0.6}, 2}, {{0.7, 0.7}, 1},
    };
    for (const auto& c : pilots) EXPECT_EQ(best_reprocess_pilot(c.yields), c.want) << c.yields.size();

    const OreValue raw{{OreBasisKind::Raw, 0, {}}, 10};
    const OreValue raw_zero{{OreBasisKind::Raw, 0, {}}, 0};
    const OreValue compressed{{OreBasisKind::Compressed, 0, {}}, 10};
    const OreValue cheap_compressed{{OreBasisKind::Compressed, 0, {}}, 9};
    const OreValue reprocessed{{OreBasisKind::Reprocessed, 0.7, "Ann"}, 10};
    const OreValue nan_reprocessed{{OreBasisKind::Reprocessed, 0.7, "Ann"}, std::nan("")};
    struct BasisCase {
        std::string_view what;
        std::vector<std::optional<OreValue>> candidates;
        std::optional<OreValue> want;
    };
    // Candidates are passed as raw, compressed, reprocessed, so at equal value the more processed
    // form wins. A value must be above 0 to be chosen at all. The NaN stands last on purpose: a
    // tie rule written as "not less than the best so far" would let it win.
    const BasisCase bases[] = {
        {"none", {std::nullopt, std::nullopt, std::nullopt}, std::nullopt},
        {"only zero", {raw_zero, std::nullopt, std::nullopt}, std::nullopt},
        {"raw = compressed", {raw, compressed, std::nullopt}, compressed},
        {"raw = reprocessed", {raw, std::nullopt, reprocessed}, reprocessed},
        {"raw above compressed", {raw, cheap_compressed, std::nullopt}, raw},
        {"not a number never wins", {raw_zero, cheap_compressed, nan_reprocessed}, cheap_compressed},
    };
    for (const auto& c : bases) EXPECT_EQ(best_ore_basis(c.candidates), c.want) << c.what;
}

}  // namespace
}  // namespace vantrel::domain
