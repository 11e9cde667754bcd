// What the scan watch keeps of each pilot between passes (`CharacterScanState`:
// the system and when the pilot arrived, when each window was last looked at,
// the fingerprints of the last pictures read, the d-scan tracker and the probe
// tally, the scanner windows' saved places), with the saved places themselves:
// found in the pilot's settings file (parsed again only when the file was
// written since) and turned into the rectangle of the client area to capture
// and the interface scale the readers take. Only the watch's thread uses them.
#pragma once
#include "domain/game_settings/window_layout.hpp"
#include "domain/scanwatch/scan_settling.hpp"
#include "platform/x11_capture.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vantrel::app {

using domain::game_settings::WindowPlacement;

inline constexpr std::string_view kProbeScannerWindow = "probeScannerWindow";
inline constexpr std::string_view kDscanWindow = "directionalScannerWindow";

using ScannerPlacementMap = std::map<std::string, WindowPlacement, std::less<>>;

struct ScannerPlacements {
    std::filesystem::file_time_type written;   // the settings file's, when the map was built
    ScannerPlacementMap windows;
};

// Monotonic times are seconds of the watch's clock; `first_look` is wall-clock.
struct CharacterScanState {
    int64_t system_id = 0;
    double arrived = 0;         // first seen in `system_id`
    double tally_started = 0;   // the probe tally was last begun
    std::optional<double> last_probe_look;
    std::optional<double> last_dscan_change;   // a directional scan was last stored
    uint64_t probe_picture_hash = 0, dscan_picture_hash = 0;   // of the last picture read; 0: none
    bool probe_read_failed = false;
    bool probe_recheck = true;   // read the Probe Scanner at the next look even if unchanged
    bool dscan_seen = false;
    std::optional<double> first_look;   // a probe list was first held back
    std::optional<int64_t> saved_dscan_id;
    domain::scanwatch::DscanTracker dscan;
    domain::scan::ProbeMemory probe;
    std::optional<ScannerPlacements> placements;
};

// A pilot first met in `system_id` at monotonic `now`.
CharacterScanState new_scan_state(int64_t system_id, double now);

// The two scanner windows' places in a settings file's bytes; empty for a file
// that doesn't parse.
ScannerPlacementMap scanner_windows_locate(std::span<const uint8_t> settings_file);

// The window's saved place in the character's settings file; none when the
// file can't be found or its time read, or it saves no such window.
std::optional<WindowPlacement> scanner_window_placement(CharacterScanState& state, int64_t character_id,
                                                        std::string_view key);

// The saved place in the client's pixels, as the game scales its interface to
// the client area: pixels per unit across (the readers' scale) and down, and
// the rectangle, kept inside the client area.
struct ScannerCapture {
    double scale_x = 0, scale_y = 0;
    uint32_t left = 0, top = 0, width = 0, height = 0;
    bool operator==(const ScannerCapture&) const = default;
};
ScannerCapture scanner_capture(const WindowPlacement& place, platform::ClientSize client);

// The fingerprint a picture is told from the last one by.
uint64_t picture_fingerprint(const Picture& picture);

}  // namespace vantrel::app
