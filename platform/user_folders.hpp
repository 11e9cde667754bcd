// The user's own folders as Linux names them, in place of the Windows profile
// paths. Used by the configuration (home folder) and the seal key's place.
#pragma once
#include <filesystem>

namespace vantrel::platform {

// $HOME, else the user's entry in the password database; empty when neither says.
std::filesystem::path user_home_folder();

}  // namespace vantrel::platform
