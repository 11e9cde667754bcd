/*
 * Checks how the scene's boosts text turns into buffs and what those do to a fit's speed.
 * boosting_ship_fit resolves the text, either "ship:" with an item id or the name of a standard
 * booster, and evaluate_fit_in_scene applies the outcome or passes the error on. SetUp gives Ana
 * one owned Rifter with a loaded burst and a readable skill list, which the tests then use,
 * replace or leave unread.
 */
#include "app/fit_editor/scene_evaluation.hpp"

#include "tests/app/fit_editor/fit_editor_fixture.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vantrel::app {
namespace {

using domain::BuffValue;
using test::FakeReply;

constexpr int64_t kAna = 90000001;
constexpr int64_t kShipItem = 1000000000001;
constexpr int64_t kVulture = 22446;
constexpr int64_t kBurst = 4201;          // "Shield Command Burst II", active
constexpr int64_t kBurstCharge = 4202;    // speed buff at +25
constexpr int64_t kSpeedBuff = 10;

// The chain from charge to speed: the charge's attributes 2468 and 2469 hold the buff id and its
// strength, 25, and the buff changes attribute 37 of the ship. The Rifter's 400 thus becomes 400 *
// 1.25 = 500.
test::FittingDataBuilder burst_data() {
    test::FittingDataBuilder b;
    b.effect(12, 0).effect(9001, 1);
    b.buff(kSpeedBuff, {.name = "speed", .modifiers = {test::item_modifier("shipID", 37, 0, 6)}});
    b.type(kRifter, {.name = "Rifter", .group = 25, .category = test::kShipCategory, .group_name = "Frigate",
                     .attrs = {{37, 400}}});
    b.type(kBurst, {.name = "Shield Command Burst II", .group = 1770, .category = test::kModuleCategory,
                    .attrs = {{604, 1769}}, .effects = {12, 9001}});
    b.type(kBurstCharge, {.name = "Shield Harmonizing Charge", .group = 1769, .category = test::kChargeCategory,
                          .attrs = {{2468, kSpeedBuff}, {2469, 25}}});
    return b;
}

class SceneEvaluationTest : public FitEditorFixture {
protected:
    FittingDataHandle boosts_data = burst_data().build();

    void SetUp() override {
        FitEditorFixture::SetUp();
        add_pilot(kAna, "Ana Pilot");
        save_pilots();
        serve_ship(kAna, kShipItem, kRifter, kBurst, kBurstCharge);
        esi.reply("GET", skills_path(kAna), FakeReply::json(200, R"({"skills":[{"skill_id":3300,"trained_skill_level":3}]})"));
    }

    Result<domain::FitEvaluation> evaluate(std::string_view boosts, const FittingDataHandle& with) {
        domain::Doc doc = domain::new_fit_doc(kRifter);
        doc.scene.boosts = boosts;
        return evaluate_fit_in_scene(with, doc, {});
    }
    std::string refusal(std::string_view boosts) {
        auto got = boosting_ship_fit(boosts_data, boosts);
        // On success it returns a word that is no error sentence, so an unexpected success shows
        // up as a mismatch.
        return got ? "buffs" : got.error().text;
    }
};

TEST_F(SceneEvaluationTest, AnOwnedBoosterFliesWithItsOwnersSkills) {
    const std::vector<BuffValue> buffs = {{kSpeedBuff, 25}};
    EXPECT_EQ(boosting_ship_fit(boosts_data, fmt::format("ship:{}", kShipItem)), buffs);
    EXPECT_EQ(boosting_ship_fit(boosts_data, fmt::format("ship:+{}", kShipItem)), buffs);
    // Two lookups were made above, with and without the plus sign, but the skills were fetched
    // once.
    EXPECT_EQ(skill_reads(kAna), 1u) << "the owner's skills, through the cache";

    auto boosted = evaluate(fmt::format("ship:{}", kShipItem), boosts_data);
    ASSERT_TRUE(boosted) << boosted.error().text;
    EXPECT_DOUBLE_EQ(boosted->stats.speed, 400 * 1.25);

    const std::string gone = "That boosting ship isn't in your hangars any more. Pick other boosts.";
    // No id, not a number, a number too large for 64 bits, and a well-formed id that no pilot's
    // ship has: they end in the same sentence.
    for (std::string_view boosts : {"ship:", "ship:abc", "ship:99999999999999999999", "ship:1000000000002"})
        EXPECT_EQ(refusal(boosts), gone) << boosts;
    auto failed = evaluate("ship:", boosts_data);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text, gone);
}

TEST_F(SceneEvaluationTest, TheOwnersFailedSkillsReadEndsTheEvaluation) {
    // Replaces the reply from SetUp. The error has to reach the caller, because dropping the boost
    // quietly would show wrong numbers.
    esi.reply("GET", skills_path(kAna), test::esi_error(403, "Forbidden"));
    auto failed = evaluate(fmt::format("ship:{}", kShipItem), boosts_data);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text,
              "Couldn't read Ana Pilot's skills: EVE doesn't allow this pilot to see that [403 "
              "/characters/90000001/skills: Forbidden]");
}

TEST_F(SceneEvaluationTest, AStandardBoosterWithoutItsHullLeavesTheFitsOwnBursts) {
    auto plain = evaluate("", boosts_data);
    ASSERT_TRUE(plain);
    EXPECT_DOUBLE_EQ(plain->stats.speed, 400);
    // "shield" is a standard booster whose hull this data lacks, and "anything" is no booster at
    // all. Both give an empty list and not an error, so the evaluation equals the one without
    // boosts.
    for (std::string_view boosts : {"shield", "armor", "Shield", "anything"}) {
        EXPECT_EQ(boosting_ship_fit(boosts_data, boosts), std::vector<BuffValue>{}) << boosts;
        auto got = evaluate(boosts, boosts_data);
        ASSERT_TRUE(got) << boosts;
        EXPECT_EQ(*got, *plain) << boosts;
    }
    EXPECT_TRUE(esi.requests().empty()) << "no owned ships read";

    auto with_hull = burst_data();
    // Adding this hull is the only change to the data, and "shield" now gives the full 25%.
    with_hull.type(kVulture, {.name = "Vulture", .group = 540, .category = test::kShipCategory});
    auto boosted = evaluate("shield", with_hull.build());
    ASSERT_TRUE(boosted);
    EXPECT_DOUBLE_EQ(boosted->stats.speed, 400 * 1.25);
}

}  // namespace
}  // namespace vantrel::app
