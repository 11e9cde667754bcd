/*
 * Draws small synthetic pictures and checks how list rows are read from them, from pixel geometry
 * up to the full search. The first tests pin single steps: scaled sizes, a row's brightness
 * threshold and text count, and the mark beside a run of rows. The later ones draw blocks into a
 * ListFixture and compare whole results, first from scan_local_rows, then from find_local_rows,
 * which may brighten the picture before it looks for runs. Pixel positions in the cases depend on
 * the shared g09, so changing that geometry moves the limits they sit on.
 */
#include "domain/localwatch/local_rows.hpp"

#include "tests/support/picture_paint.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace vantrel::domain::localwatch {
namespace {

using test::filled_picture;
using test::paint;
using test::Rgb;

// At this scale the mark area is columns 5 to 18, the text area starts at column 21, text_indent
// is 24, rows_top 33 and header_bottom 56.
const ListGeometry g09 = list_geometry_at_scale(0.9);

constexpr Rgb kDark{15, 15, 15};
constexpr Rgb kText{220, 220, 220};
constexpr Rgb kRed{200, 40, 40};
constexpr Rgb kBlue{35, 95, 215};
constexpr Rgb kGreen{45, 170, 55};
constexpr Rgb kPurple{165, 60, 200};
constexpr Rgb kOrange{235, 135, 25};
constexpr Rgb kOther{130, 40, 40};   // coloured, of no clear colour
constexpr Rgb kWhite{230, 230, 230};

// Puts `count` pixels of a colour into the mark area (columns mark_left to
// mark_right - 1 at scale 0.9) from row `row` on, in reading order, after the
// `skip` pixels already placed there.
void mark_pixels(Picture& p, uint32_t row, uint32_t skip, uint32_t count, Rgb colour) {
    // 14 columns at this scale, so pixel 20 lands in the second row, at column 5 + 6 = 11.
    const uint32_t cols = g09.mark_right - g09.mark_left;
    for (uint32_t i = skip; i < skip + count; ++i) paint(p, g09.mark_left + i % cols, row + i / cols, 1, 1, colour);
}

TEST(ListGeometry, IsEachBaseSizeAtTheScaleRoundedHalvesAway) {
    struct Case {
        double scale;
        ListGeometry want;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The sizes are scaled from whole numbers at scale 1.8, not 1.0. The third is 48 there, so
    // scale 1.25 gives 48 × 1.25 / 1.8 = 33.3, hence 33, where going through the rounded 27 of
    // scale 1.0 would give 34. Negative and NaN scales yield zeros, and sizes too large for 32
    // bits stop at 4294967295.
    const Case cases[] = {
        {0.9, {33, 56, 24, 34, 5, 19, 21, 16, 66}},
        {1.8, {66, 112, 48, 68, 10, 38, 42, 32, 132}},
        {1.0, {37, 62, 27, 38, 6, 21, 23, 18, 73}},
        {1.25, {46, 78, 33, 47, 7, 26, 29, 22, 92}},
        {-1.0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {nan, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {1e12, {4294967295u, 4294967295u, 4294967295u, 4294967295u, 4294967295u, 4294967295u, 4294967295u,
                4294967295u, 4294967295u}},
    };
    for (const auto& c : cases) EXPECT_EQ(list_geometry_at_scale(c.scale), c.want) << c.scale;
}

TEST(MarkKind, NamesAreTheWordsTextsUse) {
    const std::pair<MarkKind, std::string_view> names[] = {
        {MarkKind::none, "no standing"}, {MarkKind::blue, "blue"},   {MarkKind::green, "green"},
        {MarkKind::purple, "fleet"},     {MarkKind::grey, "neutral"}, {MarkKind::orange, "orange"},
        {MarkKind::red, "red"},          {MarkKind::unknown, "other"},
    };
    for (const auto& [mark, name] : names) EXPECT_EQ(mark_name(mark), name) << static_cast<int>(mark);
}

// A row's threshold is the middle brightness of its text area plus 35, but at least 150. Row 0
// gives 150 + 35 = 185, which only the pixel of 190 passes; the dark rows give 15 + 35 = 50 and
// are raised to 150.
TEST(RowText, ThresholdIsTheUpperMedianPlus35AndCountsNeedLowSpread) {
    // Ten text-area pixels (columns 21 to 30): brightness 100, 110, ..., 190.
    Picture p = filled_picture(31, 3, kDark);
    for (uint32_t i = 0; i < 10; ++i) {
        const uint8_t v = static_cast<uint8_t>(100 + 10 * i);
        paint(p, 21 + i, 0, 1, 1, {v, v, v});
    }
    paint(p, 0, 0, 21, 1, {250, 250, 250});   // left of the text area: not counted
    // Brighter than row 2's threshold of 150, yet a spread of 70 keeps these pixels out of the
    // count.
    paint(p, 21, 2, 2, 1, {250, 180, 180});    // bright but coloured
    const auto T = row_text_thresholds(p, g09);
    EXPECT_EQ(T, (std::vector<uint32_t>{185, 150, 150})) << "position 5 of 10 sorted values is 150";
    EXPECT_EQ(row_text_counts(p, g09, T), (std::vector<uint32_t>{1, 0, 0}));

    const Picture narrow = filled_picture(21, 2, kWhite);
    EXPECT_EQ(row_text_thresholds(narrow, g09), (std::vector<uint32_t>{150, 150}));
}

TEST(StandingMark, DecidesByCountsThenTheColourRulesInOrder) {
    struct Run {
        Rgb colour;
        uint32_t count;
    };
    struct Case {
        const char* name;
        std::vector<Run> runs;   // in reading order through the mark area
        MarkKind want;
    };
    // Several cases sit on either side of a limit: 30 coloured pixels need 4 bright ones to make a
    // mark, 12 bright ones make a grey mark where 11 don't, and against 40 pixels of no clear
    // colour 8 orange ones are enough but 7 are not.
    const Case cases[] = {
        {"a clear red icon", {{kRed, 60}}, MarkKind::red},
        {"blue", {{kBlue, 45}}, MarkKind::blue},
        {"green", {{kGreen, 45}}, MarkKind::green},
        {"purple before blue", {{kPurple, 45}}, MarkKind::purple},
        {"orange", {{kOrange, 45}}, MarkKind::orange},
        {"only colours of no rule", {{kOther, 45}}, MarkKind::unknown},
        {"30 coloured and 3 bright: too few", {{kRed, 30}, {kWhite, 3}}, MarkKind::none},
        {"30 coloured and 4 bright: an icon", {{kRed, 30}, {kWhite, 4}}, MarkKind::red},
        {"19 coloured, 12 bright: grey", {{kRed, 19}, {kWhite, 12}}, MarkKind::grey},
        {"19 coloured, 11 bright: none", {{kRed, 19}, {kWhite, 11}}, MarkKind::none},
        {"12 bright alone: grey", {{kWhite, 12}}, MarkKind::grey},
        {"20 blue then 20 red: the later colour wins the tie", {{kBlue, 20}, {kRed, 20}}, MarkKind::red},
        {"20 red then 20 blue", {{kRed, 20}, {kBlue, 20}}, MarkKind::blue},
        {"21 blue then 20 red: more wins", {{kBlue, 21}, {kRed, 20}}, MarkKind::blue},
        {"7 orange and 40 of no colour", {{kOrange, 7}, {kOther, 40}}, MarkKind::unknown},
        {"8 orange and 40 of no colour", {{kOrange, 8}, {kOther, 40}}, MarkKind::orange},
    };
    for (const auto& c : cases) {
        Picture p = filled_picture(60, 120, kDark);
        uint32_t placed = 0;
        for (const auto& run : c.runs) {
            // Row 57 is y0 - 3, the first row looked at for the run 60 to 70. Passing `placed` as
            // the skip lays each colour after the one before it, and in the ties that order
            // decides the result.
            mark_pixels(p, 57, placed, run.count, run.colour);
            placed += run.count;
        }
        EXPECT_EQ(standing_mark(p, g09, 60, 70), c.want) << c.name;
    }
}

TEST(StandingMark, JudgesAgainstTheMarginAndOnlyNearTheRun) {
    // On a grey margin of 100, a pixel of 150 is not 60 brighter than it.
    Picture grey_margin = filled_picture(60, 120, {100, 100, 100});
    // 50 above the margin falls short of 60. If these 20 pixels counted as bright they would
    // already make a grey mark, which takes only 12.
    mark_pixels(grey_margin, 60, 0, 20, {150, 150, 150});
    EXPECT_EQ(standing_mark(grey_margin, g09, 60, 70), MarkKind::none);
    mark_pixels(grey_margin, 60, 20, 12, {230, 230, 230});
    EXPECT_EQ(standing_mark(grey_margin, g09, 60, 70), MarkKind::grey);

    // Rows y0 - 3 to y1 + 2 are looked at: an icon starting at y1 + 3 is not.
    Picture below = filled_picture(60, 120, kDark);
    mark_pixels(below, 73, 0, 60, kRed);
    EXPECT_EQ(standing_mark(below, g09, 60, 70), MarkKind::none);
    mark_pixels(below, 70, 0, 42, kRed);   // rows 70 to 72
    EXPECT_EQ(standing_mark(below, g09, 60, 70), MarkKind::red);

    // A mark_left that rounds to 0 leaves no margin: the background is black,
    // not a read of column 0 or a wrapped range.
    ListGeometry tiny = list_geometry_at_scale(0.05);
    ASSERT_EQ(tiny.mark_left, 0u);
    Picture small = filled_picture(4, 20, kDark);
    EXPECT_EQ(standing_mark(small, tiny, 5, 10), MarkKind::none);
}

// A Local member list of hand-made blocks: each "name" a bright block.
struct ListFixture {
    // 120 columns leave 99 in the text area. A block 30 wide keeps the middle brightness of its
    // rows dark, so their threshold stays at 150; one of 50 or more would lift it to 220 + 35 =
    // 255 and hide itself.
    Picture p = filled_picture(120, 200, kDark);
    void name(uint32_t top, uint32_t rows, uint32_t x = 22, uint32_t width = 30) { paint(p, x, top, width, rows, kText); }
    void icon(uint32_t top, Rgb colour, uint32_t count = 60) { mark_pixels(p, top, 0, count, colour); }
};

// The second number of a LocalRow is the row after the last one, so 9 rows from row 60 on read
// {60, 69}.
TEST(ScanLocalRows, FindsRunsAndKeepsThoseThatLookLikeMembers) {
    struct Case {
        const char* name;
        std::function<void(ListFixture&)> draw;
        std::vector<LocalRow> want;
    };
    // Six rows are dropped and seven kept. Without an icon the text may start at column 48 but not
    // 49, and the margin may hold one text pixel but not two. Runs starting above row 56 meet
    // stricter rules: text right of column 24 or a grey icon drops them, and a tall one has to end
    // below row 66, so 40 + 18 = 58 is dropped while 48 + 19 = 67 stays.
    const Case cases[] = {
        {"two plain names", [](ListFixture& f) { f.name(60, 9), f.name(80, 9); },
         {{60, 69, MarkKind::none}, {80, 89, MarkKind::none}}},
        {"rows of 2 text pixels never start a run", [](ListFixture& f) { f.name(60, 9, 22, 2); }, {}},
        {"a run of 6 rows is dropped", [](ListFixture& f) { f.name(60, 6); }, {}},
        {"text at y0 + 6 makes 7 rows", [](ListFixture& f) { f.name(60, 7); }, {{60, 67, MarkKind::none}}},
        {"a run starting 6 rows above the bottom", [](ListFixture& f) { f.name(194, 6); }, {}},
        {"a gap shorter than y0 + 6 joins", [](ListFixture& f) { f.name(60, 3), f.name(64, 4); },
         {{60, 68, MarkKind::none}}},
        {"red icon, text starting far right", [](ListFixture& f) { f.name(60, 9, 60), f.icon(60, kRed); },
         {{60, 69, MarkKind::red}}},
        {"no icon, text starting at 2 x text_indent", [](ListFixture& f) { f.name(60, 9, 48); },
         {{60, 69, MarkKind::none}}},
        {"no icon, text starting right of it", [](ListFixture& f) { f.name(60, 9, 49); }, {}},
        {"no icon, one text pixel in the margin", [](ListFixture& f) { f.name(60, 9), paint(f.p, 2, 62, 1, 1, kText); },
         {{60, 69, MarkKind::none}}},
        {"no icon, two text pixels in the margin", [](ListFixture& f) { f.name(60, 9), paint(f.p, 2, 62, 1, 2, kText); },
         {}},
        {"grey icon in the header band", [](ListFixture& f) { f.name(50, 9, 24), f.icon(50, kWhite, 20); }, {}},
        {"grey icon at header_bottom", [](ListFixture& f) { f.name(56, 9, 24), f.icon(56, kWhite, 20); },
         {{56, 65, MarkKind::grey}}},
        {"header band text right of text_indent", [](ListFixture& f) { f.name(40, 9, 25), f.icon(40, kRed); }, {}},
        {"tall header-band run ending by row 66", [](ListFixture& f) { f.name(40, 18); }, {}},
        {"tall header-band run ending below row 66", [](ListFixture& f) { f.name(48, 19); },
         {{48, 67, MarkKind::none}}},
        {"rows above rows_top are the header", [](ListFixture& f) { f.name(10, 9), f.name(40, 9); },
         {{40, 49, MarkKind::none}}},
        {"a jump of 50 drops the rows after it", [](ListFixture& f) { f.name(40, 9), f.name(60, 9), f.name(80, 9), f.name(130, 9); },
         {{40, 49, MarkKind::none}, {60, 69, MarkKind::none}, {80, 89, MarkKind::none}}},
        {"a jump of 34 does not", [](ListFixture& f) { f.name(40, 9), f.name(74, 9); },
         {{40, 49, MarkKind::none}, {74, 83, MarkKind::none}}},
    };
    for (const auto& c : cases) {
        ListFixture f;
        c.draw(f);
        EXPECT_EQ(scan_local_rows(f.p, g09), c.want) << c.name;
    }
}

// The 21st brightest colourless pixel is brought up to 200, by a factor of at most 2.5. A value of
// 80 needs exactly 2.5; 79 would need 2.53, so that picture stays as it is and its text remains
// under the threshold of 150.
TEST(FindLocalRows, BrightensADimListFirst) {
    struct Case {
        const char* name;
        uint8_t text;
        bool found;
    };
    const Case cases[] = {
        {"21st brightest 100: scaled by 2", 100, true},
        {"21st brightest 80: scaled by 2.5", 80, true},
        {"21st brightest 79: searched as it is", 79, false},
        {"21st brightest 190: searched as it is", 190, true},
    };
    for (const auto& c : cases) {
        ListFixture f;
        paint(f.p, 22, 60, 30, 9, {c.text, c.text, c.text});
        EXPECT_EQ(!find_local_rows(f.p, g09).empty(), c.found) << c.name;
        // The plain scan must miss the texts of 100, 80 and 79, which shows that the first two
        // were found through the brightening.
        EXPECT_TRUE(scan_local_rows(f.p, g09).empty() || c.text > 150) << c.name;
    }

    // The decision counts colourless pixels only (spread up to 29). Text of
    // spread 40 is left out of it, so 20 grey pixels elsewhere are too few to
    // brighten by and 21 are enough.
    for (uint32_t greys : {20u, 21u}) {
        Picture p = filled_picture(120, 200, {0, 0, 255});
        // With a mean of 143 and a spread of 40 this is no text yet. Doubled and held at 255 it
        // becomes {240, 255, 255}, which is bright enough and has a spread of only 15. The blue
        // background is far too coloured to add to the grey count.
        paint(p, 22, 60, 30, 9, {120, 150, 160});
        for (uint32_t i = 0; i < greys; ++i) paint(p, 22 + i, 150, 1, 1, {100, 100, 100});
        EXPECT_EQ(find_local_rows(p, g09).size(), greys == 21 ? 1u : 0u) << greys << " grey pixels";
    }
}

TEST(FindLocalRows, NothingInPicturesTooSmallDarkOrShort) {
    EXPECT_TRUE(find_local_rows(filled_picture(21, 200, kText), g09).empty()) << "no wider than text_left";
    EXPECT_TRUE(find_local_rows(filled_picture(120, 33, kText), g09).empty()) << "no taller than rows_top";
    EXPECT_TRUE(find_local_rows(filled_picture(120, 200, {20, 20, 20}), g09).empty()) << "uniformly dark";
    ListFixture f;
    f.name(60, 9);
    // With its last byte the picture would yield one row, so the empty result comes from the
    // missing byte alone.
    f.p.pixels.resize(f.p.pixels.size() - 1);
    EXPECT_TRUE(find_local_rows(f.p, g09).empty()) << "bytes short of the size";
}

}  // namespace
}  // namespace vantrel::domain::localwatch
