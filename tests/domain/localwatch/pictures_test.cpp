/*
 * Checks cutting a rectangle out of packed RGB bytes and writing such bytes as a 24-bit BMP. Crops
 * are taken from a picture whose bytes equal their own offsets, so an expected list shows directly
 * which pixels were copied. The BMP tests read the header back field by field, then look at the
 * channel order, row order and padding. Both functions answer input that doesn't fit with an empty
 * result.
 */
#include "domain/localwatch/pictures.hpp"

#include <gtest/gtest.h>

#include <numeric>

namespace vantrel::domain::localwatch {
namespace {

// A 4 × 3 picture whose bytes count up from 0, so every byte tells where it came from.
std::vector<uint8_t> counting(uint32_t w, uint32_t h) {
    std::vector<uint8_t> bytes(static_cast<size_t>(w) * h * 3);
    std::iota(bytes.begin(), bytes.end(), uint8_t{0});
    return bytes;
}

uint32_t u32_at(const std::vector<uint8_t>& b, size_t at) {
    // BMP numbers are little-endian. The top byte is widened first because shifting a promoted int
    // by 24 could run into its sign bit.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST(CaptureCrop, TakesRowsOfTheRectangleAndRefusesOnesOutsideTheBytes) {
    const auto bytes = counting(4, 3);
    struct Case {
        const char* name;
        uint32_t x, y, w, h;
        std::vector<uint8_t> want;
    };
    // Pixel (x, y) starts at byte (y × 4 + x) × 3, so (1, 1) starts at 15. The rectangle past the
    // right edge has to be refused by its columns: the bytes it would reach exist, but belong to
    // the next row.
    const Case cases[] = {
        {"middle 2 x 2", 1, 1, 2, 2, {15, 16, 17, 18, 19, 20, 27, 28, 29, 30, 31, 32}},
        {"last pixel", 3, 2, 1, 1, {33, 34, 35}},
        {"whole picture", 0, 0, 4, 3, bytes},
        {"empty rectangle", 1, 1, 0, 2, {}},
        {"one column past the right edge", 3, 0, 2, 1, {}},
        {"one row past the bottom", 0, 2, 1, 2, {}},
        {"far outside does not wrap round", 0xFFFFFFF0u, 0, 32, 1, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(capture_crop(bytes, 4, c.x, c.y, c.w, c.h), c.want) << c.name;

    const Picture picture{counting(4, 3), 4, 3};
    const Picture cut = capture_crop(picture, 1, 1, 2, 2);
    EXPECT_EQ(cut.width, 2u);
    EXPECT_EQ(cut.height, 2u);
    EXPECT_EQ(cut.pixels.size(), 12u);
    EXPECT_EQ(capture_crop(picture, 3, 0, 2, 1), Picture{}) << "a refused rectangle has no size either";
}

TEST(BmpEncode, WritesTheHeaderAndBottomUpPaddedRows) {
    const auto one = bmp_encode_24(std::vector<uint8_t>{10, 20, 30}, 1, 1);
    ASSERT_EQ(one.size(), 58u);
    EXPECT_EQ(one[0], 'B');
    EXPECT_EQ(one[1], 'M');
    EXPECT_EQ(u32_at(one, 2), 58u);
    EXPECT_EQ(u32_at(one, 6), 0u);
    EXPECT_EQ(u32_at(one, 10), 54u);
    EXPECT_EQ(u32_at(one, 14), 40u);
    EXPECT_EQ(u32_at(one, 18), 1u);
    EXPECT_EQ(u32_at(one, 22), 1u);
    EXPECT_EQ(one[26] | one[27] << 8, 1);
    EXPECT_EQ(one[28] | one[29] << 8, 24);
    for (size_t i = 30; i < 54; ++i) EXPECT_EQ(one[i], 0) << "header byte " << i;
    // The channels are stored blue first, and one zero fills the 3-byte row up to 4.
    EXPECT_EQ(std::vector<uint8_t>(one.end() - 4, one.end()), (std::vector<uint8_t>{30, 20, 10, 0}));

    struct Case {
        uint32_t width;
        size_t row_size;
    };
    // Rows are padded to a multiple of 4 bytes: width 4 needs 12 and no padding, width 5 needs 15
    // and gets one more. The non-zero pixel value 7 lets padding be told from pixels.
    for (const auto& c : {Case{4, 12}, Case{5, 16}}) {
        const auto file = bmp_encode_24(std::vector<uint8_t>(c.width * 3, 7), c.width, 1);
        ASSERT_EQ(file.size(), 54 + c.row_size) << c.width;
        for (size_t i = 54 + c.width * 3; i < file.size(); ++i) EXPECT_EQ(file[i], 0) << "padding, width " << c.width;
    }

    // Two rows: the bottom row (y = 1) comes first in the file.
    const auto two = bmp_encode_24(std::vector<uint8_t>{1, 2, 3, 4, 5, 6}, 1, 2);
    ASSERT_EQ(two.size(), 62u);
    EXPECT_EQ(std::vector<uint8_t>(two.begin() + 54, two.end()), (std::vector<uint8_t>{6, 5, 4, 0, 3, 2, 1, 0}));
}

TEST(BmpEncode, RefusesBytesShorterThanThePicture) {
    EXPECT_TRUE(bmp_encode_24(std::vector<uint8_t>(11), 2, 2).empty());
    EXPECT_EQ(bmp_encode_24({}, 0, 0).size(), 54u) << "an empty picture is a header alone";
}

}  // namespace
}  // namespace vantrel::domain::localwatch
