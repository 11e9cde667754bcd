// The user's own folders as Linux names them, in place of the Windows profile
// paths. Used by the configuration (home folder), the seal key's place, the
// update folders, and the game's own files (its settings, its launcher).
#pragma once
#include <filesystem>
#include <optional>

namespace vantrel::platform {

// $HOME, else the user's entry in the password database; empty when neither says.
std::filesystem::path user_home_folder();

// $XDG_CACHE_HOME when it is an absolute path, else ~/.cache: where downloads
// that can be fetched again are kept (the update folders).
std::filesystem::path user_cache_folder();

// What stands in for Windows' local application-data folder: LOCALAPPDATA when
// it is set, else $XDG_DATA_HOME, else ~/.local/share (an empty variable counts
// as unset). Where the data folder and the game's launcher are looked for.
std::filesystem::path local_app_data_folder();

// The game's local application-data folder: LOCALAPPDATA, which the player
// points at the Wine prefix's AppData/Local. None while it is unset or empty:
// the game's files are never looked for anywhere else, least of all in the
// working folder.
std::optional<std::filesystem::path> game_local_app_data_dir();

}  // namespace vantrel::platform
