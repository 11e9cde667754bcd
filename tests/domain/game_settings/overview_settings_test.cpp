/*
 * Runs the overview settings code on sections built in memory: planning an install, reading tabs
 * and preset groups back, finding groups a preset lacks, and adding them. A section is a dict
 * whose values mostly sit in a tuple behind a stamp. build_overview_settings and
 * add_groups_to_presets leave the section alone and return updates, each a key with a newly
 * stamped value, which section_with_updates merges in. Adding needs the result of
 * check_overview_presets for the same section, so the check comes first. The last test follows the
 * whole path from install to check.
 */
#include "domain/game_settings/overview_settings.hpp"

#include "domain/game_settings/settings_lookups.hpp"
#include "tests/support/eve_settings_file.hpp"

#include <gtest/gtest.h>

namespace vantrel::domain::game_settings {
namespace {

using test::settings_dict;
using test::settings_numbers;
using V = SettingsValue;

// Differs from the 1 that stamped() writes, so unstamped() notices a value passed on with its old
// stamp.
constexpr int64_t kStamp = 133'900'000'000'000'000;
// Picked by index, so these tests depend on the order of kOverviewPresetNames as well as on its
// texts.
const std::string kPve(kOverviewPresetNames[0]), kThreat(kOverviewPresetNames[1]), kTravel(kOverviewPresetNames[2]),
    kLoot(kOverviewPresetNames[3]), kSpace(kOverviewPresetNames[4]);

// The stored form is a tuple of exactly two, stamp then value. Several tests below use tuples of
// three to show that another size isn't taken for a stamp.
V stamped(V v) { return V::tuple({V::of_int(1), std::move(v)}); }
V text(std::string t) { return V::of_text(std::move(t)); }
// State colours and blinks are keyed by this pair, so one state can have an entry under each kind.
V state_key(V kind, int64_t state) { return V::tuple({std::move(kind), V::of_int(state)}); }

// The label is wrapped in bold tags, so a test that reads it back also shows that the markup is
// removed. Its key is a string table entry, unlike the text key of the preset.
V tab(std::string preset, std::string label = "Tab") {
    return V::dict({{V::string_entry(52), text("<b>" + label + "</b>")}, {text("overview"), text(std::move(preset))}});
}

// The value an update holds under its stamp.
const V& unstamped(const OverviewUpdate& u) {
    // The size is tested before items[0] is read, so a short tuple fails the check instead of
    // being read out of range. A failed check doesn't end the test, and at(1) then throws if there
    // is no second item. The result refers into the update, so the list of updates must outlive
    // it.
    EXPECT_TRUE(u.value.is(SettingsKind::Tuple) && u.value.items.size() == 2 && u.value.items[0].integer == kStamp)
        << u.key;
    return u.value.items.at(1);
}

// Finds keys of any kind, tuples included, by comparing values. It gives null when nothing
// matches, so a caller that dereferences the result at once relies on the key being there.
const V* entry_of(const V& dict, const V& key) {
    for (const SettingsEntry& e : dict.entries)
        if (values_equal(e.key, key)) return &e.value;
    return nullptr;
}

// A key that isn't text shows as "?" instead of being skipped, so the positions and the count stay
// true to the dict.
std::vector<std::string> text_keys(const V& dict) {
    std::vector<std::string> out;
    for (const SettingsEntry& e : dict.entries) out.push_back(e.key.is(SettingsKind::Text) ? e.key.text : "?");
    return out;
}

// One group for each outcome: 25 passes the PvE, threat and travel rules, 186 only loot, and 10
// only travel. That is why the travel preset is expected to hold 10 and 25.
const std::vector<GroupRecord> kGroups = {{"Frigate", 25, 6}, {"Wreck", 186, 2}, {"Stargate", 10, 2}};

TEST(OverviewSettings, AnInstallOverNothingWritesOnlyTheProgramsSetup) {
    // No section at all and an empty one must lead to the same nine updates.
    for (const V& section : {V::none(), V::dict({})}) {
        const auto updates = build_overview_settings(section, kGroups, kStamp);
        std::vector<std::string> keys;
        for (const auto& u : updates) keys.push_back(u.key);
        EXPECT_EQ(keys, (std::vector<std::string>{"overviewProfilePresets", "overviewProfilePresets_notSaved",
                                                  "tabsettings_new", "activeOverviewPreset", "stateColors",
                                                  "flagOrder2", "backgroundOrder2", "stateBlinks",
                                                  "backgroundStates2"}));
        // The order of the updates is fixed, and the tests below pick them by index, so a new key
        // in the middle would shift all that follow.
        ASSERT_EQ(updates.size(), 9u);
        EXPECT_EQ(text_keys(unstamped(updates[0])), (std::vector<std::string>{kPve, kThreat, kTravel, kLoot, kSpace}));
        EXPECT_TRUE(values_equal(*entry_of(unstamped(updates[0]), text(kTravel)),
                                 settings_dict({{"filteredStates", settings_numbers({})},
                                                {"groups", settings_numbers({10, 25})},
                                                {"alwaysShownStates", settings_numbers({})}})));
        // The unsaved presets are written even when there is nothing to keep, as an empty dict.
        EXPECT_TRUE(unstamped(updates[1]).entries.empty());
        const V& tabs = unstamped(updates[2]);
        ASSERT_EQ(tabs.entries.size(), 4u) << "no scan tab to keep";
        // Tab keys must be integers counting from 0, since the lowest number decides which tab
        // comes first when the section is read.
        for (int64_t i = 0; i < 4; ++i) EXPECT_TRUE(values_equal(tabs.entries[i].key, V::of_int(i)));
        EXPECT_TRUE(values_equal(unstamped(updates[3]), text(kPve)));
        EXPECT_EQ(unstamped(updates[4]).entries.size(), 18u);
        EXPECT_EQ(unstamped(updates[5]).items.size(), 23u);
        // Both order lists must stay equal, so a change to one has to be made to the other.
        EXPECT_TRUE(values_equal(unstamped(updates[5]), unstamped(updates[6])));
        EXPECT_EQ(unstamped(updates[7]).entries.size(), 16u);
        EXPECT_TRUE(values_equal(unstamped(updates[8]), settings_numbers({9, 10, 11, 12, 13, 14, 15, 16, 18, 19, 21,
                                                                          44, 45, 49, 50, 51, 52, 53})));
    }
}

TEST(OverviewSettings, TheFirstTabIsWrittenInTheGamesForm) {
    const auto updates = build_overview_settings(V::dict({}), kGroups, kStamp);
    // Takes its names by value so that each can be moved into its text value.
    const auto columns = [](std::vector<std::string> names) {
        std::vector<V> items;
        for (auto& n : names) items.push_back(text(std::move(n)));
        return V::list(std::move(items));
    };
    // The tab lists by one preset and takes its brackets from another, the space preset. The seven
    // shown columns come in the same sequence as in the longer order list, which also names the
    // hidden ones.
    const V want = V::dict({
        {V::string_entry(52), text("<color=0xff4c8dff><b>PvE</b></color>")},
        {text("color"), V::none()},
        {text("overview"), text(kPve)},
        {text("bracket"), text(kSpace)},
        {text("showNone"), V::of_bool(false)},
        {text("showAll"), V::of_bool(false)},
        {text("showSpecials"), V::of_bool(false)},
        {text("tabColumns"),
         columns({"ICON", "DISTANCE", "NAME", "TYPE", "VELOCITY", "RADIALVELOCITY", "ANGULARVELOCITY"})},
        {text("tabColumnOrder"),
         columns({"ICON", "TAG", "DISTANCE", "NAME", "TYPE", "CORPORATION", "ALLIANCE", "VELOCITY", "RADIALVELOCITY",
                  "ANGULARVELOCITY", "TRANSVERSALVELOCITY", "FACTION", "MILITIA", "SIZE"})},
    });
    EXPECT_TRUE(values_equal(unstamped(updates[2]).entries[0].value, want));
    const V& colours = unstamped(updates[4]);
    EXPECT_TRUE(values_equal(colours.entries[0].key, state_key(text("background"), 11)));
    EXPECT_TRUE(values_equal(colours.entries[0].value, state_colour_value("#6a5cc4")));
    const V& blinks = unstamped(updates[7]);
    // State 13 blinks under two kinds, and the keys differ only in their first item, so neither
    // entry replaces the other.
    EXPECT_TRUE(values_equal(blinks.entries[0].key, state_key(V::string_entry(29), 13)));
    EXPECT_TRUE(values_equal(blinks.entries[1].key, state_key(text("background"), 13)));
    EXPECT_TRUE(values_equal(blinks.entries[1].value, V::of_bool(true)));
}

TEST(OverviewSettings, AnInstallKeepsWhatThePlayerHasBeside) {
    // Each key mixes something of the player's with something the install must replace.
    // "stateBlinks" has no stamp, so a bare value must be read as well, and the background states
    // mix an integer, a float, a flag and a text.
    const V section = settings_dict({
        {"overviewProfilePresets",
         stamped(settings_dict({{"Mining", settings_dict({{"groups", settings_numbers({450})}})},
                                {kThreat, settings_dict({{"groups", settings_numbers({1})}})},
                                {"Ratting", settings_dict({})}}))},
        {"overviewProfilePresets_notSaved",
         stamped(settings_dict({{kPve, settings_dict({})}, {"Scratch", settings_dict({})}, {kSpace, V::none()}}))},
        {"tabsettings_new", stamped(V::dict({{V::of_int(0), tab("Mining")},
                                             {V::of_int(1), tab("Deep SCAN stuff", "D")},
                                             {V::of_int(2), tab("my scans")},
                                             {V::of_int(3), V::dict({})}}))},
        {"stateColors", stamped(V::dict({{state_key(text("background"), 13), text("old")},
                                         {state_key(text("background"), 7), text("player's")}}))},
        {"stateBlinks", V::dict({{state_key(text("background"), 19), V::of_bool(false)}})},
        {"backgroundStates2", stamped(V::tuple({V::of_int(7), V::of_float(3.9), V::of_bool(true), text("x")}))},
    });
    // A deep copy taken before the call; comparing with the section itself afterwards would prove
    // nothing.
    const V before = clone_value(section);
    const auto updates = build_overview_settings(section, kGroups, kStamp);
    EXPECT_TRUE(values_equal(section, before)) << "the section is only read";

    const V& presets = unstamped(updates[0]);
    // Existing presets keep their places, and the four program presets not yet there follow at the
    // end in the program's order.
    EXPECT_EQ(text_keys(presets), (std::vector<std::string>{"Mining", kThreat, "Ratting", kPve, kTravel, kLoot, kSpace}))
        << "the player's preset named like the program's replaced in its place";
    EXPECT_TRUE(values_equal(*entry_of(presets, text("Mining")), settings_dict({{"groups", settings_numbers({450})}})));
    // The old groups are replaced, not merged: the player's 1 is gone and only 25, the one threat
    // group in kGroups, is left.
    EXPECT_TRUE(values_equal(*settings_dict_get(*entry_of(presets, text(kThreat)), "groups"), settings_numbers({25})));
    // Unsaved copies under the program's names are dropped, whatever they hold, since an unsaved
    // copy wins over the saved preset when groups are read. "Scratch" isn't one of them and stays.
    EXPECT_EQ(text_keys(unstamped(updates[1])), (std::vector<std::string>{"Scratch"}));

    const V& tabs = unstamped(updates[2]);
    // The program's tabs take 0 to 3, and one kept tab follows as 4. It is found by "scan" in its
    // preset name, in any case, as its label is only "D". "Mining" and the second scan tab aren't
    // kept.
    ASSERT_EQ(tabs.entries.size(), 5u);
    EXPECT_TRUE(values_equal(tabs.entries[4].key, V::of_int(4)));
    EXPECT_TRUE(values_equal(tabs.entries[4].value, tab("Deep SCAN stuff", "D"))) << "the first scan tab, as it was";

    const V& colours = unstamped(updates[4]);
    // The 18 colours of the program plus the player's own for state 7. State 13 is in both, so it
    // adds nothing to the count.
    EXPECT_EQ(colours.entries.size(), 19u);
    EXPECT_TRUE(values_equal(colours.entries[0].value, state_colour_value("#c23b3b"))) << "(background, 13) overwritten";
    EXPECT_TRUE(values_equal(*entry_of(colours, state_key(text("background"), 7)), text("player's")));

    const V& blinks = unstamped(updates[7]);
    // The player's key is one of the program's 16, so the count is the same as for an empty
    // section, but the entry keeps its place at the front.
    EXPECT_EQ(blinks.entries.size(), 16u);
    EXPECT_TRUE(values_equal(blinks.entries[0].key, state_key(text("background"), 19)));
    EXPECT_TRUE(values_equal(blinks.entries[0].value, V::of_bool(true))) << "made true in its place";

    // The player's 7, 3.9 and true become 7, 3 and 1, the text is skipped, and the result joins
    // the program's 18 states in ascending order: 21 in all.
    EXPECT_TRUE(values_equal(unstamped(updates[8]), settings_numbers({1, 3, 7, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19,
                                                                      21, 44, 45, 49, 50, 51, 52, 53})));
    const auto bare_list = build_overview_settings(
        settings_dict({{"backgroundStates2", V::tuple({V::of_int(5), V::of_int(6), V::of_int(8)})}}), {}, kStamp);
    // The merged list is sorted, so 5 comes before the program's lowest state, 9. Had the tuple
    // been taken for a stamped value, 5 wouldn't be in the list.
    EXPECT_TRUE(values_equal(unstamped(bare_list[8]).items[0], V::of_int(5))) << "a Tuple of three is the list itself";
}

TEST(OverviewSettings, TabsReadBackInTabNumberOrder) {
    // The entries are out of order and their keys of mixed kinds. False sorts as 0 and comes
    // first, then 1, 3 and 98.7; the text key lands after 98.7 and before 100.
    const V section = settings_dict({{"tabsettings_new",
                                      stamped(V::dict({{text("extra"), tab("Named")},
                                                       {V::of_int(100), tab("Hundred")},
                                                       {V::of_int(1), tab("One", "<i>a &amp; b</i>")},
                                                       {V::of_float(98.7), tab("NinetyEight")},
                                                       {V::of_bool(false), V::list({})},
                                                       {V::of_int(3), settings_dict({{"bracket", text("B")}})}}))}});
    const auto tabs = read_overview_tabs(section);
    std::vector<std::string> presets;
    for (const auto& t : tabs) presets.push_back(t.preset);
    EXPECT_EQ(presets, (std::vector<std::string>{"", "One", "", "NinetyEight", "Named", "Hundred"}));
    // A tab that can't be read still takes its place as an empty one, so the positions of the
    // others don't shift.
    EXPECT_EQ(tabs[0], (OverviewTab{"", "", std::nullopt})) << "not a dict";
    // Both layers of tags are gone, but the entity stays as written: only markup is removed,
    // nothing is decoded.
    EXPECT_EQ(tabs[1].label, "a &amp; b");
    // The bracket is optional: this tab has one but no preset, while the tab above has neither.
    EXPECT_EQ(tabs[2], (OverviewTab{"", "", std::string("B")}));

    EXPECT_TRUE(read_overview_tabs(settings_dict({{"tabsettings_new", V::tuple({V::of_int(1), V::dict({}), V::none()})}}))
                    .empty())
        << "a Tuple of three stands for nothing";
    EXPECT_TRUE(read_overview_tabs(V::none()).empty());
}

TEST(OverviewSettings, APresetsGroupsComeFromTheUnsavedCopyFirst) {
    // No value leaves the unsaved key out altogether, which is a different input from an unsaved
    // dict that is empty.
    const auto presets = [](V saved, std::optional<V> unsaved) {
        std::vector<std::pair<std::string, V>> kv = {{"overviewProfilePresets", stamped(std::move(saved))}};
        if (unsaved) kv.push_back({"overviewProfilePresets_notSaved", stamped(std::move(*unsaved))});
        return settings_dict(std::move(kv));
    };
    const V saved = settings_dict({{kPve, settings_dict({{"groups", settings_numbers({3, 1, 3})}})}});
    struct Case {
        std::string what;
        V section;
        std::optional<std::set<int64_t>> want;
    };
    // Being listed in the unsaved dict is what decides: a preset there without groups gives no
    // value, even though the saved one has groups. No value and an empty set differ: the first
    // means no groups entry was found, the second that there is one but it isn't a list. In a
    // list, 4.7 counts as 4 and true as 1, and text is skipped.
    const Case cases[] = {
        {"saved only", presets(clone_value(saved), std::nullopt), std::set<int64_t>{1, 3}},
        {"unsaved wins", presets(clone_value(saved), settings_dict({{kPve, settings_dict({{"groups", settings_numbers({7})}})}})),
         std::set<int64_t>{7}},
        {"unsaved without groups", presets(clone_value(saved), settings_dict({{kPve, settings_dict({{"x", V::none()}})}})),
         std::nullopt},
        {"unsaved empty", presets(clone_value(saved), V::dict({})), std::set<int64_t>{1, 3}},
        {"unsaved holds others", presets(clone_value(saved), settings_dict({{"Other", settings_dict({})}})),
         std::set<int64_t>{1, 3}},
        {"groups not a list", presets(settings_dict({{kPve, settings_dict({{"groups", text("x")}})}}), std::nullopt),
         std::set<int64_t>{}},
        {"floats and flags count", presets(settings_dict({{kPve, settings_dict({{"groups", V::tuple({V::of_float(4.7), V::of_bool(true), text("9")})}})}}), std::nullopt),
         std::set<int64_t>{1, 4}},
        {"absent", presets(settings_dict({{"Other", settings_dict({{"groups", settings_numbers({1})}})}}), std::nullopt),
         std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(overview_presets_from_settings(c.section, kPve), c.want) << c.what;
}

// Tab 5 is stored before tab 0, so code that takes the first entry instead of the lowest number
// gives the wrong answer. The loot preset carries filtered states so that a test can see whether
// they survive an update.
V installed_section(std::vector<int64_t> pve_groups, std::vector<int64_t> loot_groups, std::string first_tab = kPve) {
    return settings_dict({
        {"overviewProfilePresets",
         stamped(settings_dict({{kPve, settings_dict({{"groups", settings_numbers(pve_groups)}})},
                                {kLoot, settings_dict({{"filteredStates", settings_numbers({37})},
                                                       {"groups", settings_numbers(loot_groups)}})}}))},
        {"tabsettings_new", stamped(V::dict({{V::of_int(5), tab(kPve)}, {V::of_int(0), tab(std::move(first_tab))}}))},
    });
}

TEST(OverviewSettings, TheCheckFindsTheGroupsCcpAddedButNotThoseThePlayerRemoved) {
    const std::vector<GroupRecord> groups = {{"Frigate", 25, 6},     {"Cruiser", 26, 6}, {"Wreck", 186, 2},
                                             {"Rogue Drone", 30, 11}, {"Biomass", 14, 2}};
    const V section = installed_section({25}, {186});
    // The last argument lists, by preset, the groups the player took out. The rules want 25, 26
    // and 30 for PvE; the section has 25 and 26 was removed, which leaves 30. Loot wants 14 and
    // 186 and has 186, which leaves 14.
    const PresetCheck check = check_overview_presets(section, groups, {{kPve, {26}}});
    EXPECT_TRUE(check.installed);
    using Missing = std::vector<std::pair<std::string, std::vector<int64_t>>>;
    EXPECT_EQ(check.missing, (Missing{{kPve, {30}}, {kLoot, {14}}}))
        << "26 removed by the player; Threat, Travel and Space aren't in the file";
    // Counts groups over all presets, one in each here, not the presets themselves.
    EXPECT_EQ(missing_group_count(check), 2u);

    EXPECT_FALSE(check_overview_presets(installed_section({25}, {186}, "Mining"), groups, {}).installed)
        << "the lowest tab number decides, even with PvE on a later tab";
    // With nothing listed as removed, 26 has to be in the preset for the check to come out empty.
    EXPECT_TRUE(check_overview_presets(installed_section({25, 26, 30}, {14, 186}), groups, {}).missing.empty());
}

TEST(OverviewSettings, AddingGroupsUpdatesTheSavedAndUnsavedPresetsThatHoldThem) {
    const std::vector<GroupRecord> groups = {{"Frigate", 25, 6}, {"Cruiser", 26, 6}, {"Wreck", 186, 2}};
    V section = installed_section({25}, {186});
    // The unsaved PvE copy has text where its groups should be, and there is no unsaved loot
    // preset, so that one is still checked by its saved groups.
    section.entries.push_back({text("overviewProfilePresets_notSaved"),
                               stamped(settings_dict({{kPve, settings_dict({{"groups", text("broken")}})},
                                                      {"Mine", settings_dict({})}}))});
    // The unsaved PvE copy counts as having no groups, so both 25 and 26 are reported as lacking,
    // although the saved preset has 25.
    const PresetCheck check = check_overview_presets(section, groups, {});
    const auto updates = add_groups_to_presets(section, check, kStamp);
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0].key, "overviewProfilePresets");
    const V& saved = unstamped(updates[0]);
    // 25 was there already and is reported as lacking too, so adding has to merge without
    // repeating it.
    EXPECT_TRUE(values_equal(*settings_dict_get(*settings_dict_get(saved, kPve), "groups"), settings_numbers({25, 26})));
    // Loot lacks nothing and must come through whole, with its filtered states. The expected side
    // is unwrapped with stored_value because the section still holds the old stamp.
    EXPECT_TRUE(values_equal(*settings_dict_get(saved, kLoot), *settings_dict_get(stored_value(*settings_dict_get(section, "overviewProfilePresets")), kLoot)));
    EXPECT_EQ(updates[1].key, "overviewProfilePresets_notSaved");
    const V& unsaved = unstamped(updates[1]);
    EXPECT_TRUE(values_equal(*settings_dict_get(*settings_dict_get(unsaved, kPve), "groups"), settings_numbers({25, 26})))
        << "the unsaved copy wins the check, and its groups that aren't a list count as none";
    // The whole dict is written back under its key, so a preset with nothing to add has to be
    // carried along or it would be lost.
    EXPECT_EQ(text_keys(unsaved), (std::vector<std::string>{kPve, "Mine"}));

    // Tab 0 shows another preset, so the check reports the section as not installed, and that
    // alone stops the update.
    const V own_setup = installed_section({25}, {186}, "Mining");
    EXPECT_TRUE(add_groups_to_presets(own_setup, check_overview_presets(own_setup, groups, {}), kStamp).empty())
        << "never over the player's own setup";
    // Installed but with nothing lacking: no update at all, instead of one that rewrites the same
    // values under a new stamp.
    EXPECT_TRUE(add_groups_to_presets(section, PresetCheck{{}, true}, kStamp).empty());
    // Built by hand, because a check of this section wouldn't report a preset that the section
    // doesn't hold.
    const PresetCheck only_absent{{{kTravel, {10}}}, true};
    EXPECT_TRUE(add_groups_to_presets(section, only_absent, kStamp).empty()) << "no preset of that name: no update";
}

TEST(OverviewSettings, AnInstalledSectionChecksAsInstalledAndCurrent) {
    // Starts with two of the nine keys, one holding an empty dict and one holding none, so the
    // merge has to both replace and append.
    const V section = settings_dict({{"overviewProfilePresets", stamped(V::dict({}))}, {"tabsettings_new", V::none()}});
    const auto updates = build_overview_settings(section, kGroups, kStamp);
    const V installed = section_with_updates(section, updates);
    EXPECT_EQ(text_keys(installed)[0], "overviewProfilePresets") << "an existing key keeps its place";
    // The two existing keys are replaced and the other seven added; a merge that only appended
    // would give eleven.
    EXPECT_EQ(installed.entries.size(), 9u);
    // Uses the same groups as the install. With other groups the check could rightly find some
    // lacking.
    const PresetCheck check = check_overview_presets(installed, kGroups, {});
    EXPECT_TRUE(check.installed);
    EXPECT_TRUE(check.missing.empty());
    EXPECT_EQ(read_overview_tabs(installed).at(0).label, "PvE");
    // The fourth tab is the last one the install writes, and at() throws if the list is shorter
    // instead of reading past its end.
    EXPECT_EQ(read_overview_tabs(installed).at(3).bracket, kSpace);
}

}  // namespace
}  // namespace vantrel::domain::game_settings
