// Writing a game client settings file so that a failure never leaves a torn
// or unreadable file in the game's place: the new bytes must decode, go to a
// temporary file beside the target that is flushed and read back, and only
// then move over the target, the folder flushed after. Every change to a game
// settings file (the overview apply, update and restore, the overview-check
// job, layout copy and restore) runs whole (read, patch, backup, write) under
// the one process-wide lock the writer asks for, since two writes of one file
// would share its temporary name.
#pragma once
#include "base/result.hpp"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <span>
#include <string_view>

namespace vantrel::app {

namespace fs = std::filesystem;

inline constexpr std::string_view kSettingsTempSuffix = ".vantrel.tmp";
inline constexpr std::string_view kNewFileNotSettings = "the new file doesn't read as EVE settings";
inline constexpr std::string_view kReadBackDifferently = "it read back differently";

class SettingsChangeLock;
// Waits for and holds the lock of changes to game settings files until the
// guard goes out of scope. Not re-entrant: take it once per operation.
SettingsChangeLock game_settings_change_lock();

// Proof that the caller holds the change lock; it can't be copied or moved.
class SettingsChangeLock {
public:
    SettingsChangeLock(const SettingsChangeLock&) = delete;
    SettingsChangeLock& operator=(const SettingsChangeLock&) = delete;

private:
    friend SettingsChangeLock game_settings_change_lock();
    explicit SettingsChangeLock(std::mutex& m) : held_(m) {}
    std::scoped_lock<std::mutex> held_;
};

// Replaces the target with the bytes: kNewFileNotSettings when they don't
// decode (nothing touched), else "write failed (…)" with the failing step's
// text when creating, writing, flushing, reading back (kReadBackDifferently)
// or moving "{target}.vantrel.tmp" fails; the temporary file is then removed
// and the target is as it was.
Status write_settings_file_checked(const SettingsChangeLock& held, const fs::path& target,
                                   std::span<const uint8_t> bytes);

}  // namespace vantrel::app
