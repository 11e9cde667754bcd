// Two rules of keeping the program's overview presets current in the game's
// settings: which settings profile folder is in use (its account settings were
// written last), and which applied groups a preset in a settings file no longer
// holds. The overview-check job and the game settings panel call them.
#pragma once
#include "app/game_settings/settings_files.hpp"
#include "domain/game_settings/overview_settings.hpp"

#include <boost/json/value.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel::app {

using domain::game_settings::kOverviewPresetNames;

inline constexpr std::string_view kAccountSettingsPrefix = kUserSettingsPrefix;

// The newest last-write time (Windows ticks) of the folder's account files,
// "core_user_{id}.dat" only (a player's "core_user_1.dat.bak" has no say);
// nothing when it can't be listed or holds none whose time can be read.
std::optional<uint64_t> settings_folder_time(const std::filesystem::path& folder);

// Of the candidates in order, the one whose account settings were written last;
// on equal times, or when no folder has any, the later one. Nothing for no candidates.
std::optional<std::filesystem::path> newest_settings_folder(std::vector<std::filesystem::path> candidates);

// Preset name -> the applied groups the preset no longer holds, ascending.
using AppliedPresetMap = domain::game_settings::PresetSkipMap;

// For each preset named in `overview_applied` with an array: its integer
// members less the groups `current_groups(name)` gives for the preset in the
// settings file (empty when the file lacks it).
AppliedPresetMap overview_applied_map_build(std::span<const std::string_view> preset_names,
                                            const boost::json::value& overview_applied,
                                            const std::function<std::set<int64_t>(std::string_view)>& current_groups);

}  // namespace vantrel::app
