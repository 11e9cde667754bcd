/*
 * Chooses map cells of a picture as training examples and copies their feature vectors. The head's
 * map decides which cells are taken, while the copied values come from the trunk features, so one
 * cell position must be good for both grids. Marked rows give the positives, and the background
 * cells with the highest scores give the negatives under label 0.
 */
#include "domain/localnet/lesson_samples.hpp"

#include <algorithm>
#include <compare>

namespace vantrel::domain::localnet {

namespace {

constexpr uint32_t kAnchorChannel = 8;
// A neighbour must score above this to stand in for the row's own cell.
constexpr float kNeighbourFloor = 0.1f;

// Subtracts the smaller from the larger, as an unsigned difference below zero would wrap to a huge
// number.
uint32_t distance(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

void append_cell(LessonExamples& out, const FeatureMap& features, MapCell cell, uint8_t label) {
    // A cell's channels lie together, row by row: with width 10 and 4 channels, cell (2, 1) starts
    // at (1 * 10 + 2) * 4 = 48. The cell must lie inside the features; nothing is tested here.
    const float* at = features.values.data() + (size_t{cell.y} * features.width + cell.x) * features.channels;
    out.values.insert(out.values.end(), at, at + features.channels);
    out.labels.push_back(label);
}

}  // namespace

std::vector<LessonPoint> lesson_points(const ColumnReading& reading) {
    std::vector<LessonPoint> out;
    // Whole-number division picks the cell: a mark at x 30 in a row at y 41 gives cell (7, 10).
    // Adding 1 to the kind keeps label 0 free for the negatives.
    for (const auto& row : reading.rows)
        if (row.kind != kNoMarkKind) out.push_back({reading.mark_x / 4, row.y / 4, static_cast<uint8_t>(row.kind + 1)});
    return out;
}

std::optional<MapCell> best_cell_near(const FeatureMap& map, const LessonPoint& point) {
    std::optional<MapCell> best;
    float best_score = 0;
    // 64 bits keep the + 1 from wrapping at the largest coordinate.
    const uint64_t x_end = uint64_t{point.x} + 1, y_end = uint64_t{point.y} + 1;
    for (uint64_t y = point.y == 0 ? 0 : point.y - 1; y <= y_end; ++y)
        for (uint64_t x = point.x == 0 ? 0 : point.x - 1; x <= x_end; ++x) {
            if (x >= map.width || y >= map.height) continue;
            const MapCell cell{static_cast<uint32_t>(x), static_cast<uint32_t>(y)};
            const float score = local_net_cell(map, cell.x, cell.y).score;
            // strong_order ranks NaN too, a positive one above all numbers, so a NaN can win here;
            // the floor test in lesson_examples then rejects it.
            if (!best || std::strong_order(score, best_score) >= 0) best = cell, best_score = score;
        }
    return best;
}

std::vector<ScoredCell> background_cells(const FeatureMap& map, std::span<const LessonPoint> points) {
    std::vector<ScoredCell> out;
    for (uint32_t y = 0; y < map.height; ++y)
        for (uint32_t x = 0; x < map.width; ++x) {
            // Both distances must be small, which bars a 5 × 5 square: a point at (10, 10) bars
            // columns and rows 8 to 12. Without points no cell is barred.
            const bool near = std::any_of(points.begin(), points.end(), [&](const LessonPoint& p) {
                return distance(x, p.x) <= 2 && distance(y, p.y) <= 2;
            });
            if (near) continue;
            const CellVerdict verdict = local_net_cell(map, x, y);
            if (verdict.channel == kAnchorChannel) continue;
            out.push_back({{x, y}, verdict.score});
        }
    return out;
}

Result<LessonExamples> lesson_examples(const LocalNet& model, const FeatureMap& features,
                                       std::span<const LessonPoint> points) {
    const FeatureMap map = TRY(local_net_head(model, features));
    LessonExamples out;
    for (const auto& point : points) {
        const auto best = best_cell_near(map, point);
        if (!best) continue;
        // A NaN score is not above the floor either.
        const MapCell cell = local_net_cell(map, best->x, best->y).score > kNeighbourFloor ? *best
                                                                                            : MapCell{point.x, point.y};
        // The row's own cell may lie outside although a neighbour was inside: with a map 20 wide,
        // a point at x 20 still finds candidates at x 19.
        if (cell.x >= map.width || cell.y >= map.height) continue;
        append_cell(out, features, cell, point.label);
    }
    std::vector<ScoredCell> negatives = background_cells(map, points);
    // Equal scores stay in scan order, which makes the cut below repeatable. A plain > would not
    // give the sort a valid order once a score is NaN.
    std::stable_sort(negatives.begin(), negatives.end(), [](const ScoredCell& a, const ScoredCell& b) {
        return std::strong_order(a.score, b.score) > 0;
    });
    if (negatives.size() > kLessonNegatives) negatives.resize(kLessonNegatives);
    for (const auto& n : negatives) append_cell(out, features, n.cell, 0);
    out.vector_length = out.labels.empty() ? 0 : features.channels;
    return out;
}

Result<LessonSample> lesson_sample(const LocalNet& model, const Picture& picture, const ColumnReading& reading) {
    FeatureMap features = TRY(local_net_features(model, picture));
    LessonExamples examples = TRY(lesson_examples(model, features, lesson_points(reading)));
    LessonSample sample;
    // Moved only now, because lesson_examples above still reads the features.
    sample.features = std::move(features);
    sample.row_kinds = reading_labels(reading);
    sample.example_values = std::move(examples.values);
    sample.example_labels = std::move(examples.labels);
    sample.vector_length = examples.vector_length;
    return sample;
}

}  // namespace vantrel::domain::localnet
