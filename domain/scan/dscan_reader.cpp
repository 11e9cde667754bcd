/*
 * Turns the positioned words of a Directional Scanner picture into a scan reading, and keeps the
 * name tables its rows are resolved against. `read_dscan_window` finds the column titles, fixes
 * the list area in a `Layout`, then has `read_rows` group the type words into rows and `read_row`
 * split a row into name, type and distance. Without a "Type" title it tries several left edges as
 * the type column and keeps the attempt that recognises most, sharing one `Recogniser` between the
 * tries. Lookups succeed because stored names and recognised text both pass through
 * `name_match_key`, so a change to its folding affects both sides.
 */
#include "domain/scan/dscan_reader.hpp"

#include "base/text_pieces.hpp"
#include "base/utf8.hpp"
#include "domain/scan/dscan_text.hpp"
#include "domain/scan/scanner_rows.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <unordered_map>

namespace vantrel::domain::scan {

namespace {

constexpr std::string_view kMark = "♦";

// Geometry of the window, each times the scale.
constexpr double kRowTolerance = 7;
// Sets the list's lower edge when no "Range" or "Angle" label lies higher; at scale 1 a picture
// 600 high ends its list at 530.
constexpr double kListBottomMargin = 70;
constexpr double kDistanceReach = 20;
constexpr double kColumnMerge = 2;
// A last row closer than this to the list's lower edge is taken as a sign that the list goes on.
constexpr double kContinuationMargin = 26;
constexpr size_t kTypeColumnTries = 3;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Looks at the first byte for a digit, but compares the dashes as whole texts because "–" takes
// several bytes. A type name that begins with a digit passes too, which is why the callers also
// test the position.
bool distance_like(std::string_view text) {
    return !text.empty() && (is_digit(text.front()) || text == "-" || text == "–");
}

// `strong_order` is a total order on doubles, even with a NaN among them, so the sort keeps a
// valid comparator.
bool x_less(const OcrWord* a, const OcrWord* b) { return std::strong_order(a->x, b->x) < 0; }

// Where the list lies and where its distance column begins.
struct Layout {
    // Serves in both directions: as the greatest vertical gap between a word's centre and its row,
    // and as the slack to the left of a column's edge.
    double tol = 0;
    double dist_x = 0;      // the "Distance" title's left edge
    double dist_left = 0;   // distance values may start this far left
    double bottom = 0;
    // The pointers lead into the caller's word span, so a layout must not outlive it.
    std::vector<const OcrWord*> list;   // the words inside the list area, in input order

    // Example at scale 1 with the type column at 200 and the "Distance" title at 400: a word at
    // 192 is a name word and one at 193 a type word. From 380 to just under 393 the text decides,
    // so "12" is a distance and "Frigate" a type; from 393 on it is a distance whatever it says.
    bool name_word(const OcrWord& w, double type_x) const { return w.x < type_x - tol; }
    bool type_word(const OcrWord& w, double type_x) const {
        if (w.x < type_x - tol || w.x >= dist_x - tol) return false;
        return !(distance_like(w.text) && w.x >= dist_left);
    }
    bool distance_word(const OcrWord& w) const {
        return w.x >= dist_x - tol || (w.x >= dist_left && distance_like(w.text));
    }
};

// The outcome of reading the list with one assumed type column. `objects` and `rows` run in
// parallel, top to bottom, and `recognised` counts the rows whose type was found.
struct Attempt {
    std::vector<ScanObject> objects;
    std::vector<double> rows;
    size_t recognised = 0;
};

// recognise_type_name with its answers kept for one window: the type-column
// tries read many of the same cells again.
class Recogniser {
public:
    explicit Recogniser(const SpaceTypeIndex& index) : index_(index) {}
    // The leading "1" or "0" keeps the two readings of one text apart, since `glyph` can change
    // the table searched. Misses are stored as well, so a failed closest-key search is not
    // repeated. The returned reference stays valid while more texts are added, because an
    // `unordered_map` does not move its elements when it grows.
    const std::optional<std::string>& operator()(const std::string& text, bool glyph) {
        std::string key = (glyph ? "1" : "0") + text;
        auto it = known_.find(key);
        if (it == known_.end()) it = known_.emplace(std::move(key), recognise_type_name(index_, text, glyph)).first;
        return it->second;
    }

private:
    const SpaceTypeIndex& index_;
    std::unordered_map<std::string, std::optional<std::string>> known_;
};

// Collects the words whose centre lies within the tolerance of `row` and sorts them from left to
// right, so that the joined cells read in order.
ScanObject read_row(const Layout& layout, double type_x, double row, Recogniser& recognise, bool& recognised) {
    std::vector<const OcrWord*> words;
    for (const OcrWord* w : layout.list)
        if (std::abs(w->centre() - row) <= layout.tol) words.push_back(w);
    std::stable_sort(words.begin(), words.end(), x_less);

    std::vector<OcrWord> type_words, name_words, distance_words;
    for (const OcrWord* w : words) {
        if (layout.type_word(*w, type_x)) type_words.push_back(*w);
        if (layout.name_word(*w, type_x)) name_words.push_back(*w);
        if (layout.distance_word(*w)) distance_words.push_back(*w);
    }

    ScanObject object;
    // Counts characters, not bytes, so "♦" is one. A lone one-character word is not treated as a
    // glyph, as nothing would be left to look up.
    const bool glyph = type_words.size() >= 2 && char_count(type_words.front().text) == 1;
    const std::string whole = join_words(type_words);
    const std::string rest = glyph ? join_words(std::span(type_words).subspan(1)) : whole;
    const std::optional<std::string>* name = &recognise(rest, glyph);
    // The short first word may belong to the name after all. For "o" and "Large Depot", "Large
    // Depot" is sought first among the marked names, then "o Large Depot" among the plain ones.
    if (!*name && glyph) name = &recognise(whole, false);
    recognised = name->has_value();
    // An unrecognised row keeps its text as read, with the one-character word, so the object is
    // still listed.
    object.type_name = recognised ? **name : whole;
    object.name = join_words(name_words);
    object.distance_km = read_ocr_distance(join_words(distance_words));
    return object;
}

// Rows come from type words alone: a line with words only in the name or distance column produces
// no object. A row's position is the median of its type words' centres, so one badly placed word
// shifts it little.
Attempt read_rows(const Layout& layout, double type_x, Recogniser& recognise) {
    RowPositions groups;
    for (const OcrWord* w : layout.list)
        if (layout.type_word(*w, type_x)) add_to_row(groups, layout.tol, w->centre());
    Attempt attempt;
    for (auto& group : groups) attempt.rows.push_back(*median(std::move(group)));
    // `read_dscan_window` takes the last position as the lowest row, so the ascending order
    // matters beyond the order of the objects.
    std::sort(attempt.rows.begin(), attempt.rows.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
    for (double row : attempt.rows) {
        bool recognised = false;
        attempt.objects.push_back(read_row(layout, type_x, row, recognise, recognised));
        attempt.recognised += recognised ? 1 : 0;
    }
    return attempt;
}

// The left edges of the words left of the distance column, merged when close,
// most frequent first (first seen first among equals).
std::vector<double> type_column_candidates(const Layout& layout, double scale) {
    struct Candidate {
        double x;
        size_t count;
    };
    // A candidate keeps the edge of the first word that opened it; it is not averaged. At scale 1,
    // edges 100, 102 and 104 give 100 with a count of two and a separate 104.
    std::vector<Candidate> candidates;
    for (const OcrWord* w : layout.list) {
        if (!(w->x < layout.dist_x - layout.tol)) continue;
        auto it = std::find_if(candidates.begin(), candidates.end(),
                               [&](const Candidate& c) { return std::abs(c.x - w->x) <= kColumnMerge * scale; });
        if (it != candidates.end())
            ++it->count;
        else
            candidates.push_back({w->x, 1});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.count > b.count; });
    std::vector<double> out;
    for (const Candidate& c : candidates) out.push_back(c.x);
    return out;
}

// The number beside the first "Filtered" label above the titles that has one.
std::optional<uint32_t> filtered_count(std::span<const OcrWord> words, const OcrWord& title, double tol) {
    for (const OcrWord& label : words) {
        if (!(label.y < title.y) || !matches_word(label.text, "Filtered", false)) continue;
        // Takes the nearest word to the left of the label on its line; at equal edges the later
        // one in input order wins. If that word is no count, the search moves on to the next
        // label.
        const OcrWord* number = nullptr;
        for (const OcrWord& w : words)
            if (std::abs(w.centre() - label.centre()) <= tol && w.x < label.x && (!number || w.x >= number->x))
                number = &w;
        if (!number) continue;
        if (auto count = read_count(number->text)) return count;
    }
    return std::nullopt;
}

}  // namespace

// The key goes into `keys_` only when it is new. A second copy there would tie with the first in
// `closest_key`, which demands a strictly best candidate, and the name could no longer be matched
// approximately. The copy must be taken before `key` is moved into the map.
void NameTable::add(std::string key, NameEntry entry) {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        keys_.add(key);
        entries_.emplace(std::move(key), std::move(entry));
    } else if (entry.ship) {
        it->second = std::move(entry);
    }
}

// The pointer stays valid as the table grows, since map nodes do not move, but a ship added later
// under the same key overwrites the entry behind it.
const NameEntry* NameTable::find(std::string_view key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

std::vector<const NameEntry*> NameTable::with_prefix(std::string_view prefix) const {
    std::vector<const NameEntry*> out;
    // Keys sharing a beginning are neighbours in the sorted map, so the walk starts at the first
    // key not below `prefix` and stops at the first that does not begin with it.
    for (auto it = entries_.lower_bound(prefix); it != entries_.end() && it->first.starts_with(prefix); ++it)
        out.push_back(&it->second);
    return out;
}

// The mark has to pick the table here because `name_match_key` drops it: in one table, a marked
// and a plain name with the same remaining text would fall on one key.
void SpaceTypeIndex::add(std::string_view name, std::string_view group_name, std::string_view category_name) {
    NameTable& table = name.find(kMark) != std::string_view::npos ? marked : plain;
    table.add(name_match_key(name), NameEntry{std::string(name), std::string(group_name), category_name == "Ship"});
}

std::string name_match_key(std::string_view text) {
    std::string folded;
    folded.reserve(text.size());
    // Lower-casing comes first, so capital "I" and "L" also end up as "i". "♦ Hull 10" becomes
    // "huii io": the mark vanishes, and splitting afterwards removes the space it leaves.
    for (char32_t c : utf8_code_points(unicode_lower(text))) {
        switch (c) {
            case U'l': case U'|': case U'!': case U'1': folded += 'i'; break;
            case U'0': case U'ø': folded += 'o'; break;
            case U'"': case U'\'': case U'`': case U'\u2018': case U'\u2019': case U'♦': break;
            default: append_utf8(folded, c);
        }
    }
    return join_texts(split_white_space(folded), " ");
}

std::optional<std::string> recognise_type_name(const SpaceTypeIndex& index, std::string_view text, bool glyph) {
    const NameTable& table = glyph || text.find(kMark) != std::string_view::npos ? index.marked : index.plain;
    const std::string key = name_match_key(text);
    const size_t length = char_count(key);
    // Keys of one or two characters are given up before even the exact lookup.
    if (length <= 2) return std::nullopt;
    // Comes before the search by beginning, so a complete name that also begins a longer one is
    // not mistaken for a cut-off text.
    if (const NameEntry* exact = table.find(key)) return exact->name;

    const auto begun = length >= 5 ? table.with_prefix(key) : std::vector<const NameEntry*>{};
    if (begun.size() == 1) return begun.front()->name;
    if (!begun.empty()) {
        // A name cut off by the column: take the shortest only when the names
        // it could be are alike (one group, no ship), so a wrong pick says the
        // same on the panel.
        const NameEntry* shortest = begun.front();
        // One ship or one differing group among several names ends the whole recognition, without
        // falling through to the closest key. Equal lengths are settled by the smaller name, so
        // the result does not depend on the order of adding.
        for (const NameEntry* e : begun) {
            if (e->ship || e->group != begun.front()->group) return std::nullopt;
            const size_t a = char_count(e->name), b = char_count(shortest->name);
            if (a < b || (a == b && e->name < shortest->name)) shortest = e;
        }
        return shortest->name;
    }

    // Whole names are compared first; the looser comparison with beginnings needs at least eight
    // characters, as a short text would come close to the start of many names.
    auto found = closest_key(key, table.keys(), false);
    if (!found && length >= 8) found = closest_key(key, table.keys(), true);
    if (!found) return std::nullopt;
    // `add` puts the same keys into `keys_` and the map, so a key found by `closest_key` has an
    // entry here.
    return table.find(*found)->name;
}

std::optional<double> read_ocr_distance(std::string_view text) {
    // White space goes first because the recogniser may split a number. "l2,5O3 Km" becomes
    // "l2,5O3Km", is cut at "K" into "12,503" and "km", and `parse_dscan_distance` makes 12503 of
    // it.
    const std::u32string chars = utf8_code_points(join_texts(split_white_space(text), ""));
    size_t at = 0;
    while (at < chars.size() && chars[at] != U'K' && chars[at] != U'k' && chars[at] != U'A' && chars[at] != U'm') ++at;
    if (at == chars.size()) return std::nullopt;
    // With no characters before the unit, a cell starting with "K", "k" or "m" reads as 0 km,
    // while one starting with "A" gives nothing.
    if (at == 0) return chars[0] == U'A' ? std::nullopt : std::optional(0.0);

    std::string number;
    for (size_t i = 0; i < at; ++i) {
        switch (chars[i]) {
            case U'I': case U'i': case U'l': case U'|': number += '1'; break;
            case U'O': case U'o': case U'e': case U'Ø': case U'ø': number += '0'; break;
            default: append_utf8(number, chars[i]);
        }
    }
    std::string unit;
    // Whatever follows the "A" is ignored, so a misread second letter does no harm; the metre and
    // kilometre units must match to their end.
    if (chars[at] == U'A') {
        unit = "AU";
    } else {
        for (size_t i = at; i < chars.size(); ++i) append_utf8(unit, chars[i] == U'K' ? U'k' : chars[i]);
    }
    return parse_dscan_distance(number + " " + unit);
}

uint8_t dscan_angle_label(std::span<const OcrWord> words, double scale) {
    auto label = std::find_if(words.begin(), words.end(),
                              [](const OcrWord& w) { return w.text.size() > 4 && w.text.starts_with("Angle"); });
    if (label == words.end()) return kAngleUnread;
    // The value is the nearest word to the right of the label on the same line, and it must begin
    // with a digit.
    const OcrWord* value = nullptr;
    for (const OcrWord& w : words)
        if (std::abs(w.centre() - label->centre()) <= kRowTolerance * scale && w.x > label->x &&
            (!value || std::strong_order(w.x, value->x) < 0))
            value = &w;
    if (!value || value->text.empty() || !is_digit(value->text.front())) return kAngleUnread;
    if (value->text.size() == 1) return kAngleNarrow;
    // The first two characters decide, so a degree sign or a misread ending has no effect: "360°"
    // and "180" give the sphere, "90" the narrow angle.
    const std::string_view head = std::string_view(value->text).substr(0, 2);
    return head == "36" || head == "18" ? kAngleSphere : kAngleNarrow;
}

std::optional<DscanReading> read_dscan_window(std::span<const OcrWord> words, double height, double scale,
                                              const SpaceTypeIndex& index) {
    const double tol = kRowTolerance * scale;
    // A prefix match lets a cut-off title through, but a very short word would fit a beginning too
    // easily, hence the minimum of four bytes.
    auto title = std::find_if(words.begin(), words.end(), [](const OcrWord& w) {
        return w.text.size() > 3 && matches_word(w.text, "Distance", true);
    });
    if (title == words.end()) return std::nullopt;
    const OcrWord* type_title = nullptr;
    for (const OcrWord& w : words)
        if (w.text.size() > 3 && matches_word(w.text, "Type", true) && std::abs(w.centre() - title->centre()) <= tol &&
            w.x < title->x) {
            type_title = &w;
            break;
        }

    Layout layout;
    layout.tol = tol;
    layout.dist_x = title->x;
    layout.dist_left = title->x - kDistanceReach * scale;
    const double top = title->centre() + tol;
    layout.bottom = height - kListBottomMargin * scale;
    // Labels below the titles pull the lower edge up to the topmost of them. This has to be
    // finished before the list is filled, or words beside those labels could be taken for rows.
    for (const OcrWord& w : words)
        if (w.centre() > top && w.text.size() >= 5 && (w.text.starts_with("Range") || w.text.starts_with("Angle")) &&
            w.y < layout.bottom)
            layout.bottom = w.y;
    for (const OcrWord& w : words)
        if (w.centre() > top && w.centre() < layout.bottom) layout.list.push_back(&w);

    Recogniser recognise(index);
    Attempt best;
    if (type_title) {
        best = read_rows(layout, type_title->x, recognise);
    } else {
        const auto candidates = type_column_candidates(layout, scale);
        if (candidates.empty()) return std::nullopt;
        // More recognised rows win; at equal counts the later candidate wins unless it has more
        // rows. After 8 recognised of 12, an attempt with 8 of 10 replaces it, because fewer rows
        // were left unexplained.
        for (size_t i = 0; i < std::min(candidates.size(), kTypeColumnTries); ++i) {
            Attempt attempt = read_rows(layout, candidates[i], recognise);
            if (i == 0 || attempt.recognised > best.recognised ||
                (attempt.recognised == best.recognised && attempt.rows.size() <= best.rows.size()))
                best = std::move(attempt);
        }
    }
    // Three recognised of six rows pass, three of seven do not. This also rejects pictures whose
    // words merely resemble a list.
    if (best.rows.empty() || 2 * best.recognised < best.rows.size()) return std::nullopt;

    DscanReading reading;
    // At scale 1 with the lower edge at 500, a last row at 475 reports more below and one at 474
    // does not.
    reading.more_below = layout.bottom < best.rows.back() + kContinuationMargin * scale;
    reading.objects = std::move(best.objects);
    reading.filtered = filtered_count(words, *title, tol);
    switch (dscan_angle_label(words, scale)) {
        case kAngleSphere: reading.narrow = false; break;
        case kAngleNarrow: reading.narrow = true; break;
        default: break;
    }
    return reading;
}

}  // namespace vantrel::domain::scan
