/*
 * Checks the way from a picture to one text per list row: pixels are cut and enlarged into a
 * strip, recognised words are sorted back into rows, and whole reads join these steps. Synthetic
 * pictures hold coordinates or row numbers in their colours, so expected values can be worked out
 * by hand. Tests that swap the recogniser do so through ScopedRecogniser, because
 * set_text_recogniser changes it for whoever reads next. The last two tests draw a window, find
 * its rows and read the names without a double.
 */
#include "app/ocr/ocr.hpp"

#include "domain/localwatch/local_frame.hpp"
#include "domain/localwatch/pictures.hpp"
#include "synth/local_window.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/picture_paint.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace vantrel::app {
namespace {

using domain::localwatch::MarkKind;

// Puts a recogniser double in place for one test.
class ScopedRecogniser {
public:
    // set_text_recogniser returns the recogniser it replaces. Keeping that lets the destructor put
    // it back even when a failed ASSERT leaves the test early.
    explicit ScopedRecogniser(TextRecogniser r) : previous_(set_text_recogniser(std::move(r))) {}
    ~ScopedRecogniser() { set_text_recogniser(previous_); }

private:
    TextRecogniser previous_;
};

// A picture whose red channel is the source row and green the source column
// (both below 256), so each strip byte says where it was taken from.
Picture rows_and_columns(uint32_t w, uint32_t h) {
    Picture p = test::filled_picture(w, h, {0, 0, 0});
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* px = p.pixels.data() + p.offset(x, y);
            px[0] = static_cast<uint8_t>(y);
            px[1] = static_cast<uint8_t>(x);
        }
    return p;
}

TEST(RgbToGrey, WeighsTheChannelsAndDropsAPartialPixel) {
    // White must stay 255 although the single channels give 76 + 149 + 29 = 254: the weighted
    // channels are added first and the fraction is dropped once, at the end.
    EXPECT_EQ(rgb_to_grey(std::vector<uint8_t>{255, 255, 255}), std::vector<uint8_t>{255});
    EXPECT_EQ(rgb_to_grey(std::vector<uint8_t>{255, 0, 0, 0, 255, 0, 0, 0, 255, 9}),
              (std::vector<uint8_t>{76, 149, 29}));
    EXPECT_TRUE(rgb_to_grey(std::vector<uint8_t>{1, 2}).empty());
}

TEST(LocalOcrStrip, EnlargesEachRowWithItsMarginsFourTimes) {
    // One row 10 .. 22 of a 200 x 300 picture, names from column 30: 680 x 88.
    const Picture p = rows_and_columns(200, 300);
    // Rows are half-open: 10 .. 22 is 12 source rows. Two margin rows on each side make 16, four
    // times that is 64, and 24 black rows give 88. The width is (200 - 30) × 4 = 680.
    const LocalRow row{10, 22, MarkKind::none};
    const auto strip = build_local_ocr_strip(p.pixels, 200, 300, 30, std::span(&row, 1));
    ASSERT_EQ(strip.picture.width, 680u);
    ASSERT_EQ(strip.picture.height, 88u);
    EXPECT_EQ(strip.offsets, std::vector<uint32_t>{0});
    struct Case {
        uint32_t strip_x, strip_y;
        test::Rgb want;   // (source row, source column, 0)
    };
    // Strip position s reads source position start + (s + 0.5) / 4 - 0.5. With the start at row 8,
    // strip row 5 gives 8 + 1.375 - 0.5 = 8.875. The colours rise by one per row and column, so a
    // blend of two neighbours is the rounded position.
    const Case cases[] = {
        {0, 0, {8, 30, 0}},      // two rows above the text
        {4, 5, {9, 31, 0}},      // 8.875 and 30.625 round up
        {2, 2, {8, 30, 0}},      // 8.125 and 30.125 round down
        {679, 63, {23, 199, 0}}, // the last enlarged row: 23.375; the last column clamped to 199
        {0, 64, {0, 0, 0}},      // 24 black rows follow
        {679, 87, {0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(test::pixel_at(strip.picture, c.strip_x, c.strip_y), c.want) << c.strip_x << "," << c.strip_y;
}

TEST(LocalOcrStrip, ClampsAtThePictureEdgesAndStacksRows) {
    const Picture p = rows_and_columns(50, 40);
    // The first row has no room for its upper margin: the start is held at 0 and the height stays
    // 9 + 4. The second runs from 28 for 14 rows, two beyond the picture's 40.
    const std::vector<LocalRow> rows = {{0, 9, MarkKind::none}, {30, 40, MarkKind::red}, {20, 25, MarkKind::blue}};
    const auto strip = build_local_ocr_strip(p.pixels, 50, 40, 10, rows);
    // Heights: min(9 + 4, 40) = 13, 14 and 9 source rows.
    EXPECT_EQ(strip.offsets, (std::vector<uint32_t>{0, 4 * 13 + 24, 4 * 13 + 24 + 4 * 14 + 24}));
    EXPECT_EQ(strip.picture.height, 4u * 13 + 24 + 4 * 14 + 24 + 4 * 9 + 24);
    EXPECT_EQ(test::pixel_at(strip.picture, 0, 0)[0], 0) << "a row at the top starts at source row 0";
    const uint32_t second = strip.offsets[1];
    EXPECT_EQ(test::pixel_at(strip.picture, 0, second)[0], 28);
    EXPECT_EQ(test::pixel_at(strip.picture, 0, second + 4 * 14 - 1)[0], 39) << "the last source row repeats";
    // Strip row 44 of this part falls on source row 28 + 10.625 = 38.625, which rounds to 39; the
    // rows after it round to 39 or are held there.
    EXPECT_EQ(test::pixel_at(strip.picture, 0, second + 4 * 14 - 12)[0], 39);

    EXPECT_TRUE(build_local_ocr_strip(p.pixels, 50, 40, 50, rows).offsets.empty()) << "x0 at the width";
    EXPECT_TRUE(build_local_ocr_strip(std::span(p.pixels).first(100), 50, 40, 10, rows).offsets.empty())
        << "bytes short of the picture";
}

RecognisedWord word(std::string text, double y, uint64_t line) { return {std::move(text), 0, y, 10, 10, line}; }

TEST(RowTextsFromWords, GivesEachLineToTheRowItStartsIn) {
    // A line belongs to the last row that starts at or above its top, with a little slack: 86.5
    // already counts for the row at 88, 85.5 still belongs to the one at 0, and -3 is too far
    // above the first row to fit.
    const std::vector<uint32_t> offsets = {0, 88, 176};
    // Comparisons with NaN are false, so its place in the line matters to a search for the
    // smallest top. Both orders are tried, and both must end at 100, the second row.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<RecognisedWord> words;
        std::vector<std::string> want;
    };
    // Words join in the order given, not by height. Bars at the end of the joined line and the
    // outer blanks are removed, so "Ann ||" becomes "Ann". A line left empty doesn't claim its
    // row, so a later one can; otherwise the first line keeps it.
    const Case cases[] = {
        {"words of a line joined", {word("Alpha", 10, 0), word("Beta", 12, 0)}, {"Alpha Beta", "", ""}},
        {"a second line in the same band is dropped", {word("Alpha", 10, 0), word("Beta", 40, 1)}, {"Alpha", "", ""}},
        {"1.5 rows above the next row's start", {word("Alpha", 10, 0), word("Beta", 86.5, 1)}, {"Alpha", "Beta", ""}},
        {"2.5 rows above it", {word("Alpha", 85.5, 0)}, {"Alpha", "", ""}},
        {"a blank line leaves the row for a later one", {word(" ", 100, 0), word("Gamma", 120, 1)}, {"", "Gamma", ""}},
        {"trimmed", {word("  Delta", 180, 0), word("", 181, 0)}, {"", "", "Delta"}},
        {"the line's top is its highest word", {word("Late", 200, 0), word("Early", 80, 0)}, {"Late Early", "", ""}},
        {"a NaN never wins the top", {word("A", 100, 0), word("B", nan, 0)}, {"", "A B", ""}},
        {"a NaN first word takes the next top", {word("A", nan, 0), word("B", 100, 0)}, {"", "A B", ""}},
        {"a line that fits no row", {word("Up", -3, 0)}, {"", "", ""}},
        {"equal line numbers far apart stay one line", {word("A", 10, 4), word("B", 190, 4)}, {"A B", "", ""}},
        // Where the scrollbar crosses the names its bar is read at the end of the line.
        {"the scrollbar's bar after a name", {word("Qua", 10, 0), word("Harne", 10, 0), word("|", 11, 0)},
         {"Qua Harne", "", ""}},
        {"a bar read onto the name, and two", {word("Qua Harne|", 90, 0), word("Ann ||", 180, 1)},
         {"", "Qua Harne", "Ann"}},
        {"a bar alone leaves the row for a later line", {word("|", 100, 0), word("Gamma", 120, 1)}, {"", "Gamma", ""}},
        {"a bar inside the line is text", {word("A", 10, 0), word("|", 10, 0), word("B", 10, 0)}, {"A | B", "", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(row_texts_from_words(c.words, offsets), c.want) << c.name;
}

// Each source row band painted with grey 10 × (row + 1); the double reads
// every run of non-black strip rows as one line "r{n}", n from the run's
// brightest grey.
Picture banded(uint32_t rows) {
    Picture p = test::filled_picture(40, rows * 12, {0, 0, 0});
    for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t v = static_cast<uint8_t>(10 * (r + 1));
        test::paint(p, 0, r * 12 + 2, 40, 8, {v, v, v});
    }
    return p;
}

std::vector<LocalRow> band_rows(uint32_t rows) {
    std::vector<LocalRow> out;
    for (uint32_t r = 0; r < rows; ++r) out.push_back({r * 12 + 2, r * 12 + 10, MarkKind::none});
    return out;
}

struct BandReader {
    std::vector<int>* heights;
    Result<std::vector<RecognisedWord>> operator()(std::span<const uint8_t> grey, int w, int h) const {
        heights->push_back(h);
        std::vector<RecognisedWord> words;
        int run_start = -1, brightest = 0;
        // One step past the last row, taken as black, closes a run that reaches the bottom. Column
        // 0 is enough because the bands span the full width.
        for (int y = 0; y <= h; ++y) {
            const int v = y < h ? grey[static_cast<size_t>(y) * w] : 0;
            if (v != 0 && run_start < 0) run_start = y, brightest = 0;
            // Enlarging blends a band's edges with the black margins, so only its inner rows keep
            // the full grey. A brightest value of 30 gives 30 / 10 - 1 = 2, hence "r2".
            brightest = std::max(brightest, v);
            if (v == 0 && run_start >= 0) {
                // run_start counts from the top of the part handed in, not of the whole strip, so
                // local_ocr_read has to add the part's place back. Line numbers start at 0 again
                // in each part as well.
                words.push_back(word(fmt::format("r{}", brightest / 10 - 1), run_start, words.size()));
                run_start = -1;
            }
        }
        return words;
    }
};

TEST(LocalOcrRead, SplitsATallStripAtRowsAndMapsEveryLineBack) {
    const Picture p = banded(5);
    const auto rows = band_rows(5);
    // Each row: 4 × 12 + 24 = 72 strip rows; parts of 1, 2 or all 5 rows.
    const std::vector<std::string> want = {"r0", "r1", "r2", "r3", "r4"};
    // At 200 and at 150 two rows fit (144) and a third (216) doesn't; at 72 one row fits exactly;
    // at 10000 all 360 strip rows go in one call.
    for (int max_side : {10000, 200, 150, 72}) {
        std::vector<int> heights;
        ScopedRecogniser double_({BandReader{&heights}, max_side});
        EXPECT_EQ(local_ocr_read(p.pixels, p.width, p.height, 0, rows), want) << max_side;
        int sum = 0;
        for (int h : heights) {
            EXPECT_LE(h, max_side);
            sum += h;
        }
        EXPECT_EQ(sum, 5 * 72) << max_side << ": every strip row recognised once";
    }
}

TEST(LocalOcrRead, AFailureIsLoggedAndLeavesEveryRowEmpty) {
    ScopedRecogniser failing({[](std::span<const uint8_t>, int, int) -> Result<std::vector<RecognisedWord>> {
                                  return std::unexpected(Error{"no recogniser for English"});
                              },
                              10000});
    test::LogCapture log;
    const Picture p = banded(3);
    // A failed read still gives one text per row, so texts and rows keep matching by index. The
    // calls at the end, with nothing to read, give no texts at all.
    EXPECT_EQ(local_ocr_read(p.pixels, p.width, p.height, 0, band_rows(3)), (std::vector<std::string>(3)));
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"WARN vantrel::ocr: Windows couldn't read the text (no recogniser for English)"}));
    EXPECT_EQ(ocr_image_text(p.pixels, 40, 36).error().text, "Windows couldn't read the text (no recogniser for English)");

    EXPECT_TRUE(local_ocr_read(p.pixels, p.width, p.height, 40, band_rows(3)).empty()) << "x0 at the width";
    EXPECT_TRUE(local_ocr_read(p.pixels, p.width, p.height, 0, {}).empty()) << "no rows";
}

TEST(OcrImageText, RefusesPicturesTheBytesDontHold) {
    const std::vector<uint8_t> bytes(30);
    EXPECT_EQ(ocr_image_text(bytes, 0, 5).error().text, "Windows couldn't read the text (the picture has no pixels)");
    EXPECT_EQ(ocr_image_text(bytes, 4, 3).error().text,
              "Windows couldn't read the text (the picture's bytes are fewer than its size needs)");
    EXPECT_EQ(ocr_image_text(std::vector<uint8_t>(3 * 32768), 32768, 1).error().text,
              "Windows couldn't read the text (the picture is 32768×1 pixels; Tesseract takes at most 32767 a side)");
}

struct DrawnList {
    Picture list;
    std::vector<LocalRow> rows;
    uint32_t x0 = 0;
};

// Builds the input of a real read: draws a window, crops it from the divider to the right edge and
// finds the rows in that crop, so rows and x0 count from the crop's own edges. x0 is the right end
// of the marks, which keeps them out of the strip. The spec and the geometry have to use the same
// scale.
DrawnList five_names(const std::vector<std::string>& names) {
    synth::LocalWindowSpec spec;
    spec.scale = 1.0;
    const MarkKind marks[] = {MarkKind::red, MarkKind::none, MarkKind::blue, MarkKind::orange, MarkKind::grey};
    for (size_t i = 0; i < names.size(); ++i) spec.members.push_back({names[i], marks[i % 5]});
    const auto drawn = synth::draw_local_window(spec);
    const auto g = domain::localwatch::list_geometry_at_scale(1.0);
    DrawnList out;
    out.list = domain::localwatch::capture_crop(drawn.picture, drawn.divider_x, 0, drawn.picture.width - drawn.divider_x,
                                                drawn.picture.height);
    out.rows = domain::localwatch::find_local_rows(out.list, g);
    out.x0 = g.mark_right;
    return out;
}

const std::vector<std::string> kFiveNames = {"Arkon Vell", "Sera Tidewalker", "Quill Maro", "Tovan Ress",
                                             "Zeta Pilotman"};

TEST(LocalOcrRead, TesseractReadsTheNamesOfADrawnList) {
    const DrawnList d = five_names(kFiveNames);
    ASSERT_EQ(d.rows.size(), 5u);
    test::LogCapture log;
    EXPECT_EQ(local_ocr_read(d.list.pixels, d.list.width, d.list.height, d.x0, d.rows), kFiveNames);
    EXPECT_TRUE(log.lines().empty());
}

TEST(LocalOcrRead, ThreadsReadAtOnceEachWithAnEngineOfItsOwn) {
    const DrawnList d = five_names(kFiveNames);
    std::vector<std::vector<std::string>> read(3);
    {
        // jthread joins when destroyed, so leaving the block waits for all three reads before the
        // results are compared.
        std::vector<std::jthread> readers;
        for (auto& out : read)
            readers.emplace_back([&] { out = local_ocr_read(d.list.pixels, d.list.width, d.list.height, d.x0, d.rows); });
    }
    for (const auto& texts : read) EXPECT_EQ(texts, kFiveNames);
}

}  // namespace
}  // namespace vantrel::app
