// The two scanner windows read from their pictures: the Directional Scanner's
// result rows with its Filtered, cut-off and Angle findings (the Angle label,
// when the window's words lack it, read again from the bottom strip at three
// magnifications), and the Probe Scanner's signatures with their ids read by
// the id reader and whether the list was complete. The scan watch calls them
// on its thread with the interface scale it worked out from the window.
#pragma once
#include "base/picture.hpp"
#include "base/result.hpp"
#include "domain/scan/scan_objects.hpp"
#include "domain/scanwatch/probe_reading.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vantrel::app {

using domain::scan::DscanReading;
using domain::scanwatch::ProbeReading;

inline constexpr std::string_view kNoDscanText = "no D-scan results in sight";
inline constexpr std::string_view kIdReaderMissingText = "the id reader didn't load";
inline constexpr std::string_view kNoProbeResultsText = "no scan results in sight";

// Both windows are magnified this much over the scale before recognition.
inline constexpr double kScannerMagnification = 3.6;
// The Angle strip: its height times the scale, and the magnifications tried in turn.
inline constexpr double kAngleStripHeight = 62;
inline constexpr double kAngleStripFactors[] = {5.0, 2.6, 4.2};

// The Angle tries' picture: the last 62 × scale rows at full width, or the
// whole picture when it is shorter.
Picture angle_strip(const Picture& picture, double scale);

// Fails with kNoDscanText or the recogniser's text.
Result<DscanReading> read_dscan_window(const Picture& picture, double scale);

// Fails with kIdReaderMissingText, kNoProbeResultsText or the recogniser's text.
Result<ProbeReading> read_probe_scanner(const Picture& picture, double scale);

// The same reading with what the table showed besides: the rows found (read
// in full or not) and the count beside "Filtered" when one was read. The
// console's scanner check prints it.
struct ProbeScanStatus {
    size_t rows = 0;
    std::vector<domain::scan::Site> results;   // the rows read in full
    bool complete = false;
    std::optional<uint32_t> filtered;

    bool operator==(const ProbeScanStatus&) const = default;
};
Result<ProbeScanStatus> probe_scanner_status(const Picture& picture, double scale);

}  // namespace vantrel::app
