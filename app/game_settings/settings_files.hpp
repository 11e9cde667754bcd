// Where the game client keeps its settings files on this machine: the profile
// folders ("settings_…" in each "…_tranquility" installation under
// LOCALAPPDATA/CCP/EVE, the player pointing LOCALAPPDATA at the Wine prefix's
// AppData/Local), the id a settings file's name carries, which file holds a
// character's settings, the file times (Windows ticks), the profile folder in
// use and which pilots belong to one of its account files. Only listings,
// names and file times are read, afresh on every call. The Local watch, the
// Local check, the scan watch and the game-settings pages call these and read
// the files themselves.
#pragma once
#include "core/storage/characters_file.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

namespace fs = std::filesystem;

inline constexpr std::string_view kCharSettingsPrefix = "core_char_";
inline constexpr std::string_view kUserSettingsPrefix = "core_user_";

// The folder's entries in listing order; empty when it can't be listed.
std::vector<fs::path> folder_entries(const fs::path& folder);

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

// prefix + id + ".dat": "core_char_90000001.dat".
std::string settings_file_name(std::string_view prefix, int64_t id);

// The character's "core_char_{id}.dat" in the profile folders: the one written
// last, the later folder winning ties (and a file whose time can't be read
// losing to one whose time can). None when no folder holds it.
std::optional<fs::path> char_settings_path(int64_t character_id);

// The file's last write as a Windows file time (100 ns ticks since 1601, from
// its modification time); none when that can't be read.
std::optional<uint64_t> settings_file_time(const fs::path& path);

// The profile folder whose account files ("core_user_{id}.dat") were written
// last, the later folder in order winning ties and when none has one; none
// without profile folders.
std::optional<fs::path> settings_folder_in_use();

// Characters whose file was written within a minute of an account file.
inline constexpr uint64_t kSameLoginSeconds = 61;

// The names of the program's characters whose "core_char_{id}.dat" in the
// folder was written less than 61 whole seconds before or after the account
// file's time, in the folder's listing order.
std::vector<std::string> account_file_pilots(const fs::path& folder, uint64_t account_file_time,
                                             std::span<const core::Character> characters);

}  // namespace vantrel::app
