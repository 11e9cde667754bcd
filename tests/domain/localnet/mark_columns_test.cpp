/*
 * Checks the way from a probability map to column readings. ProbMap builds small maps by hand;
 * find_marks turns cells into marks, read_columns strings marks into columns and orders them, and
 * columns_to_readings is also fed directly where exact row distances matter. The last tests cover
 * the helpers that compare finished readings. Many cases come in pairs on either side of a limit,
 * so a changed threshold or a strict comparison made loose fails by name.
 */
#include "domain/localnet/mark_columns.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace vantrel::domain::localnet {
namespace {

// A probability map of nine channels where every cell holds nothing (p[0] = 1)
// until marks are put in.
struct ProbMap {
    // Values are interleaved, nine to a cell, with the cells row by row.
    FeatureMap map;

    ProbMap(uint32_t w, uint32_t h) : map{w, h, 9, std::vector<float>(size_t{w} * h * 9, 0.0f)} {
        for (size_t at = 0; at < map.values.size(); at += 9) map.values[at] = 1.0f;
    }
    // Moves p from channel 0 to the given channel, so the cell's sum stays at 1. Repeated calls on
    // a cell add up, and a negative p takes some back. Returning the map lets calls be chained.
    ProbMap& put(uint32_t x, uint32_t y, uint32_t channel, float p) {
        float* cell = map.values.data() + (size_t{y} * map.width + x) * 9;
        cell[channel] += p;
        cell[0] -= p;
        return *this;
    }
};

// A mark is built from a cell and its direct neighbours: strength is their summed probability,
// capped at 1, and y is the row weighted by it. The channel is the strongest one, with ties going
// to the higher number.
TEST(FindMarks, KeepsTheStrongestCellsAndWeighsTheirNeighbours) {
    // The limit is exclusive. 0.0625 is a power of two, so neither it nor 1 - 0.0625 is rounded
    // and the test sits exactly on the edge.
    EXPECT_TRUE(find_marks(ProbMap(8, 8).put(3, 3, 2, 0.0625f).map, 1, 8).empty()) << "0.0625 is no candidate";

    struct Case {
        const char* name;
        ProbMap map;
        std::vector<Mark> want;
    };
    // In the wanted marks the order is x, channel, strength, y. In the dropped-cell case, cell 5
    // reaches 0.2 alone and goes; cell 7 adds its neighbour's 0.15 for 0.3 and stays, though just
    // two columns from cell 5. In the window case channel 5 collects 0.3 + 0.2 and beats the
    // centre's own 0.4 for channel 2.
    const Case cases[] = {
        {"3 columns apart: the weaker kept out", ProbMap(16, 8).put(5, 5, 2, 0.9f).put(8, 5, 3, 0.8f),
         {{5, 2, 0.9f, 5.0f}}},
        {"4 columns apart: both", ProbMap(16, 8).put(5, 5, 2, 0.8f).put(9, 5, 3, 0.9f),
         {{9, 3, 0.9f, 5.0f}, {5, 2, 0.8f, 5.0f}}},
        {"3 rows apart: both, by row", ProbMap(16, 8).put(5, 5, 2, 0.9f).put(6, 2, 3, 0.8f),
         {{6, 3, 0.8f, 2.0f}, {5, 2, 0.9f, 5.0f}}},
        {"its own channels tie: the higher", ProbMap(8, 8).put(3, 3, 2, 0.3f).put(3, 3, 3, 0.3f),
         {{3, 3, 0.6f, 3.0f}}},
        {"not sure alone: the window's channel", ProbMap(8, 8).put(3, 3, 2, 0.4f).put(4, 3, 5, 0.3f).put(3, 4, 5, 0.2f),
         {{3, 5, 0.9f, (3 * 0.4f + 3 * 0.3f + 4 * 0.2f) / 0.9f}}},
        {"a dropped cell blocks nothing", ProbMap(16, 8).put(5, 5, 4, 0.2f).put(7, 5, 4, 0.15f).put(8, 5, 4, 0.15f),
         {{7, 4, 0.3f, 5.0f}}},
        {"the centroid between two rows", ProbMap(8, 20).put(3, 13, 2, 0.2f).put(3, 14, 2, 0.8f),
         {{3, 2, 1.0f, (13 * 0.2f + 14 * 0.8f) / 1.0f}}},
        {"equal scores: the first in scan order, strength at most 1",
         ProbMap(8, 8).put(3, 3, 1, 0.9f).put(2, 3, 1, 0.9f), {{2, 1, 1.0f, 3.0f}}},
        {"the anchor channel is not a mark", ProbMap(8, 8).put(3, 3, 8, 0.9f), {}},
    };
    for (const auto& c : cases) {
        const auto got = find_marks(c.map.map, 1, 8);
        // The sizes must agree before the loop, which indexes both lists by the same i.
        ASSERT_EQ(got.size(), c.want.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].x, c.want[i].x) << c.name << " mark " << i;
            EXPECT_EQ(got[i].channel, c.want[i].channel) << c.name << " mark " << i;
            EXPECT_FLOAT_EQ(got[i].strength, c.want[i].strength) << c.name << " mark " << i;
            EXPECT_FLOAT_EQ(got[i].y, c.want[i].y) << c.name << " mark " << i;
        }
    }
    // The end is cut to the map's channels: the anchor range of a 9-channel map.
    const auto anchors = find_marks(ProbMap(8, 8).put(3, 3, 8, 0.9f).map, 8, 200);
    ASSERT_EQ(anchors.size(), 1u);
    EXPECT_EQ(anchors[0].channel, 8u);
}

// Pulls out the rows' y alone, so that they can be compared as one list.
std::vector<uint32_t> rows_y(const ColumnReading& r) {
    std::vector<uint32_t> out;
    for (const auto& row : r.rows) out.push_back(row.y);
    return out;
}

// Marks join a column when they lie at most one map column apart and one or two pitches on. A gap
// of two pitches gets a filler row of strength 0.
TEST(ReadColumns, StringsMarksAtTheRowPitchAndBridgesOneMissedRow) {
    // Two reasons give an empty result here: 0.06 is below the candidate limit, and an anchor
    // without marks makes no column.
    EXPECT_TRUE(read_columns(ProbMap(8, 8).put(3, 3, 2, 0.06f).put(4, 4, 8, 0.9f).map).empty());

    // Marks at y 10.0, 13.8 and 21.4: the third is two pitches on, so a filler
    // (kind 7) at 17.6 comes between.
    ProbMap m(8, 30);
    // Splitting a mark over two rows puts it between them: 0.2 at row 13 and 0.8 at row 14 give
    // 13.8, and 0.6 at row 21 and 0.4 at row 22 give 21.4.
    m.put(3, 10, 1, 0.9f).put(3, 13, 2, 0.2f).put(3, 14, 2, 0.8f).put(3, 21, 5, 0.6f).put(3, 22, 5, 0.4f);
    const auto readings = read_columns(m.map);
    ASSERT_EQ(readings.size(), 1u);
    const ColumnReading& r = readings[0];
    // A label is the channel less one: channels 1, 2 and 5 give 0, 1 and 4, with the filler's 7 in
    // between.
    EXPECT_EQ(reading_labels(r), (std::vector<uint8_t>{0, 1, 7, 4}));
    EXPECT_EQ(rows_y(r), (std::vector<uint32_t>{42, 57, 72, 88})) << "(y + 0.5) × 4: 42, 57.2, 72.4, 87.6";
    // Columns are scaled as rows are: (3 + 0.5) × 4 = 14.
    EXPECT_EQ(r.mark_x, 14u);
    // The three marks add 0.9 + 1 + 1, and the filler adds nothing.
    EXPECT_FLOAT_EQ(r.strength, 2.9f);
    EXPECT_FALSE(r.anchored);

    struct Case {
        const char* name;
        ProbMap map;
        size_t readings;
    };
    // With a pitch of 3.8 rows, a step of 4 is about one pitch, 12 is more than three, and 5 is
    // about 1.3, too far from a whole number. Of the strengths, 0.5 is not enough but 0.51 is, and
    // one such mark is enough for its whole column.
    const Case cases[] = {
        {"one column aside: one column", ProbMap(12, 30).put(3, 10, 2, 0.9f).put(4, 14, 2, 0.9f), 1},
        {"two columns aside: two", ProbMap(12, 30).put(3, 10, 2, 0.9f).put(5, 14, 2, 0.9f), 2},
        {"three pitches on: two", ProbMap(12, 30).put(3, 4, 2, 0.9f).put(3, 16, 2, 0.9f), 2},
        {"1.3 pitches on: two", ProbMap(12, 30).put(3, 4, 2, 0.9f).put(3, 9, 2, 0.9f), 2},
        {"marks of 0.5 at most: none", ProbMap(12, 30).put(3, 4, 2, 0.5f).put(3, 8, 2, 0.5f), 0},
        {"one strong mark carries its column", ProbMap(12, 30).put(3, 4, 2, 0.5f).put(3, 8, 2, 0.51f), 1},
    };
    for (const auto& c : cases) EXPECT_EQ(read_columns(c.map.map).size(), c.readings) << c.name;
}

TEST(ReadColumns, PutsAnchoredReadingsFirstThenTheStrongest) {
    // Three marks under an anchor 8 rows up, against nine marks without one.
    ProbMap m(14, 40);
    // These three marks sum to 3 and the nine in the next line to 9, so without the anchor the
    // second column would come first. The anchor in row 12 lies below that column's top mark in
    // row 0 and so can't serve it.
    for (uint32_t y : {20u, 24u, 28u}) m.put(2, y, 3, 1.0f);
    for (uint32_t y = 0; y <= 32; y += 4) m.put(10, y, 6, 1.0f);
    m.put(2, 12, 8, 1.0f);
    const auto readings = read_columns(m.map);
    ASSERT_EQ(readings.size(), 2u);
    EXPECT_TRUE(readings[0].anchored);
    EXPECT_FLOAT_EQ(readings[0].strength, 3.0f);
    EXPECT_EQ(readings[0].mark_x, 10u);
    EXPECT_FALSE(readings[1].anchored);
    EXPECT_FLOAT_EQ(readings[1].strength, 9.0f);

    m.put(2, 12, 8, -0.6f);   // an anchor of 0.4 counts for nothing
    // With no anchor left the order is by strength alone, so the column of three marks has moved
    // from index 0 to index 1.
    EXPECT_FALSE(read_columns(m.map)[1].anchored);
    EXPECT_FLOAT_EQ(read_columns(m.map)[0].strength, 9.0f);
}

// The distance is taken from the column's top mark, here at row 20: an anchor at row 16 is 4
// above, one at row 7 is 13 above. Both ends of the range count.
TEST(ColumnsToReadings, AnchorsCountFrom4To13RowsAboveAndUpTo8ColumnsRight) {
    // The second entry is a filler as the column builder leaves it: channel 0 and strength 0.
    const std::vector<std::vector<Mark>> column{{{2, 3, 1.0f, 20.0f}, {2, 0, 0.0f, 23.8f}}};
    struct Case {
        const char* name;
        Mark anchor;
        bool anchored;
    };
    const Case cases[] = {
        {"4 above", {2, 8, 1, 16.0f}, true},     {"13 above", {2, 8, 1, 7.0f}, true},
        {"3 above", {2, 8, 1, 17.0f}, false},    {"14 above", {2, 8, 1, 6.0f}, false},
        {"below", {2, 8, 1, 28.0f}, false},      {"8 columns right", {10, 8, 1, 12.0f}, true},
        {"9 columns right", {11, 8, 1, 12.0f}, false}, {"far left", {0, 8, 1, 12.0f}, true},
    };
    for (const auto& c : cases) {
        const auto r = columns_to_readings(column, std::vector<Mark>{c.anchor});
        ASSERT_EQ(r.size(), 1u) << c.name;
        EXPECT_EQ(r[0].anchored, c.anchored) << c.name;
        EXPECT_EQ(reading_labels(r[0]), (std::vector<uint8_t>{2, 7})) << c.name << ": a filler is kind 7";
    }
    // Together these marks reach 1.0, yet none is above 0.5 by itself. The limit applies to the
    // single mark, not to the sum.
    const std::vector<std::vector<Mark>> weak{{{2, 3, 0.5f, 20.0f}, {2, 3, 0.5f, 23.8f}}};
    EXPECT_TRUE(columns_to_readings(weak, {}).empty());
}

TEST(Readings, LabelsHostileCountsAndLikeness) {
    // Labels 0 to 6 map to channels 1 to 7. The filler's 7 and anything above have no channel.
    EXPECT_EQ(label_channel(0), 1);
    EXPECT_EQ(label_channel(6), 7);
    EXPECT_EQ(label_channel(7), std::nullopt);
    EXPECT_EQ(label_channel(200), std::nullopt);
    EXPECT_EQ(hostile_count(std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 0}), 5u);
    EXPECT_EQ(hostile_count(std::vector<uint8_t>{}), 0u);

    const ColumnReading base{{{40, 0}, {55, 4}}, 14, 2.0f, true};
    struct Case {
        const char* name;
        ColumnReading other;
        bool alike;
    };
    // Rows and column may each be off by 4 pixels, but the number of rows and their kinds must
    // match. Strength and anchoring play no part, as the second case shows.
    const Case cases[] = {
        {"itself", base, true},
        {"4 pixels off everywhere", {{{44, 0}, {51, 4}}, 10, 0.5f, false}, true},
        {"a row 5 pixels off", {{{40, 0}, {60, 4}}, 14, 2.0f, true}, false},
        {"the column 5 pixels off", {{{40, 0}, {55, 4}}, 19, 2.0f, true}, false},
        {"another kind", {{{40, 0}, {55, 5}}, 14, 2.0f, true}, false},
        {"one row more", {{{40, 0}, {55, 4}, {70, 7}}, 14, 2.0f, true}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readings_alike(base, c.other), c.alike) << c.name;
        // Likeness must not depend on which reading comes first. With unsigned positions, 51 - 55
        // would wrap round where 55 - 51 gives 4.
        EXPECT_EQ(readings_alike(c.other, base), c.alike) << c.name << ", turned round";
    }
    EXPECT_TRUE(readings_alike(ColumnReading{{}, 10}, ColumnReading{{}, 14})) << "no rows, columns 4 apart";
    EXPECT_FALSE(readings_alike(ColumnReading{{}, 10}, ColumnReading{{}, 15}));
}

// Presence is settled first, then the levels, then the kinds. In "the second lower" the kinds
// differ as well, yet the answer is 2 and not 1.
TEST(CompareReadings, GivesTheAgreementCodes) {
    using Kinds = std::optional<std::vector<uint8_t>>;
    struct Case {
        const char* name;
        // An absent list and an empty one are different answers: absent against empty gives 4 or
        // 5, while two absent lists agree.
        Kinds first, second;
        uint32_t first_level, second_level;
        uint8_t want;
    };
    const Case cases[] = {
        {"both absent", std::nullopt, std::nullopt, 0, 0, 0},
        {"equal levels and kinds", std::vector<uint8_t>{0, 7}, std::vector<uint8_t>{0, 7}, 1, 1, 0},
        {"equal levels, [0, 7] against [0]", std::vector<uint8_t>{0, 7}, std::vector<uint8_t>{0}, 1, 1, 1},
        {"equal levels, another kind", std::vector<uint8_t>{1}, std::vector<uint8_t>{2}, 0, 0, 1},
        {"the second lower", std::vector<uint8_t>{0, 0}, std::vector<uint8_t>{0, 1}, 2, 1, 2},
        {"the second higher", std::vector<uint8_t>{1}, std::vector<uint8_t>{0}, 0, 1, 3},
        {"only the second", std::nullopt, std::vector<uint8_t>{}, 0, 0, 4},
        {"only the first", std::vector<uint8_t>{}, std::nullopt, 0, 0, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compare_readings(c.first, c.second, c.first_level, c.second_level), c.want) << c.name;
}

}  // namespace
}  // namespace vantrel::domain::localnet
