// The picture maker's two scanner windows, drawn by code for tests and
// benchmarks: the Probe Scanner (title, the "Filtered" count, the column
// titles Name, Group and Signal, one row per result with its id, name, group
// and signal, the button band below) and the Directional Scanner (title, the
// "Filtered" count, the column titles Name, Type and Distance, the result rows,
// the Range and Angle line at the bottom) at any interface scale. Each comes
// with every word as drawn, with its box, so a test can hand its reader the
// words a recogniser would find. Nothing of the game's own art is used.
#pragma once
#include "base/picture.hpp"
#include "synth/glyphs.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::synth {

// One drawn word and its ink box, in window pixels.
struct DrawnWord {
    std::string text;
    double x = 0, y = 0, w = 0, h = 0;
};

struct DrawnScanner {
    Picture picture;
    std::vector<DrawnWord> words;    // in drawing order: top to bottom, left to right
    std::vector<double> row_centres; // each result row's middle, from the top
};

struct ProbeResult {
    std::string id;       // "ABC-123"
    std::string name;     // may be empty
    std::string group;    // "Cosmic Signature", "Wormhole", "Combat Site", ...
    std::string signal;   // as shown, "45.3%"; may be empty
};

struct ProbeScannerSpec {
    double scale = 1.0;   // sizes are their scale-1 values × scale
    std::vector<ProbeResult> results;
    std::string filtered = "0";   // the count beside "Filtered"; empty: no label
    bool titles = true;           // false: the list is scrolled so its column titles are out of sight
    uint32_t row_pitch = 0;       // 0: round(20 × scale)
    uint32_t rows_below = 0;      // free rows between the list and the button band
    Face face = Face::dejavu_sans;
};

DrawnScanner draw_probe_scanner(const ProbeScannerSpec& spec);

struct DscanResult {
    std::string name;       // the object's own name
    std::string type;       // its type as shown
    std::string distance;   // "1,234 km", "2.5 AU", "-"
};

struct DscanWindowSpec {
    double scale = 1.0;
    std::vector<DscanResult> results;
    std::string filtered = "0";   // empty: no label
    std::string angle = "360°";   // the value beside "Angle"; empty: no Angle line
    uint32_t height = 0;          // 0: tall enough for every row and the bottom line
    Face face = Face::dejavu_sans;
};

DrawnScanner draw_dscan_window(const DscanWindowSpec& spec);

}  // namespace vantrel::synth
