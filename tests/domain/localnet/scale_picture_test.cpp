/*
 * Tests picture shrinking and growing on two levels. First come the weights that axis_taps and
 * position_taps hand out along one axis, checked against sums worked by hand. Then whole pictures
 * go through scale_picture, where sizes, rounding, absent rows and empty input are compared byte
 * by byte.
 */
#include "domain/localnet/scale_picture.hpp"

#include "tests/support/picture_paint.hpp"

#include <gtest/gtest.h>

#include <numeric>

namespace vantrel::domain::localnet {
namespace {

// Fills the bytes with 0, 7, 14 and so on, modulo 256. As 7 is odd, the first 256 bytes all
// differ, so in a 5 by 4 picture (60 bytes) a shifted or swapped byte shows.
Picture counting(uint32_t w, uint32_t h) {
    Picture p{std::vector<uint8_t>(static_cast<size_t>(w) * h * 3), w, h};
    for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = static_cast<uint8_t>(i * 7);
    return p;
}

TEST(AxisTaps, WeightsOfATentThatWidensWhenShrinking) {
    // Same size: the position itself with weight 1 (its neighbours get 0).
    const auto same = axis_taps(3, 3);
    ASSERT_EQ(same.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        float at_i = 0, elsewhere = 0;
        // Weights are added up per position because clamping at an edge can list the same position
        // twice.
        for (const auto& t : same[i]) (t.position == i ? at_i : elsewhere) += t.weight;
        EXPECT_EQ(at_i, 1.0f) << i;
        EXPECT_EQ(elsewhere, 0.0f) << i;
    }
    // Halving 4 to 2: centre 0.5, support 2: positions -1 .. 2 with raw weights
    // 0.25, 0.75, 0.75, 0.25; the -1 is clamped onto position 0.
    const auto half = axis_taps(4, 2);
    ASSERT_EQ(half[0].size(), 4u);
    EXPECT_EQ(half[0][0].position, 0u);
    EXPECT_EQ(half[0][1].position, 0u);
    // The raw weights add up to 2, so 0.25 becomes 0.125 and 0.75 becomes 0.375. Position 0
    // appears twice and gets 0.5 in all.
    EXPECT_EQ(half[0][0].weight, 0.125f);
    EXPECT_EQ(half[0][1].weight, 0.375f);
    // Normalising divides by the sum, never by less than 0.000001.
    for (const auto& taps : axis_taps(7, 3)) {
        float sum = 0;
        for (const auto& t : taps) sum += t.weight;
        EXPECT_NEAR(sum, 1.0f, 1e-6);
    }
    EXPECT_TRUE(position_taps(0.5, 0.25, 4).empty()) << "no integer within a quarter of 0.5";
}

TEST(ScalePicture, KeepsSizeOneAsItIsAndAveragesWhenShrinking) {
    const Picture p = counting(5, 4);
    EXPECT_EQ(scale_picture(p, 1.0), p);

    const Picture black_white{{0, 0, 0, 255, 255, 255}, 2, 1};
    EXPECT_EQ(scale_picture(black_white, 0.5), (Picture{{128, 128, 128}, 1, 1})) << "127.5 rounds up";

    struct Size {
        double factor;
        uint32_t w, h;
    };
    // 50 × 0.51 = 25.5 gives 26, and factor 0 still leaves one pixel. The even colour must stay 9
    // at each size, which fails if weights don't add up to 1.
    for (const auto& c : {Size{0.01, 1, 1}, Size{2.0, 100, 100}, Size{0.5, 25, 25}, Size{0.51, 26, 26}, Size{0.0, 1, 1}}) {
        const Picture out = scale_picture(test::filled_picture(50, 50, {9, 9, 9}), c.factor);
        EXPECT_EQ(out.width, c.w) << c.factor;
        EXPECT_EQ(out.height, c.h) << c.factor;
        EXPECT_EQ(out.pixels, std::vector<uint8_t>(static_cast<size_t>(c.w) * c.h * 3, 9)) << c.factor;
    }
}

TEST(ScalePicture, MissingRowsAddNothingAndEmptyPicturesStayEmpty) {
    // Four rows promised, two present: the lower half of a doubled picture is black.
    Picture short_one = test::filled_picture(2, 4, {200, 200, 200});
    short_one.pixels.resize(2 * 2 * 3);
    // Factor 1.0 keeps the promised height of 4, so row 1 is the last with bytes and row 2 the
    // first without.
    const Picture out = scale_picture(short_one, 1.0);
    EXPECT_EQ(out.height, 4u);
    EXPECT_EQ(test::pixel_at(out, 0, 1), (test::Rgb{200, 200, 200}));
    EXPECT_EQ(test::pixel_at(out, 0, 2), (test::Rgb{0, 0, 0}));

    // One side of 0 is enough: the result equals a default Picture, and the other side's 5 isn't
    // kept.
    EXPECT_EQ(scale_picture(Picture{{}, 0, 5}, 2.0), Picture{});
    EXPECT_EQ(scale_picture(Picture{{}, 5, 0}, 2.0), Picture{});
}

}  // namespace
}  // namespace vantrel::domain::localnet
