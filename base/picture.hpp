// The one picture type of the window readers: captures, pixel tests, text
// recognition, scaling and the networks all take it. Red, green and blue bytes
// per pixel, rows from the top, no row padding.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantrel {

struct Picture {
    std::vector<uint8_t> pixels;   // width × height × 3 bytes
    uint32_t width = 0;
    uint32_t height = 0;

    // Pixel (x, y) starts here; x to the right, y downwards from the top-left.
    size_t offset(uint32_t x, uint32_t y) const { return (static_cast<size_t>(y) * width + x) * 3; }
    // True when the bytes hold every pixel the size promises.
    bool whole() const { return pixels.size() >= static_cast<size_t>(width) * height * 3; }

    bool operator==(const Picture&) const = default;
};

}  // namespace vantrel
