// Where the game client keeps its settings files on this machine: the profile
// folders ("settings_…" in each "…_tranquility" installation under
// LOCALAPPDATA/CCP/EVE, the player pointing LOCALAPPDATA at the Wine prefix's
// AppData/Local), the id a settings file's name carries, and which file holds
// a character's settings. Only listings, names and file times are read, afresh
// on every call. The Local watch, the Local check, the scan watch and the
// game-settings pages call these and read the files themselves.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace vantrel::app {

namespace fs = std::filesystem;

inline constexpr std::string_view kCharSettingsPrefix = "core_char_";
inline constexpr std::string_view kUserSettingsPrefix = "core_user_";

// LOCALAPPDATA/CCP/EVE; none while LOCALAPPDATA is unset or empty.
std::optional<fs::path> settings_root();

// The profile folders in listing order, installation by installation, with
// every "settings_Default" moved behind the others (stably). A profile folder
// is a directory named "settings_" and more, whose lower-cased name holds none
// of "backup", "copy", "old" and "before". Empty when nothing can be listed.
std::vector<fs::path> settings_profile_folders();

// The id of a file named prefix + a signed 64-bit decimal + ".dat" (an optional
// sign, then ASCII digits only); none for any other name.
std::optional<int64_t> settings_file_id(const fs::path& path, std::string_view prefix);

// The character's "core_char_{id}.dat" in the profile folders: the one written
// last, the later folder winning ties (and a file whose time can't be read
// losing to one whose time can). None when no folder holds it.
std::optional<fs::path> char_settings_path(int64_t character_id);

}  // namespace vantrel::app
