// The wall clock of the game-settings work and the Windows file-time count the
// game's files use (100 ns ticks since 1601): the presets' stamps take
// now_filetime, the backup run folders are named from the clock, and settings
// file times are read in the same ticks. Tests put a fixed clock in its place.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>

namespace vantrel::app {

// The ticks at 1970-01-01 00:00 UTC.
inline constexpr uint64_t kFiletimeAt1970 = 116444736000000000ULL;
inline constexpr uint64_t kFiletimeTicksPerSecond = 10'000'000;

using SettingsClock = std::function<std::chrono::system_clock::time_point()>;

std::chrono::system_clock::time_point settings_clock_now();
// Replaces the clock (an empty one puts the system clock back); gives back the one before.
SettingsClock set_settings_clock(SettingsClock clock);

// The clock as a Windows file time; a clock before 1970 gives kFiletimeAt1970.
uint64_t now_filetime();

}  // namespace vantrel::app
