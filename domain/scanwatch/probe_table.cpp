#include "domain/scanwatch/probe_table.hpp"

#include "domain/scan/closest_name.hpp"
#include "domain/scan/dscan_text.hpp"

#include <algorithm>
#include <cmath>
#include <compare>

namespace vantrel::domain::scanwatch {

namespace {

using scan::RowContext;

// Multiples of the scale.
constexpr double kColumnAlign = 5;    // ids of one column, and the Name column's margin
constexpr double kRowTolerance = 6;   // words of one row or line
constexpr double kIdCellWidth = 64;
constexpr double kIdCellGap = 6;      // between the id cell and the next column
constexpr double kIdCellLead = 3;     // the id cell begins this far left of the ids
constexpr double kLonePitch = 20;     // a single row's pitch

// Pitches between the column titles' line and the first row.
constexpr double kHeaderNearest = 0.5, kHeaderFarthest = 1.8;
// Below the last row, words this many pitches down belong to something else.
constexpr double kBelowLastRow = 0.6;
// A gap this far off the pitch (as a share of it) breaks the even spacing.
constexpr double kUnevenGap = 0.3;

bool before(double a, double b) { return std::strong_order(a, b) < 0; }

std::optional<uint32_t> filtered_count(std::span<const OcrWord> words, double min_top, double tol) {
    for (const OcrWord& label : words) {
        if (label.text.find("Filtered") == std::string::npos || !(label.y < min_top)) continue;
        const OcrWord* neighbour = nullptr;
        for (const OcrWord& w : words)
            if (std::abs(w.y - label.y) <= tol && w.x < label.x && (!neighbour || w.x >= neighbour->x))
                neighbour = &w;
        if (!neighbour) continue;
        if (auto count = filtered_count_text(neighbour->text)) return count;
    }
    return std::nullopt;
}

bool header_above(std::span<const OcrWord> words, double first_row, double pitch) {
    return std::any_of(words.begin(), words.end(), [&](const OcrWord& w) {
        const double d = first_row - w.centre();
        return kHeaderNearest * pitch <= d && d < kHeaderFarthest * pitch &&
               scan::closest_name(w.text, scan::HEADER_WORDS, false).has_value();
    });
}

bool nothing_below(std::span<const OcrWord> words, double last_row, double pitch, double bottom) {
    return std::none_of(words.begin(), words.end(), [&](const OcrWord& w) {
        return w.centre() > last_row + kBelowLastRow * pitch && w.centre() < bottom;
    });
}

bool evenly_spaced(std::span<const double> gaps, double pitch) {
    return std::all_of(gaps.begin(), gaps.end(), [&](double g) { return std::abs(g / pitch - 1) < kUnevenGap; });
}

}  // namespace

std::optional<uint32_t> filtered_count_text(std::string_view text) {
    if (text == "O" || text == "o" || text == "e" || text == "Ø" || text == "ø") return 0;
    return scan::read_count(text);
}

std::optional<ProbeTable> probe_table_read(std::span<const OcrWord> words, double bottom, double scale,
                                           std::span<const std::string> dungeon_names) {
    const double align = kColumnAlign * scale, tol = kRowTolerance * scale;
    const std::vector<OcrWord> ids = scan::sig_id_words(words);
    if (ids.empty()) return std::nullopt;

    std::vector<double> lefts;
    for (const OcrWord& w : ids) lefts.push_back(w.x);
    const double middle = *scan::median(std::move(lefts));
    std::vector<OcrWord> column;
    for (const OcrWord& w : ids)
        if (std::abs(w.x - middle) <= align) column.push_back(w);

    double min_x = column.front().x, right_edge = column.front().x + column.front().w, min_top = column.front().y;
    for (const OcrWord& w : column) {
        min_x = std::min(min_x, w.x);
        right_edge = std::max(right_edge, w.x + w.w);
        min_top = std::min(min_top, w.y);
    }

    // Rows come from the ids and from the group words, so a row whose id the
    // recogniser missed still counts (and makes the reading incomplete).
    scan::RowPositions clusters;
    for (const OcrWord& w : column) scan::add_to_row(clusters, tol, w.centre());
    for (const OcrWord& w : scan::kind_words(words, right_edge)) scan::add_to_row(clusters, tol, w.centre());
    std::vector<double> rows;
    for (auto& cluster : clusters) rows.push_back(*scan::median(std::move(cluster)));
    std::sort(rows.begin(), rows.end(), before);

    const RowContext ctx{words, tol, min_x, scale};
    const std::optional<double> group_x = scan::median(scan::group_column_xs(rows, ctx));
    const std::optional<double> name_x = scan::median(scan::name_column_xs(rows, ctx, group_x, align));

    ProbeTable table;
    table.id_right = min_x + kIdCellWidth * scale;
    if (name_x || group_x) table.id_right = std::min(table.id_right, name_x.value_or(*group_x) - kIdCellGap * scale);
    table.id_left = std::max(0.0, min_x - kIdCellLead * scale);
    table.rows = scan::build_scanner_rows(rows, ctx, group_x, align, name_x, dungeon_names);

    if (auto count = filtered_count(words, min_top, tol)) {
        table.filtered_seen = true;
        table.filtered_count = *count;
    }

    const std::vector<double> gaps = scan::row_gaps(rows);
    const double pitch = scan::median(gaps).value_or(kLonePitch * scale);
    table.whole = header_above(words, rows.front(), pitch) && nothing_below(words, rows.back(), pitch, bottom) &&
                  evenly_spaced(gaps, pitch);
    return table;
}

}  // namespace vantrel::domain::scanwatch
