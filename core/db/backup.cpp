#include "core/db/backup.hpp"

#include "core/storage/config.hpp"
#include "core/storage/file_io.hpp"
#include "core/db/db.hpp"
#include "core/db/db_pool.hpp"
#include "core/db/dbcrypt.hpp"
#include "core/db/fault_point.hpp"
#include "platform/private_files.hpp"
#include "core/storage/seal.hpp"
#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "platform/folder_sync.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <ctime>
#include <system_error>
#include <vector>

namespace vantrel::core {
namespace {

constexpr std::string_view kStagedName = "vantrel.db.restore";
constexpr std::string_view kPreviousTag = ".before-restore-";
constexpr std::string_view kCompanions[] = {"-wal", "-shm"};

void remove_quietly(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

bool exists_quietly(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

size_t char_count(std::string_view utf8) {
    size_t n = 0;
    for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
    return n;
}

bool password_acceptable(std::string_view password) {
    return char_count(password) >= kMinPasswordChars && password.find('\0') == std::string_view::npos;
}

const char* env_text(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

// One value line of user-dirs.dirs: XDG_DOCUMENTS_DIR="$HOME/Documents", in the
// shell quoting xdg-user-dirs writes (backslash escapes inside double quotes).
std::optional<fs::path> documents_from_user_dirs(std::string_view text, const fs::path& home) {
    std::optional<fs::path> found;
    for_each_line(text, [&](std::string_view line) {
        line = trim_white_space(line);
        constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
        if (!line.starts_with(kKey)) return;
        std::string_view raw = line.substr(kKey.size());
        if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"') return;
        raw = raw.substr(1, raw.size() - 2);
        std::string value;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
            value.push_back(raw[i]);
        }
        if (value.starts_with("$HOME")) {
            std::string rest = value.substr(5);
            if (!rest.empty() && rest.front() != '/') return;
            found = home / fs::path(rest).relative_path();
        } else if (value.starts_with("/")) {
            found = fs::path(value);
        }
    });
    return found;
}

// The previous data's path an earlier run of the restore wrote down, when that
// file is there; a record naming anything else is not one of ours.
std::optional<fs::path> recorded_previous(const fs::path& record, const fs::path& data_dir) {
    auto text = read_whole_file(record);
    if (!text) return std::nullopt;
    const std::string_view name = ascii_trim(*text);
    if (!name.starts_with(std::string(kUserDbName) + std::string(kPreviousTag)) ||
        name.find('/') != std::string_view::npos)
        return std::nullopt;
    const fs::path previous = data_dir / name;
    if (!exists_quietly(previous)) return std::nullopt;
    return previous;
}

}  // namespace

std::string password_too_short_text() {
    return fmt::format("Pick a password of at least {} characters.", kMinPasswordChars);
}
std::string backup_exists_text(const fs::path& file) { return file.string() + " already exists."; }
std::string backup_damaged_text(std::string_view problem) {
    return fmt::format("That backup is damaged ({}).", problem);
}
std::string backup_saved_text(std::string_view file_name, const fs::path& folder) {
    return fmt::format("Saved {} in {}.", file_name, folder.string());
}
std::string restore_staged_text(std::string_view file_name) {
    return fmt::format(
        "{} is ready. Close Vantrel and open it again to finish. The data you have now is kept beside it.", file_name);
}
std::string restore_failed_text(std::string_view message) {
    return fmt::format("The backup couldn't be restored, so your data is as it was.\n\n{}", message);
}
std::string restore_failed_log_text(std::string_view message) { return fmt::format("restore: {}", message); }
std::string restore_done_log_text(std::string_view previous) {
    return fmt::format("backup restored; the data before it is {}", previous);
}

Result<fs::path> documents_dir() {
    const char* home = env_text("HOME");
    if (!home) return fail(std::string(kNoDocumentsText));
    const fs::path home_dir(home);
    const char* config_home = env_text("XDG_CONFIG_HOME");
    const fs::path dirs_file =
        (config_home && fs::path(config_home).is_absolute() ? fs::path(config_home) : home_dir / ".config") /
        "user-dirs.dirs";
    if (auto text = read_whole_file(dirs_file)) {
        if (auto found = documents_from_user_dirs(*text, home_dir)) return *found;
    }
    return home_dir / "Documents";
}

Result<fs::path> backups_dir() {
    if (std::getenv("VANTREL_HOME")) return config()->home_dir / "Backups";
    return TRY(documents_dir()) / "Vantrel" / "Backups";
}

std::string backup_file_name(int64_t unix_seconds) {
    std::time_t t = static_cast<std::time_t>(unix_seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return fmt::format("Vantrel {:04}-{:02}-{:02} {:02}{:02}{:02}.db", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                       tm.tm_hour, tm.tm_min, tm.tm_sec);
}

Status save_backup(const fs::path& db_file, const fs::path& backup_file, std::string_view password) {
    if (!password_acceptable(password)) return fail(password_too_short_text());
    if (!can_encrypt()) return fail(std::string(kCantEncryptBackupText));
    if (exists_quietly(backup_file)) return fail(backup_exists_text(backup_file));
    if (backup_file.has_parent_path()) TRY_VOID(platform::create_private_folders(backup_file.parent_path()));
    const fs::path part = with_suffix(backup_file, ".part");
    remove_quietly(part);
    {
        auto db = TRY(open_db(db_file));
        TRY_VOID(export_copy(db, part, password));
    }
    return rename_with_retry(part, backup_file);
}

Status export_copy(DbConn& db, const fs::path& dest, std::string_view key) {
    const int64_t version = TRY(user_version(db));
    return export_database(db, dest, key, version, "copy");
}

Status verify_backup(DbConn& db) {
    auto check = db.query_text("PRAGMA quick_check(1)");
    if (!check) return fail(std::string(kNotABackupText));
    if (check->value_or("") != "ok") return fail(backup_damaged_text(check->value_or("")));
    if (!db.query_int("SELECT COUNT(*) FROM settings")) return fail(std::string(kNotABackupText));
    const int64_t version = TRY(user_version(db));
    if (version > kSchemaVersion) return fail(std::string(kNewerBackupText));
    return ok();
}

Result<std::string> restore_key(const fs::path& data_dir) {
    if (!can_encrypt()) return std::string{};
    return raw_key_value(TRY(database_key(data_dir)));
}

Status stage_restore(const fs::path& backup_file, const fs::path& data_dir, std::string_view password) {
    std::error_code ec;
    if (!fs::is_regular_file(backup_file, ec)) return fail(std::string(kBackupGoneText));
    // Opened with the create flag only because ATTACH inherits it for the copy it writes.
    auto db = TRY(DbConn::open(backup_file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
    // Copies from before backups had passwords are plain and open with any password.
    if (!is_plain_sqlite(db)) {
        TRY_VOID(db.set_key(password));
        if (!db.query_int("SELECT COUNT(*) FROM sqlite_master")) return fail(std::string(kWrongPasswordText));
    }
    TRY_VOID(verify_backup(db));
    const fs::path staged = data_dir / kStagedName;
    const fs::path part = with_suffix(staged, ".part");
    remove_quietly(part);
    const std::string key = TRY(restore_key(data_dir));
    TRY_VOID(export_copy(db, part, key));
    db.close();
    return rename_with_retry(part, staged);
}

RestoreOutcome apply_pending_restore(const fs::path& data_dir) {
    using Kind = RestoreOutcome::Kind;
    const fs::path staged = data_dir / kStagedName;
    const fs::path record = with_suffix(staged, ".previous");
    if (!exists_quietly(staged)) {
        remove_quietly(record);   // a restore that ended between its last two removals
        return {Kind::NothingPending, {}};
    }
    const fs::path db_file = data_dir / kUserDbName;
    const fs::path ready = with_suffix(staged, ".ready");
    close_pooled_connections(db_file);

    auto finished = [&](const fs::path& previous) -> RestoreOutcome {
        // The staged copy goes first: a record without it is only left over,
        // while a staged copy without its record would be applied once more.
        remove_quietly(staged);
        remove_quietly(record);
        return {Kind::Restored, previous.string()};
    };
    // Where an earlier run of this restore moved the data it replaced.
    const std::optional<fs::path> recorded = recorded_previous(record, data_dir);
    if (recorded && !exists_quietly(ready) && exists_quietly(db_file)) {
        // That run put the copy in place and ended before it could say so.
        return finished(*recorded);
    }
    remove_quietly(ready);

    auto failed = [&](const Error& e) -> RestoreOutcome {
        remove_quietly(ready);
        remove_quietly(record);
        (void)rename_with_retry(staged, with_suffix(staged, ".failed"));
        return {Kind::Failed, e.text};
    };

    // The staged copy is checked again and exported anew, so a ready file is
    // always whole: an interruption before the swap leaves only work to redo.
    Status copied = [&]() -> Status {
        TRY_VOID(fault_point("restore:open"));
        auto db = TRY(open_connection(staged));
        TRY_VOID(fault_point("restore:verify"));
        TRY_VOID(verify_backup(db));
        TRY_VOID(fault_point("restore:key"));
        const std::string key = TRY(restore_key(data_dir));
        TRY_VOID(fault_point("restore:export"));
        return export_copy(db, ready, key);
    }();
    if (!copied) return failed(copied.error());

    // With nothing in place, the data the copy replaces is already where the
    // earlier run's record says.
    const bool moved_before = recorded && !exists_quietly(db_file);
    const fs::path previous =
        moved_before ? *recorded : free_name(with_suffix(db_file, std::string(kPreviousTag) + unix_time_text()));
    std::vector<std::string_view> moved_companions;
    if (!moved_before && exists_quietly(db_file)) {
        Status aside = [&]() -> Status {
            TRY_VOID(fault_point("restore:record"));
            TRY_VOID(write_file_atomic(record, previous.filename().string()));
            TRY_VOID(fault_point("restore:move-aside"));
            TRY_VOID(rename_with_retry(db_file, previous));
            return fault_point("restore:move-companions");
        }();
        if (!aside && !exists_quietly(previous)) return failed(aside.error());
        if (!aside) {
            (void)rename_with_retry(previous, db_file);
            return failed(aside.error());
        }
    }
    // Companions left behind by a run that ended between the database and them
    // belong to the previous data, never to the copy.
    for (std::string_view c : kCompanions) {
        const fs::path from = with_suffix(db_file, c);
        const fs::path to = with_suffix(previous, c);
        if (exists_quietly(from) && !exists_quietly(to) && rename_with_retry(from, to)) moved_companions.push_back(c);
    }
    Status put = [&]() -> Status {
        TRY_VOID(fault_point("restore:put-in-place"));
        return rename_with_retry(ready, db_file);
    }();
    if (!put) {
        if (exists_quietly(previous)) (void)rename_with_retry(previous, db_file);
        for (std::string_view c : moved_companions) {
            (void)rename_with_retry(with_suffix(previous, c), with_suffix(db_file, c));
        }
        return failed(put.error());
    }
    // The renames reach the disk before the staged copy goes, so a power cut
    // can't leave the old data in place with nothing left to apply.
    platform::sync_folder(data_dir);
    // Tests end the process here: the copy is in place and still staged.
    (void)fault_point("restore:finish");
    return finished(previous);
}

std::optional<std::string> check_database_readable(const fs::path& db_file) {
    std::error_code ec;
    auto size = fs::file_size(db_file, ec);
    if (ec || size == 0) return std::nullopt;
    auto reason = [](const Error& e) -> std::optional<std::string> {
        if (!e.is_sqlite(SQLITE_CORRUPT) && !e.is_sqlite(SQLITE_NOTADB) && !e.is_sqlite(SQLITE_AUTH))
            return std::nullopt;
        return e.text.empty() ? std::string(sqlite3_errstr(e.code)) : e.text;
    };
    auto db = open_connection(db_file);
    if (!db) return reason(db.error());
    db->busy_timeout(5'000);
    auto count = db->query_int("SELECT COUNT(*) FROM sqlite_master");
    if (!count) return reason(count.error());
    return std::nullopt;
}

Result<fs::path> set_aside_unreadable(const fs::path& db_file) {
    close_pooled_connections(db_file);
    const fs::path aside = free_name(with_suffix(db_file, ".unreadable-" + unix_time_text()));
    TRY_VOID(rename_with_retry(db_file, aside));
    for (std::string_view c : kCompanions) {
        if (exists_quietly(with_suffix(db_file, c))) {
            (void)rename_with_retry(with_suffix(db_file, c), with_suffix(aside, c));
        }
    }
    return aside;
}

}  // namespace vantrel::core
