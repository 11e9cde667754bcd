/*
 * Rebuilds the rows of a scanner window from recognised words, going by their shape and position.
 * Signature ids are picked out by their form, heights are clustered into rows, and the left edges
 * of the group and name columns are estimated from the words on those rows. The group column comes
 * first because it bounds the search for the name column; build_scanner_row then uses both edges
 * to split each row's words into name and group.
 */
#include "domain/scan/scanner_rows.hpp"

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "domain/scan/closest_name.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>

namespace vantrel::domain::scan {

namespace {

bool is_letter(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x80 && u_isUAlphabetic(static_cast<UChar32>(c)));
}

bool is_capital_or_digit(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == U'Ø' ||
           (c >= 0x80 && u_isUUppercase(static_cast<UChar32>(c)));
}

// Counts code points, not bytes, so an accented letter counts once.
size_t letter_count(std::string_view text) {
    size_t n = 0;
    for (char32_t c : utf8_code_points(text)) n += is_letter(c) ? 1 : 0;
    return n;
}

std::vector<OcrWord> by_x(std::vector<OcrWord> words) {
    std::stable_sort(words.begin(), words.end(),
                     [](const OcrWord& a, const OcrWord& b) { return std::strong_order(a.x, b.x) < 0; });
    return words;
}

std::vector<OcrWord> row_words_by_x(const RowContext& ctx, double row) { return by_x(words_on_row(ctx, row)); }

// "87,5%" gives 87.5; 0 and 100 are both accepted, anything outside them is not a signal.
std::optional<double> signal_of(std::string_view text) {
    if (!text.ends_with('%')) return std::nullopt;
    std::string number(text.substr(0, text.size() - 1));
    std::replace(number.begin(), number.end(), ',', '.');
    auto v = parse_decimal_f64(number);
    if (!v || *v < 0 || *v > 100) return std::nullopt;
    return v;
}

}  // namespace

// Takes "ABC-123", "A1B-123" and a bare "ABC". "ABCD" fails because the run of capitals and digits
// must be exactly three, "A12-345" because two of them must be letters. What follows the dash
// isn't checked, only the length: at most 8 characters in all.
bool looks_like_sig_id(std::string_view text) {
    const std::u32string chars = utf8_code_points(text);
    size_t run = 0;
    while (run < chars.size() && is_capital_or_digit(chars[run])) ++run;
    if (run != 3) return false;
    size_t letters = 0;
    for (size_t i = 0; i < 3; ++i) letters += is_letter(chars[i]) ? 1 : 0;
    if (letters < 2) return false;
    if (chars.size() > 3 && chars[3] != U'-' && chars[3] != U'–') return false;
    return chars.size() < 9;
}

std::vector<OcrWord> sig_id_words(std::span<const OcrWord> words) {
    std::vector<OcrWord> out;
    for (const OcrWord& w : words)
        if (looks_like_sig_id(w.text)) out.push_back(w);
    return out;
}

// With an even number of values the upper middle one is taken, not an average: 10, 20, 30, 40
// gives 30. The result is therefore one of the values passed in.
std::optional<double> median(std::vector<double> values) {
    if (values.empty()) return std::nullopt;
    // strong_order also ranks not-a-number values, which a plain less-than can't do in the
    // consistent way sort requires.
    std::sort(values.begin(), values.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
    return values[values.size() / 2];
}

// Compares with the first height put in a row, so a row can't drift: at tolerance 5, 104 joins a
// row begun at 100, but 108 then starts a new one. The result depends on the order of the calls,
// and each row must hold at least one height.
void add_to_row(RowPositions& rows, double tolerance, double y) {
    for (auto& row : rows)
        if (std::abs(row.front() - y) <= tolerance) {
            row.push_back(y);
            return;
        }
    rows.push_back({y});
}

std::vector<OcrWord> kind_words(std::span<const OcrWord> words, double left) {
    std::vector<OcrWord> out;
    for (const OcrWord& w : words)
        if (w.x > left && is_kind_word(w.text)) out.push_back(w);
    return out;
}

// Gives one value fewer than it gets, and none for an empty or single input; the values need to be
// ascending for the gaps to be positive.
std::vector<double> row_gaps(std::span<const double> values) {
    std::vector<double> out;
    for (size_t k = 1; k < values.size(); ++k) out.push_back(values[k] - values[k - 1]);
    return out;
}

// The horizontal bound leaves out the id itself: with id_left 50 and scale 1, a word must start
// beyond 80.
std::vector<OcrWord> words_on_row(const RowContext& ctx, double row) {
    std::vector<OcrWord> out;
    for (const OcrWord& w : ctx.words)
        if (std::abs(w.centre() - row) <= ctx.row_tolerance && w.x > ctx.id_left + 30 * ctx.scale) out.push_back(w);
    return out;
}

std::optional<double> group_column_x(const RowContext& ctx, double row) {
    const auto words = row_words_by_x(ctx, row);
    for (size_t i = 0; i < words.size(); ++i) {
        // Trying the pair as well lets a two-word group be found at its first word, which is where
        // the column begins.
        if (i + 1 < words.size() && closest_group(words[i].text + " " + words[i + 1].text)) return words[i].x;
        if (closest_group(words[i].text)) return words[i].x;
    }
    return std::nullopt;
}

// Rows without a recognised group add nothing, so the results don't line up with the rows by
// index.
std::vector<double> group_column_xs(std::span<const double> rows, const RowContext& ctx) {
    std::vector<double> out;
    for (double row : rows)
        if (auto x = group_column_x(ctx, row)) out.push_back(*x);
    return out;
}

// The leftmost word with three letters or more counts as the name's start. Without a group column
// there is no limit on the right.
std::optional<double> name_column_x(const RowContext& ctx, std::optional<double> group_x, double margin, double row) {
    for (const OcrWord& w : row_words_by_x(ctx, row))
        if (letter_count(w.text) >= 3 && (!group_x || w.x < *group_x - margin)) return w.x;
    return std::nullopt;
}

std::vector<double> name_column_xs(std::span<const double> rows, const RowContext& ctx, std::optional<double> group_x,
                                   double margin) {
    std::vector<double> out;
    for (double row : rows)
        if (auto x = name_column_x(ctx, group_x, margin, row)) out.push_back(*x);
    return out;
}

ScannerRow build_scanner_row(const RowContext& ctx, std::optional<double> group_x, double margin,
                             std::optional<double> name_x, std::span<const std::string> known_names, double row) {
    const auto words = row_words_by_x(ctx, row);
    // With group_x 400 and margin 10, words from 390 on belong to the group and those before it to
    // the name. Without a group column the limit is so large that no word counts as group.
    const double right = group_x.value_or(std::numeric_limits<double>::max()) - margin;

    ScannerRow out;
    out.y = row;
    if (name_x) {
        std::vector<OcrWord> name_words;
        for (const OcrWord& w : words)
            if (w.x >= *name_x - margin && w.x < right && w.text.find('%') == std::string::npos) name_words.push_back(w);
        out.name = correct_site_name(join_words(name_words), known_names);
    }

    std::vector<OcrWord> group_words;
    for (const OcrWord& w : words)
        if (w.x >= right) group_words.push_back(w);
    std::optional<std::string_view> group;
    // The two-word text goes first, so the first word alone is tried only when the pair matches no
    // group.
    if (group_words.size() >= 2) group = closest_group(group_words[0].text + " " + group_words[1].text);
    if (!group && !group_words.empty()) group = closest_group(group_words[0].text);
    if (group) out.group = *group;

    // Searches the full row, not one column, and takes the leftmost word that reads as a
    // percentage.
    for (const OcrWord& w : words)
        if (auto signal = signal_of(w.text)) {
            out.signal = signal;
            break;
        }
    return out;
}

// Gives one result for each row, in order, even where no name, group or signal could be read.
std::vector<ScannerRow> build_scanner_rows(std::span<const double> rows, const RowContext& ctx,
                                           std::optional<double> group_x, double margin, std::optional<double> name_x,
                                           std::span<const std::string> known_names) {
    std::vector<ScannerRow> out;
    for (double row : rows) out.push_back(build_scanner_row(ctx, group_x, margin, name_x, known_names, row));
    return out;
}

}  // namespace vantrel::domain::scan
