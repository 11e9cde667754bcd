// The building blocks of the Probe Scanner's window reader, over the words
// recognised in a picture of it: the shape of a signature id, the median and
// the grouping of vertical positions into rows, the words that name a site
// kind, the left edges of the Group and Name columns, the gaps between rows,
// and the builder of one result row (site name corrected against the known
// names, group, signal strength). The scan watch's reader calls them in that
// order; the d-scan reader shares `median`. Pure.
#pragma once
#include "domain/scan/ocr_word.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::domain::scan {

// Three capital letters or digits (at least two letters; "Ø" counts as one),
// then "-" or "–" when anything follows, fewer than 9 characters in all: the
// ids the scanner shows, also read with a letter as a digit or cut short.
bool looks_like_sig_id(std::string_view text);
std::vector<OcrWord> sig_id_words(std::span<const OcrWord> words);

// The value at index count / 2 after sorting in the IEEE total order (the
// upper middle for an even count); nothing for no values.
std::optional<double> median(std::vector<double> values);

// Rows under construction: each a list of vertical centres.
using RowPositions = std::vector<std::vector<double>>;
// `y` joins the first row whose first value lies within `tolerance`, else
// opens a new row. Only a row's first value decides.
void add_to_row(RowPositions& rows, double tolerance, double y);

// Right of `left` and naming a site kind ("Site", "Wormhole"), in input order.
std::vector<OcrWord> kind_words(std::span<const OcrWord> words, double left);

// v[k] - v[k - 1] for each k from 1.
std::vector<double> row_gaps(std::span<const double> values);

struct RowContext {
    std::span<const OcrWord> words;   // all words of the picture, in the recogniser's order
    double row_tolerance = 0;         // the reader passes 6 × scale
    double id_left = 0;               // the left edge of the id column
    double scale = 1;
};

// The words centred within the row tolerance of `row` and right of the id
// column (more than 30 × scale right of its left edge), in input order.
std::vector<OcrWord> words_on_row(const RowContext& ctx, double row);

// The left edge of the first word of the row (by x) that, with the next word
// or alone, reads as a group.
std::optional<double> group_column_x(const RowContext& ctx, double row);
std::vector<double> group_column_xs(std::span<const double> rows, const RowContext& ctx);

// The left edge of the row's first word (by x) with three letters or more,
// left of the Group column by more than the margin when that is known.
std::optional<double> name_column_x(const RowContext& ctx, std::optional<double> group_x, double margin, double row);
std::vector<double> name_column_xs(std::span<const double> rows, const RowContext& ctx, std::optional<double> group_x,
                                   double margin);

struct ScannerRow {
    std::string name;                 // corrected; empty when the row shows none
    std::string group;                // one of GROUP_NAMES, or empty
    std::optional<double> signal;     // percent, 0 to 100
    double y = 0;                     // the row position passed in
    bool operator==(const ScannerRow&) const = default;
};

ScannerRow build_scanner_row(const RowContext& ctx, std::optional<double> group_x, double margin,
                             std::optional<double> name_x, std::span<const std::string> known_names, double row);
std::vector<ScannerRow> build_scanner_rows(std::span<const double> rows, const RowContext& ctx,
                                           std::optional<double> group_x, double margin, std::optional<double> name_x,
                                           std::span<const std::string> known_names);

}  // namespace vantrel::domain::scan
