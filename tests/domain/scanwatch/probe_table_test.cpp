/*
 * Checks how recognised words become a probe table: the rows, the edges of the id cell, the
 * filtered count and whether the list looks whole. Drawn windows supply realistic words together
 * with the true row centres to compare against. Words placed by hand let the spacing tests sit
 * right at a limit. Both kinds go through the same read function, which takes a lower limit and a
 * scale and gives no table when it finds no ids.
 */
#include "domain/scanwatch/probe_table.hpp"

#include "synth/scanner_windows.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vantrel::domain::scanwatch {
namespace {

const std::vector<synth::ProbeResult> kThree = {
    {"ABC-123", "", "Cosmic Signature", "12.5%"},
    {"DEF-456", "Unstable Wormhole", "Wormhole", "100.0%"},
    {"GHI-789", "Ruined Sansha Temple Site", "Relic Site", "100.0%"},
};

std::vector<OcrWord> words_of(const synth::DrawnScanner& drawn) {
    std::vector<OcrWord> out;
    for (const auto& w : drawn.words) out.push_back({w.text, w.x, w.y, w.w, w.h});
    return out;
}

// Keeps the drawing next to the table, since the expected row centres and column edges are taken
// from it.
struct Read {
    std::optional<ProbeTable> table;
    synth::DrawnScanner drawn;
};

// The drawing has to come first: its picture height sets the lower limit, 120 scaled pixels above
// the bottom edge. Without names the table is read with no list of known site names.
Read read(const synth::ProbeScannerSpec& spec, std::span<const std::string> names = {}) {
    Read r{std::nullopt, synth::draw_probe_scanner(spec)};
    const auto words = words_of(r.drawn);
    r.table = probe_table_read(words, r.drawn.picture.height - 120 * spec.scale, spec.scale, names);
    return r;
}

TEST(ProbeTable, ReadsTheRowsAndTheIdCellsAtEveryScale) {
    const std::vector<std::string> names = {"Ruined Sansha Temple Site"};
    for (double scale : {0.8, 1.0, 1.5}) {
        const Read r = read({.scale = scale, .results = kThree}, names);
        ASSERT_TRUE(r.table) << scale;
        const ProbeTable& t = *r.table;
        ASSERT_EQ(t.rows.size(), 3u) << scale;
        // Rows are placed by their words' boxes, so up to a pixel of difference from the drawn
        // centre is allowed.
        for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(t.rows[i].y, r.drawn.row_centres[i], 1.0) << scale << " row " << i;
        EXPECT_EQ(t.rows[0].name, "");
        EXPECT_EQ(t.rows[0].group, "Cosmic Signature");
        EXPECT_EQ(t.rows[0].signal, 12.5);
        EXPECT_EQ(t.rows[1].name, "Unstable Wormhole");
        EXPECT_EQ(t.rows[1].group, "Wormhole");
        EXPECT_EQ(t.rows[2].name, "Ruined Sansha Temple Site");
        EXPECT_EQ(t.rows[2].signal, 100.0);
        // The id cell: from 3 × scale left of the ids to 6 × scale short of the Name column.
        double min_x = 1e9, name_x = 1e9;
        for (const auto& w : r.drawn.words) {
            // Finds the ids by shape, seven characters with a hyphen in fourth place, and keeps
            // the leftmost. The Name column's edge comes from "Unstable", the first word of a name
            // in the second row.
            if (w.text.size() == 7 && w.text[3] == '-') min_x = std::min(min_x, w.x);
            if (w.text == "Unstable") name_x = w.x;
        }
        EXPECT_DOUBLE_EQ(t.id_left, min_x - 3 * scale) << scale;
        // The right edge is the nearer of two bounds. At scale 1 with ids at x 10 and names at 70,
        // the cell runs from 7 to the smaller of 74 and 64, so to 64, and no part of a name gets
        // into the id picture.
        EXPECT_DOUBLE_EQ(t.id_right, std::min(min_x + 64 * scale, name_x - 6 * scale)) << scale;
        EXPECT_TRUE(t.filtered_seen && t.filtered_count == 0 && t.whole) << scale;
    }
}

TEST(ProbeTable, FilteredCountAndWholeList) {
    struct Case {
        synth::ProbeScannerSpec spec;
        bool seen;
        uint32_t count;
        bool whole;
        const char* what;
    };
    // A label whose count can't be read leaves seen false and the count 0, which keeps it apart
    // from a real 0. 4294967296 is one more than 32 bits can hold, so it is refused rather than
    // wrapped to 0. The count has no say in whole: 3 filtered is still a whole list here, and the
    // probe reading weighs both.
    const Case cases[] = {
        {{.results = kThree, .filtered = "0"}, true, 0, true, "0 filtered, titles in sight, room below"},
        {{.results = kThree, .filtered = "3"}, true, 3, true, "3 filtered"},
        {{.results = kThree, .filtered = "+12"}, true, 12, true, "a leading plus"},
        {{.results = kThree, .filtered = "e"}, true, 0, true, "a lone e is the 0 misread"},
        {{.results = kThree, .filtered = "Ø"}, true, 0, true, "so is a lone Ø"},
        {{.results = kThree, .filtered = "-"}, false, 0, true, "a dash is no count"},
        {{.results = kThree, .filtered = "4294967296"}, false, 0, true, "past 32 bits"},
        {{.results = kThree, .filtered = ""}, false, 0, true, "no label"},
        {{.results = kThree, .titles = false}, true, 0, false, "scrolled: the titles are out of sight"},
        {{.results = {kThree[0]}}, true, 0, true, "one row, pitch 20 × scale"},
    };
    for (const Case& c : cases) {
        const Read r = read(c.spec);
        ASSERT_TRUE(r.table) << c.what;
        EXPECT_EQ(r.table->filtered_seen, c.seen) << c.what;
        EXPECT_EQ(r.table->filtered_count, c.count) << c.what;
        EXPECT_EQ(r.table->whole, c.whole) << c.what;
    }
}

TEST(ProbeTable, ALabelWithoutACountGivesWayToTheNextOne) {
    synth::DrawnScanner drawn = synth::draw_probe_scanner({.results = kThree, .filtered = "-"});
    auto words = words_of(drawn);
    // A second "Filtered" line further up, with its count misread as O.
    words.push_back({"O", 200, 20, 7, 9});
    // The count stands left of its label: the O spans 200 to 207 and the label begins at 215, on
    // the same height. The drawn label with the dash is tried without success, and this one then
    // gives 0.
    words.push_back({"Filtered", 215, 20, 40, 9});
    const auto t = probe_table_read(words, drawn.picture.height - 120.0, 1.0, {});
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->filtered_seen);
    EXPECT_EQ(t->filtered_count, 0u);
}

// Words placed by hand: ids at the given centres, the column titles one pitch
// above the first, a group word on each row.
std::vector<OcrWord> hand_rows(const std::vector<double>& centres, double title_gap) {
    // A word's y is its top edge, so starting 4 above the centre with a height of 8 puts the
    // middle exactly on the given value. The title goes in first, then an id and a group word for
    // each row, an order that a later test indexes into. The list of centres must not be empty.
    std::vector<OcrWord> words;
    words.push_back({"Name", 80, centres.front() - title_gap - 4, 30, 8});
    for (size_t i = 0; i < centres.size(); ++i) {
        words.push_back({"ABC-" + std::to_string(100 + i), 10, centres[i] - 4, 50, 8});
        words.push_back({"Wormhole", 230, centres[i] - 4, 60, 8});
    }
    return words;
}

TEST(ProbeTable, SpacingTitlesAndWhatLiesBelow) {
    struct Case {
        std::vector<OcrWord> words;
        double bottom;
        bool whole;
        const char* what;
    };
    auto with = [](std::vector<OcrWord> words, OcrWord extra) {
        words.push_back(std::move(extra));
        return words;
    };
    // With gaps of 20 and 25 the pitch is 25 and the smaller gap is off by 0.2 of it, which
    // passes; 20 against 30 is off by 0.33 and fails. For a pitch of 20 the titles must lie
    // between 10 and 36 above the first row, with 36 itself refused. A word centred 10 below the
    // last row is within the 12 allowed and belongs to it, but one 24 below means that the list
    // may go on. Words past the lower limit are ignored.
    const Case cases[] = {
        {hand_rows({100, 120, 140}, 20), 400, true, "even rows"},
        {hand_rows({20, 40, 70}, 20), 400, false, "gaps 20 and 30: the pitch is 30 and 20 is a third off"},
        {hand_rows({100, 120, 145}, 20), 400, true, "gaps 20 and 25 are within 0.3 of the pitch 25"},
        {hand_rows({100, 120, 140}, 9), 400, false, "titles under half a pitch above"},
        {hand_rows({100, 120, 140}, 36), 400, false, "titles 1.8 pitches above"},
        {hand_rows({100, 120, 140}, 35), 400, true, "titles just under 1.8 pitches above"},
        {with(hand_rows({100, 120, 140}, 20), {"Analyze", 10, 300, 40, 8}), 290, true, "a button below the limit"},
        {with(hand_rows({100, 120, 140}, 20), {"stray", 100, 160, 30, 8}), 290, false, "a word under the last row"},
        {with(hand_rows({100, 120, 140}, 20), {"stray", 100, 146, 30, 8}), 290, true, "within 0.6 pitch of it"},
    };
    for (const Case& c : cases) {
        const auto t = probe_table_read(c.words, c.bottom, 1.0, {});
        ASSERT_TRUE(t) << c.what;
        EXPECT_EQ(t->whole, c.whole) << c.what;
    }
}

TEST(ProbeTable, RowsWithoutAReadableIdAndNoIdsAtAll) {
    auto words = hand_rows({100, 120, 140}, 20);
    // The middle row's id is misread: the row still counts by its group word.
    words[3].text = "a8c-1O1";
    const auto t = probe_table_read(words, 400, 1.0, {});
    ASSERT_TRUE(t);
    ASSERT_EQ(t->rows.size(), 3u);
    // The position comes from the group word alone, whose centre is 116 + 4 = 120. Losing the row
    // would widen the gap and hide a signature from the reading.
    EXPECT_DOUBLE_EQ(t->rows[1].y, 120);

    // An id far off the column's median is no part of it.
    words = hand_rows({100, 120, 140}, 20);
    // This id starts at x 150 while the column's ids start at 10. It is on the height of the
    // middle row and must not add a row.
    words.push_back({"XYZ-999", 150, 116, 50, 8});
    ASSERT_TRUE(probe_table_read(words, 400, 1.0, {}));
    EXPECT_EQ(probe_table_read(words, 400, 1.0, {})->rows.size(), 3u);

    // A title and a group word aren't enough: without an id there is no column to build the table
    // around.
    const std::vector<OcrWord> no_ids = {{"Name", 80, 76, 30, 8}, {"Wormhole", 230, 96, 60, 8}};
    EXPECT_FALSE(probe_table_read(no_ids, 400, 1.0, {}));
}

}  // namespace
}  // namespace vantrel::domain::scanwatch
