#include "domain/scan/closest_name.hpp"

#include "base/text_pieces.hpp"
#include "base/utf8.hpp"

#include <algorithm>
#include <limits>

namespace vantrel::domain::scan {

namespace {

// The characters of the text after full lower-casing; plain ASCII, the common
// case, without building the lower-cased text first.
void lower_chars(std::string_view text, std::u32string& out) {
    out.clear();
    bool ascii = true;
    for (char c : text) ascii = ascii && static_cast<uint8_t>(c) < 0x80;
    if (!ascii) {
        out = utf8_code_points(unicode_lower(text));
        return;
    }
    out.reserve(text.size());
    for (char c : text) out.push_back(static_cast<char32_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
}

std::u32string lower_chars(std::string_view text) {
    std::u32string out;
    lower_chars(text, out);
    return out;
}

// The distance when it is at most `limit`, else nothing. Exact wherever it
// answers: the length tests and the early stop only leave out candidates
// whose distance is known to lie beyond the limit. A distance row never
// shrinks from one text character to the next, so once a whole row lies past
// the limit every later one does too; with `prefix`, candidate characters
// past n + limit can only make the distance larger, so they are never read.
std::optional<uint32_t> distance_within(std::u32string_view a, std::u32string_view b, bool prefix, uint32_t limit,
                                        std::vector<uint32_t>& row) {
    const size_t n = a.size();
    size_t m = b.size();
    if (!prefix && (n > m ? n - m : m - n) > limit) return std::nullopt;
    if (prefix) {
        if (m < n && n - m > limit) return std::nullopt;
        m = std::min(m, n + limit);
    }
    if (n == 0) return prefix ? 0u : static_cast<uint32_t>(m);
    row.resize(m + 1);
    for (size_t j = 0; j <= m; ++j) row[j] = static_cast<uint32_t>(j);
    for (size_t i = 1; i <= n; ++i) {
        uint32_t diag = row[0];
        row[0] = static_cast<uint32_t>(i);
        uint32_t low = row[0];
        const char32_t ca = a[i - 1];
        for (size_t j = 1; j <= m; ++j) {
            const uint32_t up = row[j];
            uint32_t v = diag + (ca == b[j - 1] ? 0u : 1u);
            v = std::min(v, up + 1);
            v = std::min(v, row[j - 1] + 1);
            row[j] = v;
            diag = up;
            low = std::min(low, v);
        }
        if (low > limit) return std::nullopt;
    }
    const uint32_t d = prefix ? *std::min_element(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(m) + 1) : row[m];
    if (d > limit) return std::nullopt;
    return d;
}

KeyIndex::Letters letters_of(std::u32string_view chars) {
    KeyIndex::Letters out{};
    for (char32_t c : chars) {
        size_t kind;
        if (c >= 'a' && c <= 'z') kind = c - 'a';
        else if (c == ' ') kind = 26;
        else kind = 27 + c % 5;
        if (out[kind] < 255) ++out[kind];
    }
    return out;
}

uint32_t kinds_of(const KeyIndex::Letters& letters) {
    uint32_t out = 0;
    for (size_t k = 0; k < letters.size(); ++k)
        if (letters[k] > 0) out |= 1u << k;
    return out;
}

// Each edit changes one character, so it lowers the count of the text's
// characters the candidate lacks, or of the candidate's the text lacks, by
// one at most: the larger of the two is never more than the distance. Against
// a beginning of the candidate only the first bound holds. Kinds that share a
// count can only make either smaller, so the bound stays safe.
uint32_t letters_bound(const KeyIndex::Letters& text, const KeyIndex::Letters& candidate, bool prefix) {
    uint32_t over = 0, under = 0;
    for (size_t k = 0; k < text.size(); ++k) {
        const uint8_t x = text[k], y = candidate[k];
        over += x > y ? x - y : 0;
        under += y > x ? y - x : 0;
    }
    return prefix ? over : std::max(over, under);
}

// More than `limit` bits set, without a population count (this build may
// have no instruction for it): clear the lowest bit `limit` times.
bool more_bits_than(uint32_t bits, uint32_t limit) {
    for (uint32_t i = 0; i < limit && bits != 0; ++i) bits &= bits - 1;
    return bits != 0;
}

constexpr uint32_t kNoLimit = std::numeric_limits<uint32_t>::max() - 1;

// The best candidate so far, and whether another text ties with it: the rule
// of sorting by (distance, bytes), dropping repeats and taking the first only
// when it is strictly better than the second.
struct Closest {
    std::optional<uint32_t> best;
    std::string_view text;
    bool tied = false;

    void offer(uint32_t d, std::string_view candidate) {
        if (!best || d < *best) {
            best = d;
            text = candidate;
            tied = false;
        } else if (d == *best && candidate != text) {
            tied = true;
        }
    }
    std::optional<std::string_view> match() const {
        if (!best || tied) return std::nullopt;
        return text;
    }
};

template <class Lists>
std::optional<std::string_view> closest_over(std::string_view text, const Lists& lists, bool prefix) {
    const uint32_t tolerance = match_tolerance(char_count(text));
    const std::u32string a = lower_chars(text);
    std::u32string b;
    std::vector<uint32_t> row;
    Closest closest;
    for (std::span<const std::string_view> list : lists)
        for (std::string_view candidate : list) {
            lower_chars(candidate, b);
            if (auto d = distance_within(a, b, prefix, tolerance, row)) closest.offer(*d, candidate);
        }
    return closest.match();
}

}  // namespace

uint32_t edit_distance(std::string_view text, std::string_view candidate, bool prefix) {
    std::vector<uint32_t> row;
    return *distance_within(lower_chars(text), lower_chars(candidate), prefix, kNoLimit, row);
}

uint32_t match_tolerance(size_t length) {
    if (length <= 3) return 0;
    if (length <= 6) return 1;
    if (length <= 11) return 2;
    return 3;
}

std::optional<std::string_view> closest_name(std::string_view text, std::span<const std::string_view> candidates,
                                             bool prefix) {
    const std::span<const std::string_view> lists[] = {candidates};
    return closest_over(text, lists, prefix);
}

std::optional<std::string_view> closest_group(std::string_view text) {
    return closest_name(trim_white_space(text), GROUP_NAMES, false);
}

bool is_kind_word(std::string_view text) { return closest_name(text, KIND_WORDS, false).has_value(); }

bool matches_word(std::string_view text, std::string_view word, bool prefix) {
    std::vector<uint32_t> row;
    return distance_within(lower_chars(text), lower_chars(word), prefix, match_tolerance(char_count(text)), row)
        .has_value();
}

std::optional<std::string_view> closest_word(std::string_view text, std::span<const std::string_view> first,
                                             std::span<const std::string_view> second, bool prefix) {
    const std::span<const std::string_view> lists[] = {first, second};
    return closest_over(text, lists, prefix);
}

std::vector<std::pair<uint32_t, std::string_view>> candidates_within_tolerance(std::string_view text,
                                                                                std::span<const std::string_view> words) {
    const uint32_t tolerance = match_tolerance(char_count(text));
    const std::u32string a = lower_chars(text);
    std::u32string b;
    std::vector<uint32_t> row;
    std::vector<std::pair<uint32_t, std::string_view>> out;
    for (std::string_view word : words) {
        lower_chars(word, b);
        if (auto d = distance_within(a, b, false, tolerance, row)) out.emplace_back(*d, word);
    }
    return out;
}

void KeyIndex::add(std::string key) {
    std::u32string lower = lower_chars(key);
    const size_t length = lower.size();
    if (by_length_.size() <= length) by_length_.resize(length + 1);
    Bucket& bucket = by_length_[length];
    bucket.letters.push_back(letters_of(lower));
    bucket.kinds.push_back(kinds_of(bucket.letters.back()));
    bucket.lower.push_back(std::move(lower));
    bucket.text.push_back(std::move(key));
    ++count_;
}

std::optional<std::string> closest_key(std::string_view text, const KeyIndex& keys, bool prefix) {
    const uint32_t tolerance = match_tolerance(char_count(text));
    const std::u32string a = lower_chars(text);
    const size_t n = a.size();
    // Without prefix only lengths within the tolerance can match; with it, any
    // key at least n - tolerance long.
    const size_t low = n > tolerance ? n - tolerance : 0;
    const size_t high = prefix ? keys.by_length_.size() : std::min(keys.by_length_.size(), n + tolerance + 1);
    const KeyIndex::Letters letters = letters_of(a);
    const uint32_t kinds = kinds_of(letters);
    std::vector<uint32_t> row;
    Closest closest;
    for (size_t length = low; length < high; ++length) {
        const KeyIndex::Bucket& bucket = keys.by_length_[length];
        for (size_t i = 0; i < bucket.kinds.size(); ++i) {
            // Kinds one side has and the other lacks: each needs an edit.
            if (more_bits_than(kinds & ~bucket.kinds[i], tolerance)) continue;
            if (!prefix && more_bits_than(bucket.kinds[i] & ~kinds, tolerance)) continue;
            if (letters_bound(letters, bucket.letters[i], prefix) > tolerance) continue;
            if (auto d = distance_within(a, bucket.lower[i], prefix, tolerance, row)) closest.offer(*d, bucket.text[i]);
        }
    }
    if (auto match = closest.match()) return std::string(*match);
    return std::nullopt;
}

std::string correct_site_name(std::string_view text, std::span<const std::string> known_names) {
    const std::string normal = join_texts(split_white_space(text), " ");
    const size_t length = char_count(normal);
    if (length == 0) return {};
    const uint32_t tolerance = match_tolerance(length);

    const std::u32string a = lower_chars(normal);
    std::u32string b;
    std::vector<uint32_t> row;
    std::optional<uint32_t> best;
    std::vector<std::string_view> best_names;
    for (const std::string& name : known_names) {
        lower_chars(name, b);
        auto d = distance_within(a, b, true, best ? *best : tolerance, row);
        if (!d) continue;
        if (!best || *d < *best) {
            best = *d;
            best_names.clear();
        }
        best_names.push_back(name);
    }

    if (!best) {
        std::vector<std::string> words;
        for (std::string_view word : split_text(normal, " ")) {
            auto match = closest_word(word, SITE_NAME_WORDS, FACTION_WORDS, false);
            words.emplace_back(match ? *match : word);
        }
        return join_texts(words, " ");
    }

    std::sort(best_names.begin(), best_names.end());
    best_names.erase(std::unique(best_names.begin(), best_names.end()), best_names.end());
    for (std::string_view name : best_names) {
        lower_chars(name, b);
        if (distance_within(a, b, false, *best, row) == best) return std::string(name);
    }
    if (best_names.size() == 2 && length > 7) {
        const auto a_words = split_text(best_names[0], " "), b_words = split_text(best_names[1], " ");
        const size_t pairs = std::min(a_words.size(), b_words.size());
        size_t k = 0;
        while (k < pairs && a_words[k] == b_words[k]) ++k;
        std::vector<std::string_view> rest(b_words.begin() + static_cast<std::ptrdiff_t>(k),
                                           b_words.begin() + static_cast<std::ptrdiff_t>(pairs));
        return std::string(best_names[0]) + " or " + join_texts(rest, " ");
    }
    if (best_names.size() == 1) return std::string(best_names[0]);
    return normal;
}

}  // namespace vantrel::domain::scan
