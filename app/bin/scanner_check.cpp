/*
 * Checks how well the two scanner windows of each running game client can be read from the screen,
 * and reports it as text. For each client of a stored pilot it takes the saved window places,
 * turns them into a picture area, copies that area and passes the picture to the matching reader.
 * The desk and the readers come in as parameters, so the report itself touches neither the window
 * system nor the disk; run_scanner_check supplies the real ones. A step that fails puts its reason
 * in the report, and the check goes on with the next window or client.
 */
#include "app/bin/scanner_check.hpp"

#include "app/game_settings/settings_files.hpp"
#include "app/scanwatch/scan_state.hpp"
#include "base/utf8.hpp"
#include "core/storage/file_io.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <span>

namespace vantrel::app::cli {

namespace {

using domain::scan::Site;

// One window to check: the key finds its saved place, the label goes in the report, and the flag
// picks which reader gets the picture.
struct ScannerWindow {
    std::string_view key;     // the game's window name in the settings file
    std::string_view label;
    bool probe;
};

// Always in this order: the Probe Scanner line comes first, saved or not.
constexpr ScannerWindow kScannerWindows[] = {
    {kProbeScannerWindow, "Probe Scanner", true},
    {kDscanWindow, "D-scan", false},
};

// The least width and height for a client that counts as showing. Each side is tested alone, so
// 1920 by 199 is reported as minimized and 200 by 200 is not.
constexpr uint32_t kMinClientSide = 200;

// Padded to `width` characters (code points, as the names are read), never cut.
std::string padded(std::string_view text, size_t width) {
    std::string out(text);
    const size_t count = char_count(text);
    if (count < width) out.append(width - count, ' ');
    return out;
}

std::string right_aligned(std::string_view text, size_t width) {
    const size_t count = char_count(text);
    // The sizes are unsigned, so subtracting without this test would wrap to a huge number for
    // text wider than the column. Such text is put out whole; "7.5" in a column of 5 gets two
    // spaces in front.
    std::string out(count < width ? width - count : 0, ' ');
    out += text;
    return out;
}

}  // namespace

// One summary line, then an indented line for each object. A distance of 1.5 prints as "1.500 km",
// and an object without one shows "-" in the same column.
std::string dscan_result_text(const DscanReading& reading) {
    std::string out = fmt::format("{} rows, filtered: {}, goes on below: {}, one direction only: {}",
                                  reading.objects.size(), optional_text(reading.filtered), reading.more_below,
                                  optional_text(reading.narrow));
    for (const auto& o : reading.objects) {
        const std::string distance = o.distance_km ? fmt::format("{:.3f} km", *o.distance_km) : std::string("-");
        out += fmt::format("\n    {} {}  {}", padded(o.name, 32), right_aligned(distance, 18), o.type_name);
    }
    return out;
}

// The summary gives the number of rows beside the number of results, since the two are separate
// figures in the status; only the results get lines of their own.
std::string probe_result_text(const ProbeScanStatus& status) {
    std::string out = fmt::format("{} rows, {} read, complete: {}, filtered: {}", status.rows, status.results.size(),
                                  status.complete, optional_text(status.filtered));
    for (const Site& s : status.results)
        out += fmt::format("\n    {} {} {}% {}", padded(s.id, 8), padded(s.group, 12),
                           right_aligned(fmt::format("{}", s.signal), 5), s.name);
    return out;
}

std::string scanner_check_report(const WindowCheckDesk& desk, const PilotMap& pilots, const ScannerReaders& readers) {
    // DPI awareness has no X11 form: sizes, saved places and pictures are physical pixels already.
    std::string report;
    for (const GameClient& client : desk.list_clients()) {
        const auto pilot = pilots.find(client.pilot);
        // A client whose pilot isn't in the stored map is left out without a line.
        if (pilot == pilots.end()) continue;
        report += console_text(client.pilot) + "\n";
        const WindowLayout places = readers.saved_places(pilot->second);

        // The client's size decides, not the list's flag: a restored client still
        // drawing nothing is as good as minimised.
        const auto size = desk.client_size(client.window);
        if (!size || size->width < kMinClientSide || size->height < kMinClientSide) {
            report += "  minimized\n";
            continue;
        }
        for (const ScannerWindow& w : kScannerWindows) {
            const auto place = places.find(w.key);
            // A window without a saved place can't be located, so it is skipped before any picture
            // is taken, and the other window is still tried.
            if (place == places.end()) {
                report += fmt::format("  {}: EVE hasn't saved where it is\n", w.label);
                continue;
            }
            // Turns the saved place and the current client size into the rectangle to copy. Its
            // scale goes to the reader with the picture, so both must come from the same capture.
            const ScannerCapture r = scanner_capture(place->second, *size);
            const auto picture = desk.region_copy(client.window, r.left, r.top, r.width, r.height);
            if (!picture) {
                report += fmt::format("  {}: covered by another window\n", w.label);
                continue;
            }
            // The clock starts after the copy, so the time shown covers reading the picture and
            // writing out the result, not fetching the picture.
            const auto start = desk.mono_now();
            std::string result;
            if (w.probe) {
                const auto read = readers.probe(*picture, r.scale_x);
                // When reading fails, the error's text stands in place of the result and the line
                // still shows the time taken.
                result = read ? probe_result_text(*read) : read.error().text;
            } else {
                const auto read = readers.dscan(*picture, r.scale_x);
                result = read ? dscan_result_text(*read) : read.error().text;
            }
            report += fmt::format("  {} ({} ms): {}\n", w.label, elapsed_ms(start, desk.mono_now()), result);
        }
    }
    // Each matched client adds at least its name, so an empty report means that no running client
    // belongs to a stored pilot.
    if (report.empty()) report = kNoPilotClientText;
    return report;
}

// Ties the report to the settings files on disk and to the real picture readers.
ScannerReaders real_scanner_readers() {
    return ScannerReaders{
        [](int64_t character_id) {
            WindowLayout places;
            const auto file = char_settings_path(character_id);
            // With no settings path, or a file that can't be read, the layout stays empty, and the
            // report then says for both windows that no place is saved.
            if (!file) return places;
            if (auto bytes = core::read_whole_file(*file))
                places = scanner_windows_locate(
                    std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
            return places;
        },
        [](const Picture& p, double scale) { return probe_scanner_status(p, scale); },
        [](const Picture& p, double scale) { return read_dscan_window(p, scale); },
    };
}

int run_scanner_check(Args, Streams io) {
    io.out << scanner_check_report(real_window_check_desk(), stored_pilot_map(), real_scanner_readers());
    return kExitOk;
}

}  // namespace vantrel::app::cli
