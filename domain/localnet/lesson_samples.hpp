// Lessons made ready for retraining the Local mark network's head: a picture's
// trunk features, kept once, with labelled examples taken from its map cells:
// the reading's marked rows, each moved to the most mark-like cell around its
// mark, and at most 40 of the cells elsewhere that the current head finds most
// mark-like, as "nothing". The learning code works on these samples alone.
#pragma once
#include "base/picture.hpp"
#include "base/result.hpp"
#include "domain/localnet/local_net.hpp"
#include "domain/localnet/mark_columns.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vantrel::domain::localnet {

// At most this many negatives come from one lesson.
inline constexpr size_t kLessonNegatives = 40;

// The map cell of a marked row's mark, and the head channel of its mark.
struct LessonPoint {
    uint32_t x = 0;      // the reading's mark_x / 4
    uint32_t y = 0;      // the row's y / 4
    uint8_t label = 0;   // the row's kind + 1

    bool operator==(const LessonPoint&) const = default;
};

struct MapCell {
    uint32_t x = 0, y = 0;

    bool operator==(const MapCell&) const = default;
};

struct ScoredCell {
    MapCell cell;
    float score = 0;

    bool operator==(const ScoredCell&) const = default;
};

struct LessonExamples {
    std::vector<float> values;     // vector_length values per example
    std::vector<uint8_t> labels;   // the class channel the head should give each
    uint32_t vector_length = 0;    // the features' channels; 0 with no example

    bool operator==(const LessonExamples&) const = default;
};

struct LessonSample {
    FeatureMap features;
    std::vector<uint8_t> row_kinds;   // every row's kind, 7 included, in the reading's order
    std::vector<float> example_values;
    std::vector<uint8_t> example_labels;
    uint32_t vector_length = 0;

    bool operator==(const LessonSample&) const = default;
};

// One point per row whose kind is not 7, in the reading's order.
std::vector<LessonPoint> lesson_points(const ColumnReading& reading);

// The candidate with the highest score of the 3 × 3 cells around the point
// that lie inside the map (rows from the top, cells from the left; a later
// one wins a tie); nothing when none does.
std::optional<MapCell> best_cell_near(const FeatureMap& map, const LessonPoint& point);

// Every cell more than 2 cells away from all the points in one direction at
// least, whose best channel is not the anchor's, with its score; scan order.
std::vector<ScoredCell> background_cells(const FeatureMap& map, std::span<const LessonPoint> points);

// The positives in the points' order, then the negatives, most mark-like
// first. Fails only when the features don't fit the model's head.
Result<LessonExamples> lesson_examples(const LocalNet& model, const FeatureMap& features,
                                       std::span<const LessonPoint> points);

// The trunk on the picture, the reading's points and examples, its row kinds.
Result<LessonSample> lesson_sample(const LocalNet& model, const Picture& picture, const ColumnReading& reading);

}  // namespace vantrel::domain::localnet
