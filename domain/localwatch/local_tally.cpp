/*
 * Turns rows already found in the member list into counts, name matches and short texts, without
 * keeping any state between calls. Names are compared through folded keys, and a match leads by
 * its index through `name_rows` to a row, which is then left out of the counts. When no single
 * name matches, the caller's own tally is passed on instead.
 */
#include "domain/localwatch/local_tally.hpp"

#include "base/utf8.hpp"

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace vantrel::domain::localwatch {

namespace {

bool letter_or_digit(UChar32 c) {
    if (u_isUAlphabetic(c)) return true;
    const auto type = u_charType(c);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

}  // namespace

// Blue, green and purple reach the default. A new kind of mark would land there too and not be
// hostile, so give it a case of its own if it should count.
bool counts_as_hostile(MarkKind mark, const Hostile& hostile) {
    switch (mark) {
        case MarkKind::none: return hostile.none;
        case MarkKind::grey: return hostile.grey;
        case MarkKind::orange: return hostile.orange;
        case MarkKind::red: return hostile.red;
        case MarkKind::unknown: return true;
        default: return false;
    }
}

Reading mark_tally(std::span<const LocalRow> rows, std::optional<size_t> left_out, const Hostile& hostile) {
    Reading out;
    out.total = static_cast<uint32_t>(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        // The left-out row is skipped for the marks and for `hostile` but stays in `total`: two
        // grey rows with one left out give total 2, grey 1.
        if (left_out && *left_out == i) continue;
        const MarkKind mark = rows[i].mark;
        switch (mark) {
            case MarkKind::none: ++out.none; break;
            case MarkKind::grey: ++out.grey; break;
            case MarkKind::orange: ++out.orange; break;
            case MarkKind::red: ++out.red; break;
            default: break;
        }
        out.hostile += counts_as_hostile(mark, hostile);
    }
    return out;
}

Reading mark_tally_except(std::span<const LocalRow> rows, MarkKind mark, const Hostile& hostile) {
    std::optional<size_t> left_out;
    for (size_t i = 0; i < rows.size() && !left_out; ++i)
        if (rows[i].mark == mark) left_out = i;
    return mark_tally(rows, left_out, hostile);
}

std::u32string name_key(std::string_view text) {
    auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The root locale keeps the key independent of the machine's language settings. With the
    // folding below, "Olli-O" becomes "01110".
    u.toLower(icu::Locale::getRoot());
    std::u32string out;
    for (int32_t i = 0; i < u.length();) {
        const UChar32 c = u.char32At(i);
        // Steps over a whole code point, which can take two UTF-16 units.
        i = u.moveIndex32(i, 1);
        if (!letter_or_digit(c)) continue;
        if (c == U'i' || c == U'l')
            out.push_back(U'1');
        else if (c == U'o')
            out.push_back(U'0');
        else
            out.push_back(static_cast<char32_t>(c));
    }
    return out;
}

bool names_alike(std::string_view listed, std::string_view wanted) {
    const std::u32string l = name_key(listed), k = name_key(wanted);
    // Tested before equality, because a name of punctuation alone folds to nothing and would equal
    // another such name.
    if (l.empty()) return false;
    if (l == k) return true;
    // "abcdefgh" is alike to "abcdefgxyz": 8 characters against 10, and the first 7 agree.
    return l.size() >= 8 && l.size() < k.size() && l.compare(0, l.size() - 1, k, 0, l.size() - 1) == 0;
}

std::optional<size_t> find_name_row(std::span<const std::string> names, std::string_view wanted) {
    // The one index that satisfies `match`, or none when no name or more than one does.
    auto only = [&](auto match) -> std::optional<size_t> {
        std::optional<size_t> found;
        for (size_t k = 0; k < names.size(); ++k)
            if (match(names[k])) {
                // A second match ends the search, so an unclear name never picks a row. Two exact
                // matches fail the looser pass too, since equal texts have equal keys.
                if (found) return std::nullopt;
                found = k;
            }
        return found;
    };
    if (auto exact = only([&](const std::string& n) { return n == wanted; })) return exact;
    return only([&](const std::string& n) { return names_alike(n, wanted); });
}

LookoutReading lookout_reading(std::span<const LocalRow> rows, std::span<const std::string> names,
                               std::span<const size_t> name_rows, std::string_view own_name,
                               std::optional<size_t> excluded_row, const Hostile& hostile, const Reading& fallback) {
    LookoutReading out;
    const auto k = find_name_row(names, own_name);
    // A row index past the rows would be a caller's slip; it counts as not found.
    if (k && *k < name_rows.size() && name_rows[*k] < rows.size()) {
        // With the own row known, `fallback` and `excluded_row` play no part.
        const size_t r = name_rows[*k];
        out.own_mark = rows[r].mark;
        out.tally = mark_tally(rows, r, hostile);
        for (size_t i = 0; i < names.size(); ++i)
            if (i != *k && !names[i].empty()) out.others.push_back(names[i]);
        return out;
    }
    out.tally = fallback;
    // From here `own_mark` stays absent. The spans may differ in length, and a name without a row
    // index can't be tested against `excluded_row`, so it is left out.
    const size_t n = std::min(names.size(), name_rows.size());
    for (size_t i = 0; i < n; ++i) {
        if (names[i].empty()) continue;
        if (excluded_row && name_rows[i] == *excluded_row) continue;
        out.others.push_back(names[i]);
    }
    return out;
}

std::string tally_summary_text(const Reading& tally) {
    std::string out;
    auto part = [&](uint64_t n, std::string_view word) {
        if (n == 0) return;
        if (!out.empty()) out += ", ";
        out += fmt::format("{} {}", n, word);
    };
    // Widened before adding, so the sum of two 32-bit counts can't wrap.
    part(uint64_t{tally.none} + tally.grey, "neutral");
    part(tally.orange, "orange");
    part(tally.red, "red");
    return out.empty() ? std::string("all blue") : out;
}

std::string intel_line_text(std::string_view head, std::span<const std::string> names, uint32_t count) {
    std::string out(head);
    bool any = false;
    for (const auto& name : names) {
        const auto trimmed = trim_white_space(name);
        if (trimmed.empty()) continue;
        out += "  ";
        out += trimmed;
        any = true;
    }
    // Names of white space alone don't count as names, so a list of only those still ends in the
    // count.
    if (!any) out += fmt::format(" +{}", count);
    return out;
}

}  // namespace vantrel::domain::localwatch
