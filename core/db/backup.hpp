// Password backups of the user database, putting one back in two halves (staged
// by the backup page, applied at the next desktop start before anything opens
// the database), and setting aside databases that can't be read.
#pragma once
#include "base/result.hpp"
#include "core/db/sqlite.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::core {

namespace fs = std::filesystem;

inline constexpr size_t kMinPasswordChars = 10;

inline constexpr std::string_view kCantEncryptBackupText = "This build can't encrypt, so it doesn't save a backup.";
inline constexpr std::string_view kBackupGoneText = "That backup isn't there any more.";
inline constexpr std::string_view kWrongPasswordText = "Wrong password, or that file isn't an Vantrel backup.";
inline constexpr std::string_view kNotABackupText = "That file isn't an Vantrel backup.";
inline constexpr std::string_view kNewerBackupText =
    "That backup comes from a newer Vantrel. Update this one first, then restore.";
inline constexpr std::string_view kNoDocumentsText = "The system doesn't say where your Documents folder is.";

std::string password_too_short_text();                  // "Pick a password of at least 10 characters."
std::string backup_exists_text(const fs::path& file);   // "{path} already exists."
std::string backup_damaged_text(std::string_view problem);
std::string backup_saved_text(std::string_view file_name, const fs::path& folder);
std::string restore_staged_text(std::string_view file_name);
// The desktop's warning when applying failed, and its two log lines.
std::string restore_failed_text(std::string_view message);
std::string restore_failed_log_text(std::string_view message);
std::string restore_done_log_text(std::string_view previous);

// The Documents folder: XDG_DOCUMENTS_DIR of user-dirs.dirs, else ~/Documents.
Result<fs::path> documents_dir();
// Backups in the home folder when VANTREL_HOME is set, else Documents/Vantrel/Backups.
Result<fs::path> backups_dir();
// "Vantrel 2025-03-07 130509.db" for a save at that UTC moment.
std::string backup_file_name(int64_t unix_seconds);

// Saves a copy of the user database keyed with the password.
Status save_backup(const fs::path& db_file, const fs::path& backup_file, std::string_view password);

// Copies the open database to dest keyed with key (a password, a raw key, or
// "" for a plain copy), keeping its user_version.
Status export_copy(DbConn& db, const fs::path& dest, std::string_view key);

// Checks an open, keyed copy: healthy, has settings, not from a newer schema.
Status verify_backup(DbConn& db);

// What restore copies are keyed with: the folder's raw key, or "" without encryption.
Result<std::string> restore_key(const fs::path& data_dir);

// Checks the backup and its password and leaves vantrel.db.restore in the data folder.
Status stage_restore(const fs::path& backup_file, const fs::path& data_dir, std::string_view password);

struct RestoreOutcome {
    enum class Kind { NothingPending, Restored, Failed };
    Kind kind = Kind::NothingPending;
    std::string text;   // Restored: the previous database's path; Failed: the message
};

// Puts a staged copy in place, keeping the previous database beside it.
RestoreOutcome apply_pending_restore(const fs::path& data_dir);

// The reason a database can't be read (damaged, not a database, key missing);
// nothing when it reads, is missing or empty, or is merely busy.
std::optional<std::string> check_database_readable(const fs::path& db_file);

// Renames the database and its companions to "{name}.unreadable-{seconds}".
Result<fs::path> set_aside_unreadable(const fs::path& db_file);

}  // namespace vantrel::core
