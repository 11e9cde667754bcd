// Where the program keeps its sealed backups of the game's settings files and
// which backup is the latest: one run folder per change operation under
// backups/eve-settings in the data folder, named by the UTC date and the
// seconds since 1970 (plus "-restore" for the copy a restore takes first),
// holding one sealed copy per file the run changed. The overview install and
// restore and the window layouts call these before they write a game file.
#pragma once
#include "base/result.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace vantrel::app {

namespace fs = std::filesystem;

inline constexpr std::string_view kRestoreRunSuffix = "-restore";
inline constexpr std::string_view kRestoredExtension = ".restored";
// What a restore answers when the backup, or the current file's safety copy, fails.
inline constexpr std::string_view kCantReadBackupText = "Couldn't read the backup.";
inline constexpr std::string_view kCantBackUpCurrentText = "Couldn't back up the current file: nothing restored.";

// {data folder}/backups/eve-settings; made with its parents with a run folder.
fs::path settings_backup_dir();

// A new run folder's path (not created): "2025-12-25-1766620800.5" and the
// suffix (empty for a run that changes files, kRestoreRunSuffix for a
// restore's safety copy). The seconds are written in their shortest exact
// form; a clock before 1970 counts as 0.
fs::path settings_backup_run_dir(std::string_view suffix);

// The backup of the file of that name (core_user_12345.dat) in the run
// folder whose path is greatest, which is the latest run, a restore's
// included; none when no run holds one.
std::optional<fs::path> latest_settings_backup(std::string_view file_name);
std::optional<fs::path> latest_char_backup(int64_t character_id);

// Seals the bytes into "core_char_{id}.dat" of the run folder, which must
// exist; the sealed writer's error as it stands.
Status write_char_backup(const fs::path& run_dir, int64_t character_id, std::string_view bytes);

// Makes the run folder (with its parents) and seals the bytes into it as
// `file_name`: "no backup folder (…)" or "backup failed (…)" with the
// system's text. The bytes are the file as it was before the change.
Status write_settings_backup(const fs::path& run_dir, std::string_view file_name, std::string_view bytes);

// After a restore put a backup back it is renamed to ".restored" in place of
// ".dat", so it no longer counts as a backup of the file.
Status mark_backup_restored(const fs::path& backup);

}  // namespace vantrel::app
