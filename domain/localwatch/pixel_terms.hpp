// The pixel terms every rule-based reader of the game's windows shares: whole-
// number brightness and spread of a pixel, the distance between two colours,
// and the rounding of scaled sizes (halves away from zero, saturating into
// 32 bits). The Local list rows, the frame tests and the picture maker use them.
#pragma once
#include "base/picture.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace vantrel::domain::localwatch {

inline uint32_t brightness(const uint8_t* p) { return (uint32_t{p[0]} + p[1] + p[2]) / 3; }

inline uint32_t spread(const uint8_t* p) {
    const uint8_t hi = p[0] > p[1] ? (p[0] > p[2] ? p[0] : p[2]) : (p[1] > p[2] ? p[1] : p[2]);
    const uint8_t lo = p[0] < p[1] ? (p[0] < p[2] ? p[0] : p[2]) : (p[1] < p[2] ? p[1] : p[2]);
    return static_cast<uint32_t>(hi - lo);
}

inline uint32_t colour_distance(const uint8_t* p, int r, int g, int b) {
    return static_cast<uint32_t>(std::abs(p[0] - r) + std::abs(p[1] - g) + std::abs(p[2] - b));
}

inline uint32_t brightness_at(const Picture& picture, uint32_t x, uint32_t y) {
    return brightness(picture.pixels.data() + picture.offset(x, y));
}

// Nearest whole number, halves away from zero, clamped to 0..4294967295; NaN
// gives 0.
inline uint32_t round_u32(double v) {
    if (!(v > 0)) return 0;
    const double r = std::round(v);
    return r >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(r);
}

}  // namespace vantrel::domain::localwatch
