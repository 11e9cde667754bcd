// `scanner-check`: once, in the foreground, what the scan watch does for each
// running client of one of the player's pilots: where the game saved the Probe
// Scanner and the Directional Scanner, a picture of each from the screen, what
// the scan watch's readers make of it and how long they took, one line each,
// so the first step that goes wrong shows. The readers and the saved places
// come in with the desktop, so the report is built the same with doubles.
#pragma once
#include "app/bin/console.hpp"
#include "app/bin/window_checks.hpp"
#include "app/scanwatch/window_readers.hpp"
#include "base/picture.hpp"
#include "base/result.hpp"
#include "domain/game_settings/window_layout.hpp"
#include "domain/scan/scan_objects.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vantrel::app::cli {

using domain::game_settings::WindowLayout;
using domain::scan::DscanReading;

inline constexpr std::string_view kNoPilotClientText = "No EVE client of one of your pilots is running.\n";

struct ScannerReaders {
    // The saved places of the character's windows, keyed by the game's window
    // name; empty without a settings file.
    std::function<WindowLayout(int64_t character_id)> saved_places;
    // Each takes the window's picture and the client area's scale across.
    std::function<Result<ProbeScanStatus>(const Picture&, double scale)> probe;
    std::function<Result<DscanReading>(const Picture&, double scale)> dscan;
};

// The places saved in the character's settings file and the scan watch's readers.
ScannerReaders real_scanner_readers();

// "{rows} rows, filtered: …, goes on below: …, one direction only: …", then a
// line per row: name in 32 characters, distance right in 18, the type.
std::string dscan_result_text(const DscanReading& reading);
// "{rows} rows, {read} read, complete: …, filtered: …", then a line per
// result: id in 8, group in 12, signal right in 5 and "% ", the name.
std::string probe_result_text(const ProbeScanStatus& status);

// The whole report; it never fails.
std::string scanner_check_report(const WindowCheckDesk& desk, const PilotMap& pilots, const ScannerReaders& readers);

int run_scanner_check(Args args, Streams io);

}  // namespace vantrel::app::cli
