// The user's own folders as Linux names them, in place of the Windows profile
// paths. Used by the configuration (home folder), the seal key's place and the update folders.
#pragma once
#include <filesystem>

namespace vantrel::platform {

// $HOME, else the user's entry in the password database; empty when neither says.
std::filesystem::path user_home_folder();

// $XDG_CACHE_HOME when it is an absolute path, else ~/.cache: where downloads
// that can be fetched again are kept (the update folders).
std::filesystem::path user_cache_folder();

}  // namespace vantrel::platform
