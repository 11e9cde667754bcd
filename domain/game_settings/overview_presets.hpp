// The program's own overview setup for the game client: its five presets
// (PvE, Threat, Travel, Loot and Space, each with the static-data groups its
// rule accepts and the states it hides or always shows), the four tabs that
// show the first four, the row colours of eighteen standing and flag states,
// and the text helpers of tab labels and colours. Pure rules over group
// records: the overview settings built from them, the overview install and the
// overview page read these.
#pragma once
#include "domain/game_settings/settings_value.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::domain::game_settings {

inline constexpr std::array<std::string_view, 5> kOverviewPresetNames = {
    "\u2665 PvE (Vantrel)", "\u2665 Threat (Vantrel)", "\u2665 Travel (Vantrel)", "\u2665 Loot (Vantrel)",
    "\u2665 Space (Vantrel)"};
inline constexpr std::string_view kPvePresetName = kOverviewPresetNames[0];
inline constexpr std::string_view kSpacePresetName = kOverviewPresetNames[4];

// One static-data item group.
struct GroupRecord {
    std::string name;
    int64_t group_id = 0;
    int64_t category_id = 0;
};

// The group rules: category ids and exact, case-sensitive names or words.
bool is_pve_group(const GroupRecord& group);
bool is_threat_group(const GroupRecord& group);
bool is_travel_group(const GroupRecord& group);
bool is_loot_group(const GroupRecord& group);
// Any group one of the four rules above accepts.
bool is_space_group(const GroupRecord& group);

struct OverviewPreset {
    std::string name;
    std::vector<int64_t> groups;                // ascending, no repeats
    std::vector<int64_t> filtered_states;       // the game's state numbers the preset hides
    std::vector<int64_t> always_shown_states;   // and those it always shows
};

// The five presets in the order of kOverviewPresetNames.
std::vector<OverviewPreset> own_overview_presets(std::span<const GroupRecord> groups);

// One overview tab the setup writes: under its number, the label (drawn in
// its colour), its preset and the columns it shows.
struct OwnOverviewTab {
    std::string_view label;
    std::string_view colour;   // six hex digits
    std::string_view preset;
    std::vector<std::string_view> columns;
};
std::span<const OwnOverviewTab> own_overview_tabs();
// The order every tab keeps its columns in, shown or not.
std::span<const std::string_view> overview_column_order();

// A state and the background colour the setup gives it ("#6a5cc4").
struct StateColour {
    int64_t state = 0;
    std::string_view colour;
};
// The eighteen, in the order they are written.
std::span<const StateColour> own_state_colours();

// "#rrggbb" (any number of leading "#") as the game's colour value: a Tuple of
// four Floats, r, g and b over 255 rounded to three decimals and 1.0. A pair
// that isn't hexadecimal reads as 0.
SettingsValue state_colour_value(std::string_view colour);

// The text with every "<...>" and every stray ">" taken out, trimmed.
std::string strip_markup(std::string_view text);

}  // namespace vantrel::domain::game_settings
