/*
 * Checks the program's own overview presets, from the rules that sort item groups into them to the
 * values written for the game. Each rule looks at a group's name and category, and
 * own_overview_presets collects the ids of the matching groups into five presets with their state
 * lists. Two helpers are checked beside them: state_colour_value turns hex text into a tuple of
 * four floats, and strip_markup reduces a label to its plain words.
 */
#include "domain/game_settings/overview_presets.hpp"

#include <gtest/gtest.h>

#include <array>

namespace vantrel::domain::game_settings {
namespace {

// Name and category decide together: "Frigate" passes three rules in category 6 and none in 7. A
// group may pass several rules at once, and "Stronghold" in 65 passes only with its leading
// symbol.
TEST(OverviewPresets, EachRuleTakesItsCategoriesAndExactNames) {
    struct Case {
        std::string name;
        int64_t category;
        bool pve, threat, travel, loot;
    };
    // clang-format off
    const Case cases[] = {
        {"Frigate",                  6,  true,  true,  true,  false},
        {"Asteroid Angel Cartel Frigate", 11, true, false, false, false},
        {"Sentry Gun",               11, false, false, false, false},
        {"Concord Drone",            11, false, false, false, false},
        {"Navy Roaming Battleship",  11, false, false, false, false},
        {"Cargo Container",          11, false, false, false, true},
        {"Spawn Container",          2,  false, false, false, true},
        {"Wreck",                    2,  false, false, false, true},
        {"Large wreck",              2,  false, false, false, false},   // the word is case-sensitive
        {"Shipping Crates",          11, true,  false, false, true},    // PvE excludes only the words it lists
        {"Comet",                    2,  true,  false, false, false},
        {"Comets",                   2,  false, false, false, false},   // names are whole
        {"Beacon",                   2,  true,  false, true,  false},
        {"Cynosural Fields",         2,  false, true,  true,  false},
        {"Covert Cynosural Field",   2,  false, true,  true,  false},
        {"Stargate",                 2,  false, false, true,  false},
        {"Station",                  3,  false, false, true,  false},
        {"Bomb",                     8,  true,  true,  false, false},
        {"Scanner Probe",            8,  true,  true,  false, false},
        {"Survey Probe",             8,  false, false, false, false},
        {"Obsolete Probes",          8,  false, false, false, false},
        {"Hybrid Charge",            8,  false, false, false, false},
        {"Mobile Warp Disruptor",    22, true,  true,  true,  false},
        {"Mobile Depot",             22, false, true,  false, false},
        {"Combat Drone",             18, false, true,  false, false},
        {"Fighter",                  87, false, true,  false, false},
        {"Control Tower",            23, false, false, true,  false},
        {"\u2666 Stronghold",        65, false, false, true,  false},
        {"Stronghold",               65, false, false, false, false},
        {"Upwell Cyno Jammer",       65, false, false, true,  false},
        {"Moon Asteroid",            25, true,  false, false, false},
        {"Decorative Asteroid",      25, false, false, false, false},
        {"Frigate",                  7,  false, false, false, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The id is 1 in all rows, so a differing answer can only come from the name or the
        // category.
        const GroupRecord g{c.name, 1, c.category};
        EXPECT_EQ(is_pve_group(g), c.pve) << c.name << " in " << c.category;
        EXPECT_EQ(is_threat_group(g), c.threat) << c.name << " in " << c.category;
        EXPECT_EQ(is_travel_group(g), c.travel) << c.name << " in " << c.category;
        EXPECT_EQ(is_loot_group(g), c.loot) << c.name << " in " << c.category;
        // The space rule is the union of the other four, so the table needs no column for it; a
        // change to one rule has to reach this one too.
        EXPECT_EQ(is_space_group(g), c.pve || c.threat || c.travel || c.loot) << c.name << " in " << c.category;
    }
}

// The input is out of id order and holds id 25 twice, under different names, so both the sorting
// and the dropping of repeats show in the results.
TEST(OverviewPresets, FivePresetsWithSortedGroupsAndTheirStates) {
    const std::vector<GroupRecord> groups = {
        {"Frigate", 25, 6}, {"Wreck", 186, 2}, {"Stargate", 10, 2}, {"Frigate copy", 25, 6}, {"Bomb", 90, 8},
    };
    const auto presets = own_overview_presets(groups);
    // The indexing below needs exactly five entries, and the order has to match
    // kOverviewPresetNames because other code picks presets by index.
    ASSERT_EQ(presets.size(), 5u);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(presets[i].name, kOverviewPresetNames[i]);
    EXPECT_EQ(presets[0].name, "\xE2\x99\xA5 PvE (Vantrel)");
    EXPECT_EQ(presets[0].groups, (std::vector<int64_t>{25, 90})) << "sorted, the repeat dropped";
    EXPECT_EQ(presets[1].groups, (std::vector<int64_t>{25, 90}));
    // "Frigate" is a travel group as well, so 25 joins the stargate's 10, while "Bomb" (90) stays
    // out.
    EXPECT_EQ(presets[2].groups, (std::vector<int64_t>{10, 25}));
    EXPECT_EQ(presets[3].groups, (std::vector<int64_t>{186}));
    // All four distinct ids, each once, although 25 passes three of the rules and 90 two.
    EXPECT_EQ(presets[4].groups, (std::vector<int64_t>{10, 25, 90, 186}));
    const std::vector<int64_t> combat = {11, 12, 14, 15, 16, 21, 45, 49};
    EXPECT_EQ(presets[0].filtered_states, combat);
    EXPECT_EQ(presets[1].always_shown_states, (std::vector<int64_t>{13, 44}));
    EXPECT_TRUE(presets[2].filtered_states.empty());
    EXPECT_EQ(presets[3].filtered_states, (std::vector<int64_t>{37}));
    EXPECT_TRUE(presets[4].always_shown_states.empty());

    // With no groups to match, a preset still comes back with an empty list instead of being an
    // error.
    for (const OverviewPreset& p : own_overview_presets({})) EXPECT_TRUE(p.groups.empty()) << p.name;
}

TEST(OverviewPresets, ColoursBecomeTheGamesFourFloats) {
    struct Case {
        std::string text;
        std::array<double, 3> want;
    };
    // Each pair of hex digits is divided by 255 and rounded to three decimals: 6a is 106, and 106
    // / 255 gives 0.416. Leading # signs are optional and may repeat, and capitals work. The pair
    // "zz" counts as 0, and so do the pairs that short text lacks, so "#12" gives 0.071, 0, 0.
    const Case cases[] = {
        {"#6a5cc4", {0.416, 0.361, 0.769}}, {"#2f62c8", {0.184, 0.384, 0.784}}, {"#4c8dff", {0.298, 0.553, 1.0}},
        {"#c23b3b", {0.761, 0.231, 0.231}}, {"#c2541c", {0.761, 0.329, 0.11}},  {"#d28e05", {0.824, 0.557, 0.02}},
        {"#5b6470", {0.357, 0.392, 0.439}}, {"ffffff", {1.0, 1.0, 1.0}},        {"##c23b3b", {0.761, 0.231, 0.231}},
        {"#zz80FF", {0.0, 0.502, 1.0}},     {"#12", {0.071, 0.0, 0.0}},         {"", {0.0, 0.0, 0.0}},
    };
    for (const Case& c : cases) {
        const SettingsValue v = state_colour_value(c.text);
        // The kind and size must hold before items are indexed below, so a wrong shape stops the
        // test here.
        ASSERT_TRUE(v.is(SettingsKind::Tuple) && v.items.size() == 4) << c.text;
        for (size_t i = 0; i < 3; ++i) {
            ASSERT_TRUE(v.items[i].is(SettingsKind::Float)) << c.text;
            // The comparison is exact, so the rounding must end on the very double that the
            // three-decimal literal stands for; a value that is merely close fails.
            EXPECT_EQ(v.items[i].real, c.want[i]) << c.text << " item " << i;
        }
        // The fourth item isn't read from the text: it is 1.0 even for an empty string.
        EXPECT_EQ(v.items[3].real, 1.0) << c.text;
    }
}

TEST(OverviewPresets, MarkupIsTakenOutOfLabels) {
    // A tag is cut from < to >, and a < that is never closed takes the rest of the text with it. A
    // lone > is dropped but the spaces around it stay, which leaves two in "a  b". Spaces and tabs
    // at the ends are trimmed last, after the tags are gone.
    const std::pair<std::string, std::string> cases[] = {
        {"<color=0xff4c8dff><b>PvE</b></color>", "PvE"},
        {"  <b> Mining </b>\t", "Mining"},
        {"a > b", "a  b"},
        {"x <unclosed", "x"},
        {"", ""},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(strip_markup(in), want) << in;
}

}  // namespace
}  // namespace vantrel::domain::game_settings
