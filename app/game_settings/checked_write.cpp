/*
 * Replaces a settings file in steps that each must succeed before the next one starts: decode,
 * write beside the target, read back, move. The lock guard is never used inside; asking for it
 * makes every caller hold one.
 */
#include "app/game_settings/checked_write.hpp"

#include "core/storage/file_io.hpp"
#include "domain/game_settings/settings_reader.hpp"
#include "platform/folder_sync.hpp"

#include <fmt/format.h>

#include <string>
#include <system_error>

namespace vantrel::app {

namespace {

std::mutex& change_mutex() {
    static auto* m = new std::mutex;   // job threads may still write at exit
    return *m;
}

Status write_read_back_move(const fs::path& temp, const fs::path& target, std::span<const uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    TRY_VOID(core::write_file_synced(temp, text));
    // Comparing what the disk gives back catches a bad write while the target still holds its old
    // content.
    const std::string back = TRY(core::read_whole_file(temp));
    if (back != text) return fail(std::string(kReadBackDifferently));
    return core::rename_with_retry(temp, target);
}

}  // namespace

SettingsChangeLock game_settings_change_lock() { return SettingsChangeLock(change_mutex()); }

Status write_settings_file_checked(const SettingsChangeLock&, const fs::path& target, std::span<const uint8_t> bytes) {
    if (!domain::game_settings::parse_client_settings_blob(bytes)) return fail(std::string(kNewFileNotSettings));
    const fs::path temp = core::with_suffix(target, kSettingsTempSuffix);
    if (Status done = write_read_back_move(temp, target, bytes); !done) {
        std::error_code ec;
        // The removal's own error is dropped, so the caller gets the reason the write failed.
        fs::remove(temp, ec);
        return fail(fmt::format("write failed ({})", done.error().text));
    }
    // The move survives a power cut only once the folder's entry is on disk.
    platform::sync_folder(target.parent_path());
    return ok();
}

}  // namespace vantrel::app
