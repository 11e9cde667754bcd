// Small hand-made pictures for the window readers' tests: a picture of one
// colour, rectangles painted into it (clipped to the picture), and seeded noise.
#pragma once
#include "base/picture.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>

namespace vantrel::test {

using Rgb = std::array<uint8_t, 3>;

inline Picture filled_picture(uint32_t width, uint32_t height, Rgb colour) {
    Picture p;
    p.width = width;
    p.height = height;
    p.pixels.resize(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < p.pixels.size(); i += 3) std::copy(colour.begin(), colour.end(), p.pixels.begin() + i);
    // Exactly the bytes the size needs, so a read past them is caught by the sanitizers.
    p.pixels.shrink_to_fit();
    return p;
}

inline void paint(Picture& p, int64_t x, int64_t y, int64_t w, int64_t h, Rgb colour) {
    const int64_t x1 = std::min<int64_t>(x + w, p.width), y1 = std::min<int64_t>(y + h, p.height);
    for (int64_t r = std::max<int64_t>(y, 0); r < y1; ++r)
        for (int64_t c = std::max<int64_t>(x, 0); c < x1; ++c)
            std::copy(colour.begin(), colour.end(), p.pixels.begin() + static_cast<ptrdiff_t>(p.offset(c, r)));
}

// Every byte drawn from the seed.
inline Picture noise_picture(uint32_t width, uint32_t height, uint32_t seed) {
    Picture p{std::vector<uint8_t>(static_cast<size_t>(width) * height * 3), width, height};
    std::mt19937 rng(seed);
    for (auto& b : p.pixels) b = static_cast<uint8_t>(rng());
    return p;
}

inline Rgb pixel_at(const Picture& p, uint32_t x, uint32_t y) {
    const uint8_t* px = p.pixels.data() + p.offset(x, y);
    return {px[0], px[1], px[2]};
}

}  // namespace vantrel::test
