/*
 * Names, writes, finds and retires the sealed backups of settings files. No index is kept: the run
 * folder's name carries the time, so latest_settings_backup just compares paths, and a backup
 * stops counting once mark_backup_restored changes its file name.
 */
#include "app/game_settings/settings_backups.hpp"

#include "app/game_settings/settings_clock.hpp"
#include "app/game_settings/settings_files.hpp"
#include "core/storage/config.hpp"
#include "core/storage/file_io.hpp"
#include "core/storage/seal.hpp"

#include <fmt/format.h>

#include <charconv>
#include <chrono>
#include <string>
#include <system_error>

namespace vantrel::app {

fs::path settings_backup_dir() { return core::config()->home_dir / "backups" / "eve-settings"; }

fs::path settings_backup_run_dir(std::string_view suffix) {
    using namespace std::chrono;
    // Whole seconds and the rest are converted apart, since a present-day nanosecond count is too
    // large for a double to hold exactly: 1766620800 s and 500000000 ns give 1766620800.5. The
    // date comes from the same seconds, so the two can't disagree.
    auto since = duration_cast<nanoseconds>(settings_clock_now().time_since_epoch());
    if (since.count() < 0) since = nanoseconds::zero();
    const auto whole = duration_cast<seconds>(since);
    const double secs = static_cast<double>(whole.count()) + static_cast<double>((since - whole).count()) / 1e9;
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, secs, std::chars_format::fixed);
    const year_month_day date{floor<days>(sys_seconds(whole))};
    const std::string name = fmt::format("{:04}-{:02}-{:02}-{}{}", static_cast<int>(date.year()),
                                         static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                                         std::string_view(text, written.ptr), suffix);
    return settings_backup_dir() / name;
}

std::optional<fs::path> latest_settings_backup(std::string_view file_name) {
    std::error_code ec;
    fs::directory_iterator it(settings_backup_dir(), ec);
    if (ec) return std::nullopt;
    std::optional<fs::path> latest;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        // An error partway ends the search with the latest backup found so far.
        if (ec) break;
        fs::path candidate = it->path() / file_name;
        std::error_code type_ec;
        if (!fs::is_regular_file(candidate, type_ec)) continue;
        // Text order is time order while the seconds have equally many digits:
        // "1766620800-restore" sorts before "1766620800.5", as '-' comes before '.'.
        if (!latest || candidate.compare(*latest) >= 0) latest = std::move(candidate);
    }
    return latest;
}

std::optional<fs::path> latest_char_backup(int64_t character_id) {
    return latest_settings_backup(settings_file_name(kCharSettingsPrefix, character_id));
}

Status write_char_backup(const fs::path& run_dir, int64_t character_id, std::string_view bytes) {
    return core::write_sealed_file(run_dir / settings_file_name(kCharSettingsPrefix, character_id), bytes);
}

Status write_settings_backup(const fs::path& run_dir, std::string_view file_name, std::string_view bytes) {
    std::error_code ec;
    fs::create_directories(run_dir, ec);
    if (ec) return fail(fmt::format("no backup folder ({})", ec.message()));
    if (Status sealed = core::write_sealed_file(run_dir / file_name, bytes); !sealed)
        return fail(fmt::format("backup failed ({})", sealed.error().text));
    return ok();
}

Status mark_backup_restored(const fs::path& backup) {
    fs::path used = backup;
    // The search asks for the exact file name, so the new extension takes the backup out of it
    // without deleting it.
    used.replace_extension(kRestoredExtension);
    return core::rename_with_retry(backup, used);
}

}  // namespace vantrel::app
