// What the scan watch shares with the rest of the program: one row per pilot
// of what its last look at the scanner windows found (or why it found
// nothing), behind one lock; the switch that turns reading the screen on and
// off (`scanner_watch_set`); and the one reading of that setting. The watch
// thread publishes rows; the Map page and the system panel copy them out.
#pragma once
#include "base/result.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kScannerWatchKey = "scanner_watch";

struct ScanWatchRow {
    std::string name;        // the pilot, as the game window's title names it
    std::string status;      // empty when the Probe Scanner was read, else why not
    int64_t system_id = 0;   // where the pilot was at the look
    double at = 0;           // Unix seconds of the look
    int64_t signatures = 0;  // confirmed signatures in sight; 0 with a status
    bool dscan_seen = false; // the Directional Scanner was read at the last try
    bool operator==(const ScanWatchRow&) const = default;
};

// Puts the pilot's row in place of its last one.
void scan_watch_publish(int64_t character_id, ScanWatchRow row);

// Copies of every row, sorted by name byte for byte; none while the watch has
// published nothing since it was last switched off.
std::vector<ScanWatchRow> scan_watch_snapshot();

// Switching off empties the rows first. Either way the setting is stored as
// {"on": on}; the failure is the storage's.
Status scanner_watch_set(bool on);

// The watch runs unless the setting is an object whose "on" is false: an
// absent key, a text that isn't JSON, or "on" missing or not a boolean all
// count as on.
bool scanner_watch_on();

// Tests: no rows, as at start-up.
void reset_scan_watch_snapshot_for_tests();

}  // namespace vantrel::app
