// Files and folders only their owner may reach, whatever the process's umask:
// every folder the program makes is 0700 and every file it creates 0600, as the
// user's own profile folder keeps them on Windows. Used by core's file services,
// the sealed log, the lock files, the seal key and the update folders.
#pragma once
#include "base/result.hpp"

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace vantrel::platform {

inline constexpr unsigned kPrivateFolderMode = 0700;
inline constexpr unsigned kPrivateFileMode = 0600;

// Creates the folder and every missing folder above it, each 0700; folders that
// exist already keep their mode. Fails with the system's text and errno
// (ENOTDIR when a file stands where a folder should be).
Status create_private_folders(const std::filesystem::path& dir);

// create_private_folders, then a check that the folder itself is a real folder
// of this user's: a link in its place fails with ELOOP, one owned by another
// user with EPERM (each with the system's text). For folders in places others
// may have planted something, such as the cache folder of a shared home.
Status create_own_private_folder(const std::filesystem::path& dir);

// Deletes the entries of the folder whose extension (after the name's last
// dot, a leading dot not counting) is `extension` byte for byte, and gives how
// many went. Only a real folder of this user's is touched: the folder is opened
// without following a link and every delete is made relative to what was
// opened, so a folder planted in a shared place (/tmp) can't aim the deletes
// elsewhere. A missing or refused folder deletes nothing.
size_t remove_own_folder_entries(const std::filesystem::path& dir, std::string_view extension);

// open(2) with O_CREAT and O_CLOEXEC added; the file is then made 0600 (a file
// owned by another user keeps its mode). The descriptor, or -1 with errno set.
int open_private_file(const std::filesystem::path& path, int flags);

}  // namespace vantrel::platform
