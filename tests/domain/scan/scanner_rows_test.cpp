#include "domain/scan/scanner_rows.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::domain::scan {
namespace {

OcrWord word(std::string text, double x, double y, double w = 30, double h = 10) {
    return OcrWord{std::move(text), x, y, w, h};
}

TEST(SignatureId, HasTheScannersShape) {
    const std::pair<std::string_view, bool> cases[] = {
        {"ABC-123", true},  {"ABC", true},       {"AB1-123", true},   {"ØRE-456", true},   {"ABC–1234", true},
        {"A12-345", false}, {"ABCD-12", false},  {"abc-123", false},  {"ABC 123", false},  {"ABC-12345", false},
        {"ÉTÉ-100", true},  {"AB", false},       {"", false},
    };
    for (auto [text, want] : cases) EXPECT_EQ(looks_like_sig_id(text), want) << text;

    const std::vector<OcrWord> words = {word("ABC-123", 0, 0), word("Name", 50, 0), word("XYZ", 0, 20)};
    EXPECT_EQ(sig_id_words(words), (std::vector<OcrWord>{words[0], words[2]}));
}

TEST(Median, SortsInTheTotalOrderAndTakesTheUpperMiddle) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(median({3, 1, 2}), 2);
    EXPECT_EQ(median({4, 1, 3, 2}), 3);
    EXPECT_EQ(median({}), std::nullopt);
    EXPECT_EQ(median({nan, 5, 1}), 5);   // a NaN sorts last and breaks nothing
}

TEST(RowGrouping, JudgesARowByItsFirstValue) {
    RowPositions rows;
    for (double y : {10.0, 15.0, 20.0}) add_to_row(rows, 6, y);
    EXPECT_EQ(rows, (RowPositions{{10, 15}, {20}}));
    EXPECT_EQ(row_gaps(std::vector<double>{100, 120, 141}), (std::vector<double>{20, 21}));
    EXPECT_EQ(row_gaps(std::vector<double>{100}), std::vector<double>{});

    const std::vector<OcrWord> words = {word("Site", 10, 0), word("Site", 200, 0), word("Wormhole", 300, 0),
                                        word("Sit", 400, 0)};
    EXPECT_EQ(kind_words(words, 100), (std::vector<OcrWord>{words[1], words[2]}));
}

// A Probe Scanner of three rows: id at x 0, name at 100, group at 300, signal
// at 450; rows centred at 15, 35 and 55.
class ScannerRowTest : public ::testing::Test {
protected:
    std::vector<OcrWord> words = {
        word("ABC-123", 0, 10),  word("Angel", 100, 10), word("Hideaway", 140, 10), word("Combat", 300, 10),
        word("Site", 345, 10),   word("45,3%", 450, 10),
        word("DEF-456", 0, 30),  word("Wormhole", 300, 30), word("104%", 450, 30),   word("12.5%", 500, 30),
        word("GHI-789", 0, 50),  word("Unstable", 100, 50), word("5%", 180, 50),    word("Wormhoie", 300, 50),
        word("%", 450, 50),
    };
    RowContext ctx{words, 6, 0, 1};
    const std::vector<std::string> known = {"Angel Hideaway", "Unstable Wormhole"};
};

TEST_F(ScannerRowTest, FindsTheColumnsAndBuildsEachRow) {
    const std::vector<double> rows = {15, 35, 55};
    EXPECT_EQ(group_column_xs(rows, ctx), (std::vector<double>{300, 300, 300}));
    EXPECT_EQ(name_column_xs(rows, ctx, 300, 5), (std::vector<double>{100, 100}));   // the middle row has no name
    EXPECT_EQ(words_on_row(ctx, 35).size(), 3u);

    const auto built = build_scanner_rows(rows, ctx, 300, 5, 100, known);
    ASSERT_EQ(built.size(), 3u);
    EXPECT_EQ(built[0], (ScannerRow{"Angel Hideaway", "Combat Site", 45.3, 15}));
    EXPECT_EQ(built[1], (ScannerRow{"", "Wormhole", 12.5, 35}));    // 104% is no signal; the next word is
    // "5%" is no name word, but the row's signal.
    EXPECT_EQ(built[2], (ScannerRow{"Unstable Wormhole", "Wormhole", 5, 55}));
}

TEST_F(ScannerRowTest, LeavesOutWhatItCantPlace) {
    // Unknown Name column: every name is empty. Unknown Group column: no word
    // lies right of it, so no group, and the names reach to the row's end.
    const auto no_name = build_scanner_row(ctx, 300, 5, std::nullopt, known, 15);
    EXPECT_EQ(no_name.name, "");
    EXPECT_EQ(no_name.group, "Combat Site");
    const auto no_group = build_scanner_row(ctx, std::nullopt, 5, 100, known, 35);
    EXPECT_EQ(no_group.group, "");
    EXPECT_EQ(no_group.signal, 12.5);

    // Words within 30 px of the id column's edge belong to the id.
    RowContext near_ids{words, 6, 80, 1};
    EXPECT_EQ(name_column_x(near_ids, 300, 5, 15), 140);
    EXPECT_EQ(group_column_x(ctx, 75), std::nullopt);
}

}  // namespace
}  // namespace vantrel::domain::scan
