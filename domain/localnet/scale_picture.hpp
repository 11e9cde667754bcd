// The one picture resampler of the window readers: a separable triangle (tent)
// filter whose support widens when shrinking, so a smaller picture averages its
// source instead of skipping pixels. The id reader, the scan watch's text
// recognition and the Local model's reader scale their pictures with it.
#pragma once
#include "base/picture.hpp"

#include <cstdint>
#include <vector>

namespace vantrel::domain::localnet {

struct Tap {
    uint32_t position = 0;   // source position, clamped into the picture
    float weight = 0;
};

// The taps of one output position at `centre` (source coordinates) with the
// filter's half-width `support`, weights normalised to sum 1.
std::vector<Tap> position_taps(double centre, double support, uint32_t source_size);

// One tap list per output position of an axis of `source_size` scaled to
// `output_size` (at least 1).
std::vector<std::vector<Tap>> axis_taps(uint32_t source_size, uint32_t output_size);

// The picture scaled by `factor`: each side round(factor × side), at least 1.
// A picture of width or height 0 gives an empty picture; source rows missing
// from the bytes add nothing.
Picture scale_picture(const Picture& picture, double factor);

}  // namespace vantrel::domain::localnet
