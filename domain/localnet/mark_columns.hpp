// Reading the Local mark network's probability map: the marks it shows, strung
// into columns at the member list's row pitch, each column a reading of one
// mark kind per member row, best first; and the small comparisons of readings
// the Local model's worker and the learning code make.
#pragma once
#include "domain/localnet/local_net.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vantrel::domain::localnet {

// Kind 7 is a row without a mark (and what channel 0 or 8 and above give).
inline constexpr uint8_t kNoMarkKind = 7;

struct Mark {
    uint32_t x = 0;         // map column
    uint32_t channel = 0;   // the winning channel (0 in a filler)
    float strength = 0;     // 0 .. 1
    float y = 0;            // row centroid, in map rows

    bool operator==(const Mark&) const = default;
};

struct ColumnReadingRow {
    uint32_t y = 0;     // picture row of the mark's centre
    uint8_t kind = 0;   // mark kind 0 .. 6, or 7

    bool operator==(const ColumnReadingRow&) const = default;
};

struct ColumnReading {
    std::vector<ColumnReadingRow> rows;   // top to bottom
    uint32_t mark_x = 0;                  // picture column of the column's centre
    float strength = 0;                   // the sum of its entries' strengths
    bool anchored = false;

    bool operator==(const ColumnReading&) const = default;
};

struct MarkCandidate {
    uint32_t x = 0;
    uint32_t y = 0;
    float score = 0;   // the cell's probabilities summed over the channel range

    bool operator==(const MarkCandidate&) const = default;
};

// Cells whose sum over channels [first, end) (end cut to the map's channels)
// exceeds 0.0625, rows from the top and cells from the left.
std::vector<MarkCandidate> mark_candidates(const FeatureMap& map, uint32_t first, uint32_t end);

// The marks of channels [first, end), ordered by y: the strongest candidates
// first, each keeping weaker ones within 3 columns and 2 rows away.
std::vector<Mark> find_marks(const FeatureMap& map, uint32_t first, uint32_t end);

// Columns as strung from the marks, each a list of entries top to bottom, into
// readings: a column with no entry stronger than 0.5 gives none.
std::vector<ColumnReading> columns_to_readings(std::span<const std::vector<Mark>> columns, std::span<const Mark> anchors);

// The map's readings, anchored ones first, then the strongest; possibly none.
std::vector<ColumnReading> read_columns(const FeatureMap& map);

// Kind k < 7 is channel k + 1; kind 7 has none.
std::optional<uint8_t> label_channel(uint8_t kind);

// The kinds of a reading's rows, in order.
std::vector<uint8_t> reading_labels(const ColumnReading& reading);

// How many of the kinds are hostile: 0, 4, 5 or 6.
uint32_t hostile_count(std::span<const uint8_t> kinds);

// Same row count, columns at most 4 pixels apart, and row by row the same
// kind at most 4 pixels apart.
bool readings_alike(const ColumnReading& a, const ColumnReading& b);

// 0 same (or both absent), 1 same level but other kinds, 2 the second level
// lower, 3 higher, 4 only the second present, 5 only the first.
uint8_t compare_readings(const std::optional<std::vector<uint8_t>>& first,
                         const std::optional<std::vector<uint8_t>>& second, uint32_t first_level,
                         uint32_t second_level);

}  // namespace vantrel::domain::localnet
