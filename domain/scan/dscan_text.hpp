// Directional scans as text, both ways: the game's tab-separated copy (four or
// three columns a line) and the stored form of a screen reading (a "#screen"
// header line, then three-column rows with distances in metres). Also the
// reading of one distance cell in the units and number styles the game's
// languages use. The d-scan store, the system panel and the picture reader
// call these; none of them fails.
#pragma once
#include "domain/scan/scan_objects.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::domain::scan {

inline constexpr double kKmPerAu = 149'597'870.7;

// The objects of every readable line, in line order; "#screen" lines, lines of
// fewer than three columns, four-column lines whose first column is no whole
// number and lines with an empty type name are skipped.
std::vector<ScanObject> parse_dscan_text(std::string_view text);

// A distance cell ("1 234 km", "1.500,25 km", "2,5 AE", "850 m") in
// kilometres; nothing without a number or with a unit it doesn't know.
std::optional<double> parse_dscan_distance(std::string_view text);

// An unsigned 32-bit count: one optional "+", then digits only, in range.
std::optional<uint32_t> read_count(std::string_view text);

// The text stored for a screen reading: the header with the filtered count,
// the more-below flag, the pilot and the own ship types, then one row a line
// with the distance in whole metres. Tabs and line breaks inside the texts
// become spaces. No line break at the end.
std::string screen_scan_text(const DscanReading& reading, std::string_view pilot,
                             std::span<const std::string> own_ship_types);

struct ScreenScanHeader {
    std::string pilot;                        // empty when the header has none
    std::vector<std::string> own_ship_types;
    std::optional<uint32_t> filtered;
    bool more_below = false;
    bool operator==(const ScreenScanHeader&) const = default;
};

// Nothing when the text doesn't begin with a screen header line.
std::optional<ScreenScanHeader> screen_scan_header(std::string_view text);

}  // namespace vantrel::domain::scan
