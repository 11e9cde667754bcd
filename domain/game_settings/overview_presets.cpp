/*
 * Sorts item groups into overview presets, by category id first and by name within the category.
 * own_overview_presets runs the full group list through each rule in turn and pairs the accepted
 * ids with fixed state lists. The tabs, the column order and the row colours are constant tables.
 * Presets and tabs both take their names by position from kOverviewPresetNames, so a change to
 * that order has to be made in all three places. The last two functions turn a colour into a
 * settings value and a marked-up label into plain text.
 */
#include "domain/game_settings/overview_presets.hpp"

#include "base/utf8.hpp"

#include <algorithm>
#include <cmath>

namespace vantrel::domain::game_settings {

namespace {

using Names = std::initializer_list<std::string_view>;

// Compares whole names, so a longer name that merely contains a listed one doesn't match.
bool named(const GroupRecord& g, Names names) { return std::ranges::find(names, g.name) != names.end(); }

// Matches a word anywhere in the name, even inside a longer word.
bool holds_any(const GroupRecord& g, Names words) {
    return std::ranges::any_of(words, [&](std::string_view w) { return g.name.find(w) != std::string::npos; });
}

// "Survey Probe" is left out by its exact name, whereas "Obsolete" rules out each name that
// contains it.
bool is_charge_group(const GroupRecord& g) {
    return holds_any(g, {"Bomb", "Probe"}) && !holds_any(g, {"Obsolete"}) && g.name != "Survey Probe";
}

constexpr std::string_view kMobileWarpDisruptor = "Mobile Warp Disruptor";

std::vector<int64_t> preset_group_ids(std::span<const GroupRecord> groups, bool (*rule)(const GroupRecord&)) {
    std::vector<int64_t> ids;
    for (const GroupRecord& g : groups)
        if (rule(g)) ids.push_back(g.group_id);
    // Sorting has to come first because unique drops only neighbouring repeats: 12, 7, 12 becomes
    // 7, 12, 12 and then 7, 12.
    std::ranges::sort(ids);
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// Shared by the PvE and Threat presets. The two lists have no number in common, so no state is
// both hidden and always shown.
const std::vector<int64_t> kCombatFiltered = {11, 12, 14, 15, 16, 21, 45, 49};
const std::vector<int64_t> kCombatAlwaysShown = {13, 44};

// Gives -1 for a character that isn't a hexadecimal digit, which state_colour_value tests for
// before it combines two digits.
int hex_digit(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

}  // namespace

bool is_pve_group(const GroupRecord& g) {
    switch (g.category_id) {
        case 2:
            return named(g, {"Comet", "Beacon", "Moon Chunk", "Ore Deposit", "Effect Beacon", "Phased Asteroid",
                             "Harvestable Cloud", "Guidance Objectives", "Large Collidable Object",
                             "Destructible Effect Beacon"});
        case 6: return true;
        case 8: return is_charge_group(g);
        case 11:
            // This category works by exclusion, unlike category 2 above: a group with an unlisted
            // name is accepted here and refused there. Names with "Container", "Cache" or
            // "Belongings" are turned away here but accepted by is_loot_group.
            return !named(g, {"Convoy", "Billboard", "Sentry Gun", "Police Drone", "Convoy Drone", "Concord Drone",
                              "Faction Drone", "Capture Point", "Control Point", "Temporary Cloud",
                              "Customs Official", "Protective Sentry Gun", "FW Infrastructure Hub"}) &&
                   !holds_any(g, {"Navy Roaming", "Capsuleer Outreach", "Container", "Cache", "Belongings",
                                  "Agents In Space"});
        case 22: return g.name == kMobileWarpDisruptor;
        case 25: return !holds_any(g, {"Non-Interactable", "Decorative", "Terran Artifacts"});
        default: return false;
    }
}

bool is_threat_group(const GroupRecord& g) {
    switch (g.category_id) {
        // Matched as a word, so this takes in both "Cynosural Fields" and "Covert Cynosural
        // Field", which the travel rule lists by full name.
        case 2: return holds_any(g, {"Cynosural"});
        case 6:
        case 18:
        case 22:
        case 87: return true;
        case 8: return is_charge_group(g);
        default: return false;
    }
}

bool is_travel_group(const GroupRecord& g) {
    switch (g.category_id) {
        case 2:
            return named(g, {"Sun", "Beacon", "Stargate", "Wormhole", "Warp Gate", "Flashpoint", "Disrupted Gate",
                             "Filament Trace", "Cynosural Fields", "Covert Cynosural Field",
                             "Interstellar Shipcaster"});
        case 3: return g.name == "Station";
        case 6: return true;
        case 22: return g.name == kMobileWarpDisruptor;
        case 23: return named(g, {"Control Tower", "Jump Portal Array"});
        case 65:
            return named(g, {"Citadel", "Refinery", "\u2666 Stronghold", "Upwell Jump Bridge", "Upwell Cyno Beacon",
                             "Upwell Cyno Jammer", "Engineering Complex", "\u2666 Engineering Complex",
                             "Pirate Forward Operating Base"});
        default: return false;
    }
}

bool is_loot_group(const GroupRecord& g) {
    // The brackets matter: without them the word test would apply to category 11 alone, and all of
    // category 2 would count as loot.
    return (g.category_id == 2 || g.category_id == 11) &&
           holds_any(g, {"Wreck", "Container", "Cache", "Belongings", "Shipping Crates", "Biomass"});
}

// The rules overlap, for example on "Beacon" in category 2, which both PvE and Travel accept. Such
// a group still enters the Space preset once, since it is tested once here.
bool is_space_group(const GroupRecord& g) {
    return is_pve_group(g) || is_threat_group(g) || is_travel_group(g) || is_loot_group(g);
}

std::vector<OverviewPreset> own_overview_presets(std::span<const GroupRecord> groups) {
    // Each row pairs a name with its rule by position alone; swapping two rules would compile and
    // fill the wrong presets.
    return {
        {std::string(kOverviewPresetNames[0]), preset_group_ids(groups, is_pve_group), kCombatFiltered,
         kCombatAlwaysShown},
        {std::string(kOverviewPresetNames[1]), preset_group_ids(groups, is_threat_group), kCombatFiltered,
         kCombatAlwaysShown},
        {std::string(kOverviewPresetNames[2]), preset_group_ids(groups, is_travel_group), {}, {}},
        {std::string(kOverviewPresetNames[3]), preset_group_ids(groups, is_loot_group), {37}, {}},
        {std::string(kOverviewPresetNames[4]), preset_group_ids(groups, is_space_group), {}, {}},
    };
}

std::span<const OwnOverviewTab> own_overview_tabs() {
    // Static because the returned span only points at the array, which must outlive the call.
    static const std::array<OwnOverviewTab, 4> tabs = {{
        {"PvE", "4c8dff", kOverviewPresetNames[0],
         {"ICON", "DISTANCE", "NAME", "TYPE", "VELOCITY", "RADIALVELOCITY", "ANGULARVELOCITY"}},
        {"Threat", "f26d6d", kOverviewPresetNames[1],
         {"ICON", "TAG", "DISTANCE", "NAME", "TYPE", "CORPORATION", "ALLIANCE", "VELOCITY"}},
        {"Travel", "00a888", kOverviewPresetNames[2], {"ICON", "DISTANCE", "NAME", "TYPE"}},
        {"Loot", "f2b33d", kOverviewPresetNames[3], {"ICON", "DISTANCE", "NAME", "TYPE"}},
    }};
    return tabs;
}

std::span<const std::string_view> overview_column_order() {
    // Includes each column the tabs above show, as well as some that none of them shows. A column
    // new to a tab belongs here too.
    static constexpr std::array<std::string_view, 14> order = {
        "ICON",     "TAG",           "DISTANCE",        "NAME",    "TYPE",    "CORPORATION", "ALLIANCE",
        "VELOCITY", "RADIALVELOCITY", "ANGULARVELOCITY", "TRANSVERSALVELOCITY", "FACTION", "MILITIA", "SIZE"};
    return order;
}

std::span<const StateColour> own_state_colours() {
    // Rows group states that share a colour. The states are the same eighteen as kBackgroundStates
    // in overview_settings.cpp, so the two lists should change together.
    static constexpr std::array<StateColour, 18> colours = {{
        {11, "#6a5cc4"},
        {12, "#2f62c8"}, {14, "#2f62c8"}, {15, "#2f62c8"},
        {16, "#4c8dff"}, {45, "#4c8dff"}, {49, "#4c8dff"},
        {13, "#c23b3b"}, {44, "#c23b3b"}, {19, "#c23b3b"}, {51, "#c23b3b"},
        {18, "#c2541c"}, {52, "#c2541c"}, {9, "#c2541c"},  {53, "#c2541c"},
        {50, "#d28e05"},
        {10, "#5b6470"}, {21, "#5b6470"},
    }};
    return colours;
}

// Example: "#6a5cc4" splits into 106, 92 and 196, which become 0.416, 0.361 and 0.769, followed by
// 1.0.
SettingsValue state_colour_value(std::string_view colour) {
    std::u32string chars = utf8_code_points(colour);
    // With no character other than "#", the search gives npos; capping it at the length keeps the
    // index sums below from wrapping round.
    const size_t first = std::min(chars.find_first_not_of(U'#'), chars.size());
    std::vector<SettingsValue> rgba;
    for (size_t i = 0; i < 3; ++i) {
        const size_t at = first + 2 * i;
        const int hi = at < chars.size() ? hex_digit(chars[at]) : -1;
        const int lo = at + 1 < chars.size() ? hex_digit(chars[at + 1]) : -1;
        // One bad or absent digit zeroes its whole pair and leaves the others alone: "12g456"
        // gives 18, 0 and 86. Characters after the third pair are ignored.
        const int byte = hi < 0 || lo < 0 ? 0 : hi * 16 + lo;
        rgba.push_back(SettingsValue::of_float(std::round(byte / 255.0 * 1000) / 1000));
    }
    rgba.push_back(SettingsValue::of_float(1.0));
    return SettingsValue::tuple(std::move(rgba));
}

// Runs through the text once, remembering only whether it is inside a tag. A tag that is never
// closed swallows the rest of the text.
std::string strip_markup(std::string_view text) {
    std::string out;
    bool in_tag = false;
    for (char c : text) {
        if (in_tag) {
            in_tag = c != '>';
        } else if (c == '<') {
            in_tag = true;
        } else if (c != '>') {
            out.push_back(c);
        }
    }
    // Trimming comes last so that spaces which stood between a tag and the label go too.
    return std::string(trim_white_space(out));
}

}  // namespace vantrel::domain::game_settings
