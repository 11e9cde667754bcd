/*
 * Cuts rectangles out of tightly packed 3-byte pixels and writes such pixels as BMP bytes. Sizes
 * are checked before anything is allocated or copied, and a refused request gives an empty result
 * that callers must test for. Header numbers are written byte by byte, lowest first, whatever the
 * machine's own byte order.
 */
#include "domain/localwatch/pictures.hpp"

#include <cstring>
#include <limits>

namespace vantrel::domain::localwatch {

namespace {

void put_u16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void put_u32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

std::vector<uint8_t> capture_crop(std::span<const uint8_t> bytes, uint32_t picture_width, uint32_t x, uint32_t y,
                                  uint32_t width, uint32_t height) {
    if (width == 0 || height == 0) return {};
    // In 64 bits, so a rectangle far outside cannot wrap back inside.
    const uint64_t W = picture_width;
    if (uint64_t{x} + width > W) return {};
    // The end of the rectangle's last row, in bytes; the rows above it end earlier. For a picture
    // 10 wide, x 2, y 1 and size 3 × 2 it is (2 × 10 + 5) × 3 = 75.
    const uint64_t last_end = ((uint64_t{y} + height - 1) * W + x + width) * 3;
    if (last_end > bytes.size()) return {};
    std::vector<uint8_t> out(static_cast<size_t>(width) * height * 3);
    const size_t row = static_cast<size_t>(width) * 3;
    for (uint32_t i = 0; i < height; ++i)
        std::memcpy(out.data() + i * row, bytes.data() + ((uint64_t{y} + i) * W + x) * 3, row);
    return out;
}

Picture capture_crop(const Picture& picture, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    Picture out;
    out.pixels = capture_crop(picture.pixels, picture.width, x, y, width, height);
    if (!out.pixels.empty()) {
        out.width = width;
        out.height = height;
    }
    return out;
}

std::vector<uint8_t> bmp_encode_24(std::span<const uint8_t> bytes, uint32_t width, uint32_t height) {
    // Rounds up to a multiple of 4: width 5 needs 15 bytes and takes 16.
    const uint64_t row_size = (uint64_t{width} * 3 + 3) / 4 * 4;
    const uint64_t file_size = row_size * height + 54;
    if (file_size > std::numeric_limits<uint32_t>::max()) return {};
    if (uint64_t{width} * height * 3 > bytes.size()) return {};

    // The zeros also serve as row padding and as the header fields not set below.
    std::vector<uint8_t> out(static_cast<size_t>(file_size), 0);
    out[0] = 'B';
    out[1] = 'M';
    put_u32(out, 2, static_cast<uint32_t>(file_size));
    put_u32(out, 10, 54);
    put_u32(out, 14, 40);
    put_u32(out, 18, width);
    put_u32(out, 22, height);
    put_u16(out, 26, 1);
    put_u16(out, 28, 24);
    size_t at = 54;
    // Testing before the decrement lets the unsigned counter reach row 0 and stop there.
    for (uint32_t r = height; r-- > 0;) {
        const uint8_t* src = bytes.data() + static_cast<size_t>(r) * width * 3;
        for (uint32_t x = 0; x < width; ++x, src += 3) {
            out[at + x * 3] = src[2];
            out[at + x * 3 + 1] = src[1];
            out[at + x * 3 + 2] = src[0];
        }
        at += row_size;
    }
    return out;
}

}  // namespace vantrel::domain::localwatch
