#include "domain/localwatch/local_frame.hpp"

#include "tests/support/picture_paint.hpp"

#include <gtest/gtest.h>

namespace vantrel::domain::localwatch {
namespace {

using test::filled_picture;
using test::paint;
using test::Rgb;

constexpr Rgb kBack{20, 20, 20};

// A picture with a vertical line in column x, `lift` levels above the
// background, on the first `rows` rows from y down.
Picture with_line(uint32_t w, uint32_t h, uint32_t x, uint8_t lift, uint32_t y = 0, uint32_t rows = UINT32_MAX) {
    Picture p = filled_picture(w, h, kBack);
    const uint8_t v = static_cast<uint8_t>(20 + lift);
    paint(p, x, y, 1, std::min<uint64_t>(rows, h - y), {v, v, v});
    return p;
}

TEST(DividerLineTest, NeedsSeventyPercentOfTheBandAndRoomBesideTheColumn) {
    // Band of rows 0 .. 99 at y = 0 (the larger of 21 and height - 0).
    struct Case {
        const char* name;
        Picture picture;
        uint32_t y, x;
        bool want;
    };
    const Case cases[] = {
        {"10 brighter over 75 % of the band", with_line(50, 100, 20, 10, 0, 75), 0, 20, true},
        {"over 70 % exactly", with_line(50, 100, 20, 10, 0, 70), 0, 20, true},
        {"over 65 %", with_line(50, 100, 20, 10, 0, 65), 0, 20, false},
        {"3 brighter is not a line", with_line(50, 100, 20, 3), 0, 20, false},
        {"x = 1 is never tried", with_line(50, 100, 1, 50), 0, 1, false},
        {"x = width - 2 is never tried", with_line(50, 100, 48, 50), 0, 48, false},
        {"y at height - 20 is never tried", with_line(50, 100, 20, 50), 80, 20, false},
        {"y at height - 21 tests 21 rows", with_line(50, 100, 20, 50), 79, 20, true},
        // From y = 40 the band is rows 40 .. 79 (height - y / 2): the line's lower rows past row 79 don't count.
        {"band of a start further down", with_line(50, 100, 20, 50, 40, 27), 40, 20, false},
        {"band of a start further down, enough", with_line(50, 100, 20, 50, 40, 28), 40, 20, true},
    };
    for (const auto& c : cases) EXPECT_EQ(divider_line_test(c.picture, c.y, c.x), c.want) << c.name;
}

TEST(FindDividerLine, TestsTheBestScoredCandidateFirst) {
    // Contrast 20 at x = 100 and 18 at x = 60; both are lines.
    Picture p = filled_picture(200, 100, kBack);
    paint(p, 100, 0, 1, 100, {40, 40, 40});
    paint(p, 60, 0, 1, 100, {38, 38, 38});
    struct Case {
        uint32_t expected;
        std::optional<uint32_t> want;
    };
    // Expected 64: scores 20 - 10.8 = 9.2 and 18 - 1.2 = 16.8. Expected 96: 18.8 and 7.2.
    for (const auto& c : {Case{64, 60}, Case{96, 100}, Case{80, 100}}) EXPECT_EQ(find_divider_line(p, 10, c.expected), c.want) << c.expected;

    // A column that stands out in the profile but not on 70 % of the rows is passed over.
    Picture partial = filled_picture(200, 100, kBack);
    paint(partial, 60, 10, 1, 30, {200, 200, 200});
    paint(partial, 100, 0, 1, 100, {40, 40, 40});
    EXPECT_EQ(find_divider_line(partial, 10, 60), 100u);

    EXPECT_EQ(find_divider_line(with_line(39, 100, 10, 50), 10, 10), std::nullopt) << "39 wide";
    EXPECT_EQ(find_divider_line(with_line(40, 100, 10, 50), 10, 10), 10u) << "40 wide";
    EXPECT_EQ(find_divider_line(with_line(40, 100, 16, 50), 10, 16), std::nullopt) << "past width - 25";
    EXPECT_EQ(find_divider_line(filled_picture(200, 100, kBack), 10, 20), std::nullopt) << "no line";
    EXPECT_EQ(find_divider_line(with_line(200, 100, 20, 50), 95, 20), std::nullopt) << "too few rows below y";
}

TEST(FindVerticalDivider, LooksInTheFirstColumnsWithNeighboursOnePixelAway) {
    struct Case {
        const char* name;
        Picture picture;
        double scale;
        uint32_t want;
    };
    Picture two_wide = filled_picture(30, 100, kBack);
    paint(two_wide, 4, 0, 2, 100, {60, 60, 60});   // neighbours one away: neither column stands out
    const Case cases[] = {
        {"line at column 8, scale 0.9", with_line(30, 100, 8, 10), 0.9, 8},
        {"line at column 9 is past 8", with_line(30, 100, 9, 10), 0.9, 0},
        {"line at column 2", with_line(30, 100, 2, 10), 0.9, 2},
        {"line at column 1 is not tried", with_line(30, 100, 1, 10), 0.9, 0},
        {"9 wide at scale 0.9", with_line(9, 100, 5, 10), 0.9, 0},
        {"10 wide at scale 0.9", with_line(10, 100, 5, 10), 0.9, 5},
        {"scale 1.8 reaches column 16", with_line(30, 100, 16, 10), 1.8, 16},
        {"scale 0.1 tries nothing", with_line(30, 100, 1, 10), 0.1, 0},
        {"a two-pixel bar", two_wide, 0.9, 0},
        {"too short", with_line(30, 20, 5, 10), 0.9, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(find_vertical_divider(c.picture, 0, c.scale), c.want) << c.name;
}

TEST(HasScrollbar, NeedsARunOfBrightRowsInTheColumnsNearTheRightEdge) {
    // At scale 0.9 of a 100-wide picture: columns 83 to 91, 18 rows of run.
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, uint32_t>> bright;   // (first row, rows) of column x
        uint32_t x;
        bool want;
    };
    const Case cases[] = {
        {"18 in a row", {{30, 18}}, 88, true},
        {"17, a dark row, 17", {{30, 17}, {48, 17}}, 88, false},
        {"column 83, 17 from the edge", {{30, 18}}, 83, true},
        {"column 82 is not tried", {{30, 18}}, 82, false},
        {"column 91, 9 from the edge", {{30, 18}}, 91, true},
        {"column 92 is not tried", {{30, 18}}, 92, false},
        {"above the start row", {{0, 25}}, 88, false},
    };
    for (const auto& c : cases) {
        Picture p = filled_picture(100, 100, kBack);
        for (auto [first, rows] : c.bright) paint(p, c.x, first, 1, rows, {35, 35, 35});
        EXPECT_EQ(has_scrollbar(p, 10, 0.9), c.want) << c.name;
    }

    Picture faint = filled_picture(100, 100, kBack);
    paint(faint, 88, 20, 1, 40, {34, 34, 34});
    EXPECT_FALSE(has_scrollbar(faint, 10, 0.9)) << "14 levels is not enough";
    EXPECT_FALSE(has_scrollbar(filled_picture(19, 100, kBack), 10, 0.9)) << "far + 2 >= width";
    Picture short_one = filled_picture(100, 40, kBack);
    paint(short_one, 88, 0, 1, 40, {60, 60, 60});
    EXPECT_FALSE(has_scrollbar(short_one, 39, 0.9)) << "starting at the last row";
}

TEST(HasScrollbar, AtATinyScaleReadsNothingOutsideTheRow) {
    // At scale 0.2: need 4, far 4, near 2; the columns are 6, 7 and 8 of a
    // 10-wide picture, and column 8's right neighbour would be the next row's
    // first pixel. Only column 8 stands above its left neighbour: skipped, it
    // can't pass. (Under AddressSanitizer the last row would read past the bytes.)
    Picture p = filled_picture(10, 40, kBack);
    paint(p, 8, 0, 1, 40, {200, 200, 200});
    EXPECT_FALSE(has_scrollbar(p, 0, 0.2));
    paint(p, 7, 0, 1, 40, {200, 200, 200});
    EXPECT_TRUE(has_scrollbar(p, 0, 0.2)) << "column 7 is tried";
}

TEST(LocalRowsFitScale, ChecksHeightsAndPitchAtTheScale) {
    using R = LocalRow;
    struct Case {
        const char* name;
        std::vector<LocalRow> rows;
        double scale;
        bool want;
    };
    const Case cases[] = {
        {"no rows", {}, 0.9, true},
        {"height 6", {R{10, 16}}, 0.9, false},
        {"height 7", {R{10, 17}}, 0.9, true},
        {"height 16", {R{10, 26}}, 0.9, true},
        {"height 17", {R{10, 27}}, 0.9, false},
        {"pitch 40", {R{10, 20}, R{50, 60}}, 0.9, false},
        {"pitches 15", {R{10, 20}, R{25, 35}}, 0.9, true},
        {"pitch 10", {R{10, 20}, R{20, 30}}, 0.9, false},
        {"pitch 11", {R{10, 20}, R{21, 31}}, 0.9, true},
        {"a smaller next top wraps to a huge step: the bottoms decide", {R{30, 40}, R{25, 35}}, 0.9, true},
        {"height 14 at scale 1.8", {R{10, 24}}, 1.8, true},
        {"height 13 at scale 1.8", {R{10, 23}}, 1.8, false},
    };
    for (const auto& c : cases) EXPECT_EQ(local_rows_fit_scale(c.rows, c.scale), c.want) << c.name;
}

}  // namespace
}  // namespace vantrel::domain::localwatch
