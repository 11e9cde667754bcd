// The directional scans of each system in the user database (`dscans`), kept
// three days and ten a system. A pasted scan is always a new row
// (`dscan_save`, the "Paste a D-scan instead" form); the scan watch's captures
// of one pilot's scanner fold into as few rows as they can (`save_dscan`): one
// row kept current while the scan stays the same, a new one when it changes.
// The Map page and the system panel read them back (`dscans_for_system`).
#pragma once
#include "base/result.hpp"
#include "core/db/sqlite.hpp"
#include "domain/scan/scan_objects.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

// Every insert removes scans older than this before it, in every system.
inline constexpr double kDscanKeepSeconds = 259'200;   // 3 days
// And all but this many of the newest scans of the inserted scan's system.
inline constexpr int64_t kDscansPerSystem = 10;

inline constexpr std::string_view kNotADscanText =
    "That isn't a D-scan: in game, select all in the D-scan window and copy.";
// "D-scan saved: {n} objects."
std::string dscan_saved_text(size_t objects);

// Inserts one row and prunes; a failing prune leaves the new row. Gives its id.
Result<int64_t> dscan_insert(core::DbConn& db, int64_t system_id, std::string_view text, double at);

// A pasted scan as a new row. Gives the note for the player, or the text of
// the failure.
Result<std::string> dscan_save(int64_t system_id, std::string_view text);

// A scan-watch capture of `character_id`'s scanner in the system, stored with
// the screen header (the pilot and the ship types of the player's other pilots
// there). With the id this gave for the same window's previous capture, that
// row follows the window (its time moves only when something other than
// celestials was added); without one, or when that row is gone, the pilot's
// newest scan in the system is kept as it is or refreshed when it shows the
// same scan, else a new row starts. Gives the row's id.
Result<int64_t> save_dscan(int64_t system_id, int64_t character_id, const domain::scan::DscanReading& capture,
                           std::optional<int64_t> previous_id);

struct StoredDscan {
    double at = 0;
    std::string text;
    bool operator==(const StoredDscan&) const = default;
};

// Newest first; empty when the database can't be read.
std::vector<StoredDscan> dscans_for_system(int64_t system_id);

}  // namespace vantrel::app
