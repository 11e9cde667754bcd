// Labelled pictures for teaching and checking the two small networks: Local
// windows at interface scales 0.8 to 1.5, brought to 90 % size as the Local
// model's worker brings them, with the class channel of every 4 × 4 cell; and
// Probe Scanner id rows with their characters. Each picture follows from its
// seed alone, so a set of them is the same whatever thread draws which.
#pragma once
#include "base/picture.hpp"
#include "synth/local_window.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::synth {

// A cell no loss is taken on: the rim of a mark, where either answer is fair.
inline constexpr uint8_t kUnlabelledCell = 255;
// The anchor's class channel.
inline constexpr uint8_t kAnchorChannel = 8;

struct LabelledCell {
    uint32_t x = 0, y = 0;   // map cell
    uint8_t channel = 0;

    bool operator==(const LabelledCell&) const = default;
};

struct MarkSampleSpec {
    uint32_t min_rows = 1, max_rows = 60;
    bool may_cut = true;   // some windows end in the middle of the list (with a scrollbar)
};

struct MarkSample {
    Picture picture;                      // at 90 % interface size
    uint32_t cells_wide = 0, cells_high = 0;   // its map: the sides rounded up to 8, over 4
    std::vector<uint8_t> labels;          // a class channel per cell, or kUnlabelledCell
    std::vector<LabelledCell> marks;      // the whole rows' marks, top to bottom (channel = kind + 1)
    std::optional<LabelledCell> anchor;   // where the divider meets the title band
    std::vector<uint8_t> kinds;           // the whole rows' mark kinds, top to bottom
    // The window as drawn, for today's reader.
    Picture window;
    double scale = 0.9;
    uint32_t divider_x = 0;
};

// The anchor the network learns is the top end of the divider, where it meets
// the title band: always drawn, 4 to 13 map rows above the first mark and left
// of the mark column, as the readings' rule wants it.
MarkSample draw_mark_sample(uint64_t seed, const MarkSampleSpec& spec = {});

// A busy space backdrop (a gradient, nebulae, stars) for see-through windows.
Picture busy_backdrop(uint32_t width, uint32_t height, uint64_t seed);

struct IdSample {
    Picture picture;                  // three scanner rows, the id in the middle one
    uint32_t x_from = 0, x_to = 0;    // the id cell as the scan watch finds it
    double centre_y = 0;
    double scale = 1.0;
    std::string text;                 // three letters, a hyphen, three digits, or a start of that
};

IdSample draw_id_sample(uint64_t seed);

}  // namespace vantrel::synth
