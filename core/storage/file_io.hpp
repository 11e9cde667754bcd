// The file services every stored file goes through: whole-file reads, the synced
// write, the rename that waits out a briefly held target, the atomic replace
// that sealed files, the database key and backups use, and errno errors.
// Sits below sealing and the configuration, which both build on it.
#pragma once
#include "base/result.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace vantrel::core {

namespace fs = std::filesystem;

// An Error from an errno value, with the system's text.
Error errno_error(int err);
Error errno_error(int err, std::string_view what);

// The path with the suffix appended to its whole file name ("vantrel.db" + "-wal").
fs::path with_suffix(const fs::path& path, std::string_view suffix);

// Renames over the target, retrying while access is denied (50, 100, ... 350 ms apart).
Status rename_with_retry(const fs::path& from, const fs::path& to);
// Tests: replaces the pause between rename attempts (an empty one restores sleeping).
void set_rename_pause_for_tests(std::function<void(std::chrono::milliseconds)> pause);

// Creates (0600, whatever the umask) or empties the file, writes, flushes, closes.
Status write_file_synced(const fs::path& path, std::string_view bytes);
// The file's bytes as stored; a failure carries the system's text and errno.
Result<std::string> read_whole_file(const fs::path& path);

// Writes beside the target under atomic_temp_path, flushes, renames over the
// target and flushes the folder; on failure the temporary file is removed.
// Temporary files of the target left by processes that no longer run go first.
Status write_file_atomic(const fs::path& path, std::string_view bytes);
// "{target}.{pid}.ThreadId{n}.tmp", n numbering the process's threads from 1.
fs::path atomic_temp_path(const fs::path& target);

}  // namespace vantrel::core
