/*
 * Checks the conversion of an XImage to RGB bytes with images built in memory, so no X server is
 * needed. A helper describes a pixel buffer as an XImage, XPutPixel fills it, and the result is
 * compared with the expected bytes.
 */
#include "platform/x11_capture.hpp"

#include <gtest/gtest.h>
// After gtest: Xlib's macros would stand in for names of its own.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

namespace vantrel::platform {
namespace {

// An image over `data` made without a display, as the server would send it.
XImage image_over(std::vector<char>& data, int width, int height, int depth, int bits_per_pixel, unsigned long red,
                  unsigned long green, unsigned long blue, int byte_order = LSBFirst) {
    XImage image{};
    image.width = width;
    image.height = height;
    image.format = ZPixmap;
    image.data = data.data();
    image.byte_order = byte_order;
    image.bitmap_unit = 32;
    image.bitmap_bit_order = LSBFirst;
    image.bitmap_pad = 32;
    image.depth = depth;
    image.bits_per_pixel = bits_per_pixel;
    // Rows are padded to whole 32-bit units, matching bitmap_pad: two 8-bit pixels are 16 bits,
    // (16 + 31) / 32 * 4 = 4 bytes.
    image.bytes_per_line = (width * bits_per_pixel + 31) / 32 * 4;
    image.red_mask = red;
    image.green_mask = green;
    image.blue_mask = blue;
    // Installs the pixel functions that XPutPixel calls, chosen from the layout fields, so those
    // must be set first.
    XInitImage(&image);
    // The image only points into the caller's vector, which must outlive it and not be resized
    // meanwhile.
    return image;
}

TEST(XImageRgb, ConvertsByTheImagesOwnMasks) {
    struct Case {
        const char* name;
        int depth, bpp;
        unsigned long red, green, blue;
        int byte_order;
        std::vector<unsigned long> pixels;
        std::vector<uint8_t> want;
    };
    // In the 5-6-5 row 0x8410 holds red 16 of 31, green 32 of 63 and blue 16 of 31; scaled to 255
    // they are about 131.6, 129.5 and 131.6, hence 132, 130, 132.
    const Case cases[] = {
        {"32-bit xRGB", 24, 32, 0xFF0000, 0x00FF00, 0x0000FF, LSBFirst, {0x00102030, 0xFFFFFFFF},
         {0x10, 0x20, 0x30, 255, 255, 255}},
        {"32-bit xBGR", 24, 32, 0x0000FF, 0x00FF00, 0xFF0000, LSBFirst, {0x00102030, 0x000000FF},
         {0x30, 0x20, 0x10, 255, 0, 0}},
        {"32-bit, most significant byte first", 24, 32, 0xFF0000, 0x00FF00, 0x0000FF, MSBFirst, {0x00102030, 0},
         {0x10, 0x20, 0x30, 0, 0, 0}},
        {"16-bit 5-6-5", 16, 16, 0xF800, 0x07E0, 0x001F, LSBFirst, {0xFFFF, 0x8410}, {255, 255, 255, 132, 130, 132}},
    };
    for (const auto& c : cases) {
        std::vector<char> data(64);
        XImage image = image_over(data, static_cast<int>(c.pixels.size()), 1, c.depth, c.bpp, c.red, c.green, c.blue,
                                  c.byte_order);
        // Writes in the image's own byte order, so the rows list pixel values, not memory bytes.
        for (size_t x = 0; x < c.pixels.size(); ++x) XPutPixel(&image, static_cast<int>(x), 0, c.pixels[x]);
        EXPECT_EQ(ximage_rgb(image), c.want) << c.name;
    }

    std::vector<char> data(64);
    EXPECT_EQ(ximage_rgb(image_over(data, 2, 1, 8, 8, 0, 0, 0)), std::nullopt) << "no masks: not true colour";
    // The red mask has a gap, bits 12 to 15 and 20 to 23, so it is not one run of bits.
    EXPECT_EQ(ximage_rgb(image_over(data, 2, 1, 24, 32, 0xF0F000, 0xFF00, 0xFF)), std::nullopt) << "a broken mask";
}

}  // namespace
}  // namespace vantrel::platform
