// Files and folders only their owner may reach, whatever the process's umask:
// every folder the program makes is 0700 and every file it creates 0600, as the
// user's own profile folder keeps them on Windows. Used by core's file services,
// the sealed log, the lock files and the seal key.
#pragma once
#include "base/result.hpp"

#include <filesystem>

namespace vantrel::platform {

inline constexpr unsigned kPrivateFolderMode = 0700;
inline constexpr unsigned kPrivateFileMode = 0600;

// Creates the folder and every missing folder above it, each 0700; folders that
// exist already keep their mode. Fails with the system's text and errno
// (ENOTDIR when a file stands where a folder should be).
Status create_private_folders(const std::filesystem::path& dir);

// open(2) with O_CREAT and O_CLOEXEC added; the file is then made 0600 (a file
// owned by another user keeps its mode). The descriptor, or -1 with errno set.
int open_private_file(const std::filesystem::path& path, int flags);

}  // namespace vantrel::platform
