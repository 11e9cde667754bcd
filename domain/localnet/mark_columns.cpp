/*
 * Turns a probability map into ranked lists of mark kinds, one per row of a column. Strong cells
 * become candidates, nearby candidates are thinned to single marks with a fractional row, and
 * marks at regular row distances are strung into columns. The anchor channel goes through the same
 * mark search on its own and serves to rank columns that sit below an anchor. The stringing
 * depends on marks arriving from top to bottom, which find_marks ensures by its final sort. The
 * remaining functions compare readings and translate between kinds and channels.
 */
#include "domain/localnet/mark_columns.hpp"

#include "domain/localwatch/pixel_terms.hpp"

#include <algorithm>
#include <cmath>
#include <compare>

namespace vantrel::domain::localnet {

namespace {

// The member list's row pitch in map rows (about 15 pixels).
constexpr float kRowPitch = 3.8f;

constexpr uint32_t kAnchorChannel = 8;

// A total order even over NaN, so the sorts below get a consistent comparison whatever the map
// holds.
bool greater(float a, float b) { return std::strong_order(a, b) > 0; }

uint32_t distance(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

// Holds a reference to the map, which must outlive it. The end is cut to the map's channels, so on
// a map of 8 channels the anchor range 8 to 9 is empty and its sums are 0.
class ChannelRange {
public:
    ChannelRange(const FeatureMap& map, uint32_t first, uint32_t end)
        : map_(map), first_(first), end_(std::min(end, map.channels)) {}

    uint32_t first() const { return first_; }
    uint32_t end() const { return end_; }

    const float* cell(uint32_t x, uint32_t y) const {
        return map_.values.data() + (size_t{y} * map_.width + x) * map_.channels;
    }

    float sum(uint32_t x, uint32_t y) const {
        const float* p = cell(x, y);
        float s = 0;
        for (uint32_t c = first_; c < end_; ++c) s += p[c];
        return s;
    }

private:
    const FeatureMap& map_;
    uint32_t first_, end_;
};

uint8_t kind_of(uint32_t channel) {
    return channel >= 1 && channel <= 7 ? static_cast<uint8_t>(channel - 1) : kNoMarkKind;
}

// The centre pixel of a map position: (position + 0.5) × 4, saturated.
uint32_t to_pixels(double position) { return localwatch::round_u32((position + 0.5) * 4.0); }

}  // namespace

std::vector<MarkCandidate> mark_candidates(const FeatureMap& map, uint32_t first, uint32_t end) {
    const ChannelRange range(map, first, end);
    std::vector<MarkCandidate> out;
    for (uint32_t y = 0; y < map.height; ++y)
        for (uint32_t x = 0; x < map.width; ++x) {
            const float s = range.sum(x, y);
            if (s > 0.0625f) out.push_back({x, y, s});
        }
    return out;
}

std::vector<Mark> find_marks(const FeatureMap& map, uint32_t first, uint32_t end) {
    const ChannelRange range(map, first, end);
    auto candidates = mark_candidates(map, first, end);
    // Being stable, the sort leaves equal scores in scan order, so the upper and then the left
    // cell wins a tie.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const MarkCandidate& a, const MarkCandidate& b) { return greater(a.score, b.score); });

    std::vector<Mark> marks;
    std::vector<MarkCandidate> accepted;
    std::vector<float> acc(map.channels);
    for (const auto& c : candidates) {
        // An accepted mark at (10, 10) blocks (13, 12) but not (14, 10) or (10, 13).
        const bool near = std::any_of(accepted.begin(), accepted.end(), [&](const MarkCandidate& a) {
            return distance(c.x, a.x) <= 3 && distance(c.y, a.y) <= 2;
        });
        if (near) continue;
        float total = 0, row_sum = 0;
        std::fill(acc.begin(), acc.end(), 0.0f);
        // Sums the 3 × 3 cells round the peak, cut at the map's edges. Weighting by row gives a
        // position between rows: 0.6 on row 10 and 0.2 on row 11 give 8.2 / 0.8 = 10.25.
        for (uint32_t wy = c.y > 0 ? c.y - 1 : 0; wy <= c.y + 1 && wy < map.height; ++wy)
            for (uint32_t wx = c.x > 0 ? c.x - 1 : 0; wx <= c.x + 1 && wx < map.width; ++wx) {
                const float s = range.sum(wx, wy);
                total += s;
                row_sum += s * static_cast<float>(wy);
                const float* p = range.cell(wx, wy);
                for (uint32_t ch = range.first(); ch < range.end(); ++ch) acc[ch] += p[ch];
            }
        // Also keeps the division by total below away from zero.
        if (total <= 0.25f) continue;   // dropped, and blocks nothing
        accepted.push_back(c);
        // A peak above 0.5 decides its channel alone; a weaker one is decided by the whole
        // neighbourhood, where several faint cells may agree.
        const float* votes = c.score > 0.5f ? range.cell(c.x, c.y) : acc.data();
        // Nine cells can add up to more than 1, hence the cap on the strength; the centroid still
        // divides by the full total.
        marks.push_back({c.x, best_of(votes, range.first(), range.end()), std::min(total, 1.0f), row_sum / total});
    }
    std::stable_sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) { return greater(b.y, a.y); });
    return marks;
}

std::vector<ColumnReading> columns_to_readings(std::span<const std::vector<Mark>> columns, std::span<const Mark> anchors) {
    std::vector<ColumnReading> out;
    for (const auto& column : columns) {
        if (column.empty() || std::none_of(column.begin(), column.end(), [](const Mark& m) { return m.strength > 0.5f; }))
            continue;
        ColumnReading r;
        for (const Mark& m : column) {
            // A filler has channel 0, which kind_of turns into kind 7, so a bridged row shows up
            // as a row without a mark.
            r.rows.push_back({to_pixels(m.y), kind_of(m.channel)});
            r.strength += m.strength;
        }
        const Mark& top = column.front();
        r.mark_x = to_pixels(top.x);
        // Rows count downwards, so a top mark at row 20 accepts anchors from row 7 to 16. An
        // anchor may lie any distance to the left but at most 8 columns to the right; the 64-bit
        // sum can't wrap.
        r.anchored = std::any_of(anchors.begin(), anchors.end(), [&](const Mark& a) {
            const float above = top.y - a.y;
            return above >= 4.0f && above <= 13.0f && uint64_t{a.x} <= uint64_t{top.x} + 8;
        });
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<ColumnReading> read_columns(const FeatureMap& map) {
    std::vector<Mark> anchors = find_marks(map, kAnchorChannel, kAnchorChannel + 1);
    // Written as a negation so that a NaN strength is dropped too.
    std::erase_if(anchors, [](const Mark& a) { return !(a.strength > 0.5f); });

    // Each mark joins the first column whose last entry lies one or two row
    // pitches above it (within 0.3 of a pitch) and at most one map column
    // aside; two pitches bridge one missed row with a filler.
    std::vector<std::vector<Mark>> columns;
    for (const Mark& m : find_marks(map, 1, kAnchorChannel)) {
        bool taken = false;
        for (auto& column : columns) {
            const Mark last = column.back();
            // From row 10 to 17.4 is 7.4 / 3.8 = 1.95 pitches, which rounds to 2 and is off by
            // 0.05, so the mark joins with a filler at row 13.7. From row 10 to 15.5 is 1.45, off
            // by 0.45, and is refused.
            const float d = (m.y - last.y) / kRowPitch;
            const float n = std::round(d);
            if (distance(m.x, last.x) > 1 || (n != 1.0f && n != 2.0f) || !(std::abs(d - n) < 0.3f)) continue;
            // The filler's zero strength adds nothing to the column's total. The real mark follows
            // it at once, so the last entry of a column is a real mark when the next one is
            // tested.
            if (n == 2.0f) column.push_back({last.x, 0, 0.0f, (last.y + m.y) / 2.0f});
            column.push_back(m);
            taken = true;
            break;
        }
        if (!taken) columns.push_back({m});
    }

    auto readings = columns_to_readings(columns, anchors);
    std::stable_sort(readings.begin(), readings.end(), [](const ColumnReading& a, const ColumnReading& b) {
        if (a.anchored != b.anchored) return a.anchored;
        return greater(a.strength, b.strength);
    });
    return readings;
}

// The reverse of kind_of for kinds 0 to 6: kind 4 gives channel 5.
std::optional<uint8_t> label_channel(uint8_t kind) {
    if (kind >= kNoMarkKind) return std::nullopt;
    return static_cast<uint8_t>(kind + 1);
}

std::vector<uint8_t> reading_labels(const ColumnReading& reading) {
    std::vector<uint8_t> kinds;
    kinds.reserve(reading.rows.size());
    for (const auto& row : reading.rows) kinds.push_back(row.kind);
    return kinds;
}

uint32_t hostile_count(std::span<const uint8_t> kinds) {
    return static_cast<uint32_t>(
        std::count_if(kinds.begin(), kinds.end(), [](uint8_t k) { return k == 0 || k == 4 || k == 5 || k == 6; }));
}

bool readings_alike(const ColumnReading& a, const ColumnReading& b) {
    // Equal row counts are settled first, so the loop can index both lists. Four pixels are one
    // map cell.
    if (a.rows.size() != b.rows.size() || distance(a.mark_x, b.mark_x) > 4) return false;
    for (size_t i = 0; i < a.rows.size(); ++i)
        if (a.rows[i].kind != b.rows[i].kind || distance(a.rows[i].y, b.rows[i].y) > 4) return false;
    return true;
}

uint8_t compare_readings(const std::optional<std::vector<uint8_t>>& first,
                         const std::optional<std::vector<uint8_t>>& second, uint32_t first_level,
                         uint32_t second_level) {
    if (!first) return second ? 4 : 0;
    if (!second) return 5;
    // Levels outrank kinds: levels 1 and 2 give 3 even when both lists are equal. Kinds are
    // compared once both readings are present and their levels match.
    if (second_level > first_level) return 3;
    if (second_level < first_level) return 2;
    return *first == *second ? 0 : 1;
}

}  // namespace vantrel::domain::localnet
