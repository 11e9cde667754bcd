// The small picture utilities the Local and scan watches share: cutting a
// rectangle out of a picture and writing a picture as a 24-bit BMP file (the
// kept pictures are such files, sealed). Captures live in platform/x11_capture.
#pragma once
#include "base/picture.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace vantrel::domain::localwatch {

// The rectangle's pixels in picture layout (width × height × 3 bytes), taken
// from `bytes` of a picture `picture_width` pixels wide. The caller pairs the
// result with the rectangle's size. A rectangle that doesn't lie inside the
// bytes is the caller's fault: the answer is then empty and nothing is read.
std::vector<uint8_t> capture_crop(std::span<const uint8_t> bytes, uint32_t picture_width, uint32_t x, uint32_t y,
                                  uint32_t width, uint32_t height);
Picture capture_crop(const Picture& picture, uint32_t x, uint32_t y, uint32_t width, uint32_t height);

// A complete BMP file: 54-byte header, rows bottom-up, each pixel blue, green,
// red, rows padded to 4 bytes. Empty when the bytes hold fewer than width ×
// height pixels, or when the file would not fit the format's 32-bit size.
std::vector<uint8_t> bmp_encode_24(std::span<const uint8_t> bytes, uint32_t width, uint32_t height);

}  // namespace vantrel::domain::localwatch
