// Folders for the user's databases, keys and backups, made readable by the user
// alone whatever the umask. Called by the database opener, the key and the
// backups.
#pragma once
#include "base/result.hpp"

#include <filesystem>

namespace vantrel::core {

// Makes the folder and every missing parent with mode 0700; folders already
// there are left as they are. An error is the system's.
Status make_private_folders(const std::filesystem::path& dir);

}  // namespace vantrel::core
