/*
 * Checks how a stored attribute name is turned into readable words and how a booster's side
 * effects become toggle buttons. A small data set holds a pill whose effects cover the ways a
 * label can be found or missed: the effect leads to a modifier, which leads to the name of a ship
 * attribute and to the pill's own value. Buttons are compared as complete HTML, so a change in
 * wording, attribute order or escaping fails here.
 */
#include "app/fit_editor/side_effect_buttons.hpp"

#include "tests/support/fitting_data_builder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::app {
namespace {

using test::item_modifier;

constexpr int64_t kPill = 3701;
constexpr int64_t kShield = 2735, kSpeed = 2736, kNoValue = 2737, kNoName = 2739, kNoModifier = 2741, kUnknown = 2745;

// In a modifier the first number is the ship attribute that names the label and the second is the
// pill attribute that gives the percentage: 263 with 1141 makes "-10% shield capacity" from the
// stored -10.4.
std::shared_ptr<const domain::FittingData> pill_data() {
    test::FittingDataBuilder b;
    b.attr(263, {.name = "shieldCapacity"}).attr(37, {.name = "maxVelocity"}).attr(54, {.name = "max<range>&'co'"});
    b.effect(kShield, 0, {item_modifier("shipID", 263, 1141, 6), item_modifier("shipID", 37, 1142, 6)});
    b.effect(kSpeed, 0, {item_modifier("shipID", 37, 1142, 6)});
    // The pill has no attribute 1143, so this effect has a name to show but no value.
    b.effect(kNoValue, 0, {item_modifier("shipID", 54, 1143, 6)});
    // Attribute 999 is not defined above, so the value 5.4 is found but there is no name for it.
    b.effect(kNoName, 0, {item_modifier("shipID", 999, 1142, 6)});
    b.effect(kNoModifier, 0);
    b.effect(2746, 0, {item_modifier("shipID", 54, 1144, 6)});
    b.type(kPill, {.name = "Blue Pill", .category = test::kImplantCategory,
                   .attrs = {{1141, -10.4}, {1142, 5.4}, {1144, -0.4}}});
    return b.build();
}

TEST(SideEffectButtons, HumanisesStoredNames) {
    struct Case {
        std::string name, want;
    };
    // Capitals after a small letter stay together, as in "shieldHP", but a name that begins with a
    // run of them is split, so "HP" gives "h p".
    const Case cases[] = {
        {"shieldCapacity", "shield capacity"},
        {"maxVelocity", "max velocity"},
        {"aoeCloudSize", "explosion radius"},
        {"aoeVelocity", "explosion velocity"},
        {"shieldHP", "shield hp"},
        {"HP", "h p"},
        {"armorHPBonus", "armor hp bonus"},
        {"MaxRange", "max range"},
        {"  speed  ", "speed"},
        {"shield Capacity", "shield capacity"},
        {"ÉtatÜber", "état über"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(humanise_attr_name(c.name), c.want) << c.name;
}

TEST(SideEffectButtons, OneToggleForEachSideEffectThatNamesItsAttribute) {
    auto data = pill_data();
    // Four of these six can't be labelled and leave no trace in the output. kShield has two
    // modifiers, and its button shows the first.
    const int64_t effects[] = {kUnknown, kShield, kNoValue, kNoModifier, kNoName, kSpeed};
    const domain::Drug none{kPill, {}};
    EXPECT_EQ(booster_side_effect_buttons(*data, none, 2, effects),
              R"(<button class="" aria-pressed="false" data-op='{"do":"side","index":2,"effect":2735}' )"
              R"(title="Side effect: click if you got it">-10% shield capacity</button>)"
              R"(<button class="" aria-pressed="false" data-op='{"do":"side","index":2,"effect":2736}' )"
              R"(title="Side effect: click if you got it">+5% max velocity</button>)");

    const domain::Drug chosen{kPill, {kSpeed}};
    EXPECT_EQ(side_effect_button(*data, chosen, 0, kSpeed),
              R"(<button class="on" aria-pressed="true" data-op='{"do":"side","index":0,"effect":2736}' )"
              R"(title="Side effect: click if you got it">+5% max velocity</button>)");
    for (int64_t effect : {kUnknown, kNoValue, kNoModifier, kNoName})
        EXPECT_EQ(side_effect_button(*data, chosen, 0, effect), std::nullopt) << effect;
    EXPECT_EQ(side_effect_button(*data, domain::Drug{4242, {}}, 0, kSpeed), std::nullopt) << "a type without attributes";

    // Escaped after humanising; a small negative value keeps its sign.
    EXPECT_EQ(side_effect_button(*data, none, 1, 2746),
              R"(<button class="" aria-pressed="false" data-op='{"do":"side","index":1,"effect":2746}' )"
              R"(title="Side effect: click if you got it">-0% max&lt;range&gt;&amp;&#39;co&#39;</button>)");
    EXPECT_EQ(booster_side_effect_buttons(*data, none, 0, {}), "");
}

}  // namespace
}  // namespace vantrel::app
