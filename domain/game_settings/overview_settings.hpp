// The program's overview setup as settings of an account file's decoded
// `overview` section: the nine stamped settings that install it over what the
// player has (keeping the player's own presets, colours and D-scan tab), the
// tabs and a preset's groups read back out of a section the game may have
// changed, the check of whether the setup is in place and which groups CCP
// added since, and the updates that add them. Works on values only; the
// overview install writes the updates, the overview page reads the checks.
#pragma once
#include "domain/game_settings/overview_presets.hpp"
#include "domain/game_settings/settings_value.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantrel::domain::game_settings {

// A setting directly under `overview` and its new value, (Int stamp, value).
struct OverviewUpdate {
    std::string key;
    SettingsValue value;
};

// The install's nine updates, in the order they are written: the presets
// (saved, and the unsaved copy without the program's five), the four tabs
// (a player's tab whose preset names "scan" kept as tab 4), the PvE preset
// active, the state colours, the flag and background orders, the blinking
// states and the background states. `stamp` is the time the game stores
// beside each (a Windows file time).
std::vector<OverviewUpdate> build_overview_settings(const SettingsValue& section, std::span<const GroupRecord> groups,
                                                    int64_t stamp);

struct OverviewTab {
    std::string label;   // markup removed
    std::string preset;  // empty when missing
    std::optional<std::string> bracket;
    bool operator==(const OverviewTab&) const = default;
};

// The tabs of `tabsettings_new` in tab-number order (a key that isn't a
// number sorts as 99); empty when there is none.
std::vector<OverviewTab> read_overview_tabs(const SettingsValue& section);

// The groups a preset holds: from the unsaved copy of the presets when that
// holds the preset, else from the saved presets; none when neither holds it
// or the preset found has no `groups`.
std::optional<std::set<int64_t>> overview_presets_from_settings(const SettingsValue& section, std::string_view name);

// Preset name -> groups not to offer again (the player removed them).
using PresetSkipMap = std::unordered_map<std::string, std::set<int64_t>>;

struct PresetCheck {
    // Per program preset present in the section, the groups it lacks
    // (ascending); only presets that lack some, in preset order.
    std::vector<std::pair<std::string, std::vector<int64_t>>> missing;
    // The first tab shows the program's PvE preset.
    bool installed = false;
};

PresetCheck check_overview_presets(const SettingsValue& section, std::span<const GroupRecord> groups,
                                   const PresetSkipMap& skip);

// The ids the check found missing, summed over the presets.
size_t missing_group_count(const PresetCheck& check);

// The updates (none, one or two: the saved presets and the unsaved copy) that
// add the missing groups; none unless the setup is installed.
std::vector<OverviewUpdate> add_groups_to_presets(const SettingsValue& section, const PresetCheck& check,
                                                  int64_t stamp);

// The section with each update's value put under its key: the first entry of
// that text key replaced in place, a missing key appended. Not a Dict: a Dict
// of the updates alone.
SettingsValue section_with_updates(const SettingsValue& section, std::span<const OverviewUpdate> updates);

}  // namespace vantrel::domain::game_settings
