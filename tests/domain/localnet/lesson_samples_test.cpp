/*
 * Checks how a column reading becomes training examples for the head. Marked rows turn into points
 * on the feature map, each point picks a nearby cell as a positive example, and cells away from
 * the points supply the negatives. Most tests use a head-only network on hand-filled features, so
 * the score of a cell can be set directly through its logits. The last one runs a whole seeded
 * network and checks that lesson_sample gives the same result as calling the steps one by one.
 */
#include "domain/localnet/lesson_samples.hpp"

#include "synth/model_files.hpp"
#include "tests/support/head_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace vantrel::domain::localnet {
namespace {

using test::empty_features;
using test::head_only_net;
using test::mark_cell;
using test::two_channel_cell;

// The logit that gives a cell the score s (1 − p0) against channel 0.
float logit_for(double s) { return static_cast<float>(std::log(s / (1 - s))); }

// The result is dereferenced without a check, so the features must have the channel count that
// head_only_net takes.
FeatureMap head_map(const FeatureMap& features) { return *local_net_head(head_only_net(), features); }

std::vector<float> cell_values(const FeatureMap& f, uint32_t x, uint32_t y) {
    // Cells lie row by row with their channels together: in a map 5 wide with 9 channels, cell (4,
    // 2) starts at value (2 × 5 + 4) × 9 = 126.
    const float* c = f.values.data() + (size_t{y} * f.width + x) * f.channels;
    return {c, c + f.channels};
}

TEST(LessonSamples, BestCellNearLooksAtTheNeighboursInsideTheMap) {
    struct Scored { uint32_t x, y; double score; };
    struct Case {
        const char* what;
        LessonPoint point;
        std::vector<Scored> cells;
        std::optional<MapCell> want;
    };
    // The candidates are the 3 × 3 block around the point, cut to the map. In the first case 0.9,
    // 0.8 and 0.95 lie two cells away, so (1, 1) wins with only 0.5.
    const Case cases[] = {
        {"at cell (0, 0) only (0, 0), (1, 0), (0, 1) and (1, 1) are candidates",
         {0, 0, 1}, {{2, 0, 0.9}, {0, 2, 0.8}, {2, 2, 0.95}, {1, 1, 0.5}, {0, 0, 0.2}}, MapCell{1, 1}},
        {"of two equal scores the later in row order wins", {1, 1, 1}, {{2, 0, 0.6}, {0, 1, 0.6}}, MapCell{0, 1}},
        {"of two equal scores in one row the later column wins", {1, 1, 1}, {{0, 2, 0.6}, {2, 2, 0.6}}, MapCell{2, 2}},
        {"one cell beyond the right edge: the edge column only", {5, 1, 1}, {{4, 0, 0.3}, {4, 2, 0.7}}, MapCell{4, 2}},
        {"two cells beyond the edge: no candidate", {6, 1, 1}, {{4, 1, 0.9}}, std::nullopt},
        {"every candidate empty: the last one", {2, 2, 1}, {}, MapCell{3, 3}},
    };
    for (const auto& c : cases) {
        // Columns run from 0 to 4, so a point at x = 5 still touches column 4, while the block of
        // one at x = 6 starts at column 5 and is empty.
        FeatureMap features = empty_features(5, 4);
        for (const auto& s : c.cells) two_channel_cell(features, s.x, s.y, 2, logit_for(s.score));
        EXPECT_EQ(best_cell_near(head_map(features), c.point), c.want) << c.what;
    }
}

TEST(LessonSamples, BackgroundCellsKeepClearOfEveryPointAndOfAnchors) {
    FeatureMap features = empty_features(9, 9);
    mark_cell(features, 1, 1, 8);   // an anchor cell, as mark-like as it gets
    // The point keeps columns 3 to 7 and rows 3 to 7 clear, a 5 × 5 block that lies wholly inside
    // the map.
    const std::vector<LessonPoint> points = {{5, 5, 3}};
    const auto cells = background_cells(head_map(features), points);
    auto kept = [&](uint32_t x, uint32_t y) {
        return std::any_of(cells.begin(), cells.end(), [&](const ScoredCell& c) { return c.cell == MapCell{x, y}; });
    };
    EXPECT_TRUE(kept(2, 5)) << "3 cells left and level with the point";
    EXPECT_FALSE(kept(3, 7)) << "2 cells left and 2 rows down";
    EXPECT_FALSE(kept(7, 3)) << "2 cells right and 2 rows up";
    EXPECT_TRUE(kept(8, 3)) << "3 right, 2 up";
    EXPECT_FALSE(kept(1, 1)) << "best channel 8";
    // The anchor at (1, 1) is outside the cleared block, so 25 and 1 are taken off without overlap
    // and 55 cells are left. The assertion also guards front() and back() below against an empty
    // list.
    ASSERT_EQ(cells.size(), 81u - 25 - 1);
    EXPECT_EQ(cells.front().cell, (MapCell{0, 0})) << "scan order";
    EXPECT_EQ(cells.back().cell, (MapCell{8, 8}));
}

TEST(LessonSamples, PointsComeFromMarkedRowsOnly) {
    ColumnReading reading;
    reading.mark_x = 43;
    // Map cells are 4 pixels wide and high, rounded down: x 43 gives column 10 and y 41 row 10.
    // The label is the row kind plus 1, as 0 means no mark, and the row of kind 7 gives no point.
    reading.rows = {{10, 0}, {25, 7}, {41, 3}, {56, 6}};
    EXPECT_EQ(lesson_points(reading), (std::vector<LessonPoint>{{10, 2, 1}, {10, 10, 4}, {10, 14, 7}}));
}

// The lowest logit whose score is above 0.1, found float by float: scores
// at and below 0.1 sit just under it.
float first_logit_above_floor() {
    FeatureMap f = empty_features(1, 1);
    // The search starts a little below ln(1/9), about −2.197, and asks the real head for every
    // score, so the limit found includes the head's own rounding.
    float d = logit_for(0.1) - 1e-4f;
    for (int i = 0; i < 100000; ++i, d = std::nextafter(d, 1.0f)) {
        two_channel_cell(f, 0, 0, 2, d);
        if (local_net_cell(head_map(f), 0, 0).score > 0.1f) return d;
    }
    ADD_FAILURE() << "no score crosses 0.1";
    return 0;
}

TEST(LessonSamples, PositivesMoveToANeighbourScoringAboveOneTenth) {
    // The two logits are neighbouring floats, one on each side of the limit, so the cases tell
    // "above 0.1" from "at least 0.1".
    const float above = first_logit_above_floor(), at_floor = std::nextafter(above, -10.0f);
    struct Case {
        const char* what;
        float neighbour_logit;
        LessonPoint point;
        std::optional<MapCell> example;   // the positive's cell, or no positive
    };
    const Case cases[] = {
        {"above the floor: the neighbour", above, {3, 2, 4}, MapCell{4, 2}},
        {"at the floor: the row's own cell", at_floor, {3, 2, 4}, MapCell{3, 2}},
        {"beyond the right edge, a neighbour above the floor", above, {5, 2, 4}, MapCell{4, 2}},
        {"beyond the right edge, none above it: no positive", at_floor, {5, 2, 4}, std::nullopt},
    };
    for (const auto& c : cases) {
        FeatureMap features = empty_features(5, 5);
        two_channel_cell(features, 4, 2, 3, c.neighbour_logit);
        const std::vector<LessonPoint> points = {c.point};
        const auto ex = *lesson_examples(head_only_net(), features, points);
        // A map of 25 cells can't reach the limit of 40 negatives, so all background cells are
        // expected, plus the positive if there is one.
        const size_t negatives = background_cells(head_map(features), points).size();
        ASSERT_EQ(ex.labels.size(), negatives + (c.example ? 1 : 0)) << c.what;
        EXPECT_EQ(ex.vector_length, 9u);
        if (!c.example) {
            EXPECT_EQ(std::count(ex.labels.begin(), ex.labels.end(), 0), static_cast<ptrdiff_t>(ex.labels.size())) << c.what;
            continue;
        }
        // The positive comes before the negatives and carries the point's label, whichever cell
        // its values were taken from.
        EXPECT_EQ(ex.labels.front(), 4) << c.what;
        EXPECT_EQ(std::vector<float>(ex.values.begin(), ex.values.begin() + 9), cell_values(features, c.example->x, c.example->y))
            << c.what;
    }
}

TEST(LessonSamples, AtMostFortyNegativesTheMostMarkLikeFirst) {
    // 7 × 7 cells, all usable, scores rising along the scan but for a block
    // of equal ones, which keep their scan order.
    FeatureMap features = empty_features(7, 7);
    for (uint32_t i = 0; i < 49; ++i) {
        // Cells 20 to 24 share rank 20 and so the logit −4. Sorting that doesn't keep the order of
        // equal scores would shuffle them.
        const uint32_t rank = i >= 20 && i < 25 ? 20 : i;
        two_channel_cell(features, i % 7, i / 7, 2, -6.0f + 0.1f * static_cast<float>(rank));
    }
    const auto ex = *lesson_examples(head_only_net(), features, {});
    ASSERT_EQ(ex.labels.size(), kLessonNegatives);
    EXPECT_EQ(std::count(ex.labels.begin(), ex.labels.end(), 0), 40);
    std::vector<uint32_t> order;
    for (uint32_t i = 48; i >= 25; --i) order.push_back(i);
    for (uint32_t i = 20; i < 25; ++i) order.push_back(i);   // equal scores, in scan order
    // 24 cells and the 5 equal ones make 29, so this adds 11 more, 19 down to 9. Cells 0 to 8, the
    // least mark-like, are left out.
    for (uint32_t i = 19; order.size() < 40; --i) order.push_back(i);
    for (size_t e = 0; e < 40; ++e)
        EXPECT_EQ(std::vector<float>(ex.values.begin() + e * 9, ex.values.begin() + (e + 1) * 9),
                  cell_values(features, order[e] % 7, order[e] / 7))
            << "negative " << e;
}

TEST(LessonSamples, ALessonOfOnlyAnchorCellsGivesNoExample) {
    FeatureMap features = empty_features(4, 3);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 4; ++x) mark_cell(features, x, y, 8);
    // With no points and no usable background there is nothing to take a length from, so
    // vector_length is 0 and not 9. Code that divides by it must check first.
    const auto ex = *lesson_examples(head_only_net(), features, {});
    EXPECT_TRUE(ex.values.empty());
    EXPECT_TRUE(ex.labels.empty());
    EXPECT_EQ(ex.vector_length, 0u);
}

TEST(LessonSamples, ASampleHoldsTheTrunksFeaturesAndEveryRowKind) {
    const LocalNet net = synth::seeded_local_net({8, 8, 9, {1}}, 5);
    Picture picture;
    picture.width = 30, picture.height = 20;
    for (size_t i = 0; i < size_t{30} * 20 * 3; ++i) picture.pixels.push_back(static_cast<uint8_t>(i * 37 % 251));
    ColumnReading reading;
    reading.mark_x = 9;
    reading.rows = {{6, 2}, {20, 7}};
    const auto sample = *lesson_sample(net, picture, reading);
    const FeatureMap features = *local_net_features(net, picture);
    EXPECT_EQ(sample.features, features);
    // Row kinds keep the unmarked row of kind 7, although it gives no point and no positive
    // example.
    EXPECT_EQ(sample.row_kinds, (std::vector<uint8_t>{2, 7}));
    const auto ex = *lesson_examples(net, features, lesson_points(reading));
    EXPECT_EQ(sample.example_values, ex.values);
    EXPECT_EQ(sample.example_labels, ex.labels);
    EXPECT_EQ(sample.vector_length, 8u);
    EXPECT_EQ(sample.example_labels.front(), 3) << "the blue row's mark first";

    // A picture the network can't take gives no sample at all, which differs from a sample without
    // examples.
    EXPECT_FALSE(lesson_sample(net, Picture{}, reading).has_value());
}

}  // namespace
}  // namespace vantrel::domain::localnet
