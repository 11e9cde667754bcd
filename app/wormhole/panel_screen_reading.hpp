// What the system panel tells of reading the game's windows on the screen:
// the block "From your screen" (whether the Probe Scanner of a pilot in the
// system is being read, the switch for it and the anomalies it found here, with
// how long ago that list changed) and the choice of the scan watch's entry that
// the block and the D-scan section report on.
#pragma once
#include "app/scanwatch/scan_snapshot.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vantrel::app {

// A look at the screen is news for this long (seconds).
inline constexpr double kScreenReadingFreshSeconds = 120;

// An entry of the system seen less than 120 s before `now`.
bool fresh_screen_entry(const ScanWatchRow& row, int64_t system, double now);

// The first fresh entry that read its window, else the first fresh one.
std::optional<ScanWatchRow> chosen_scanner_entry(std::span<const ScanWatchRow> rows, int64_t system, double now);

// "89 s", "50 min", "2 h": seconds up to 90, minutes up to 90, then hours.
std::string anomaly_age_text(double seconds);

// The "From your screen" block with its switch and the anomaly table.
std::string render_screen_reading_block(int64_t system, double now);

}  // namespace vantrel::app
