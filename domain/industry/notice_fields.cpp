/*
 * Rewrites a camel-case type word as a readable title, splits a notification body into key and
 * value pairs, and strips the quotes around a value. For the title, the word loses its ending
 * first, is then decoded into code points, and each character's neighbours decide where a space
 * goes and which capitals stay. trim_quotes returns a view into the caller's text, which must
 * outlive it.
 */
#include "domain/industry/notice_fields.hpp"

#include "base/utf8.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

namespace vantrel::domain {
namespace {

std::vector<char32_t> code_points(std::string_view text) {
    std::vector<char32_t> out;
    int32_t i = 0;
    const auto n = static_cast<int32_t>(text.size());
    while (i < n) {
        UChar32 c = 0;
        U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, n, c);
        // U8_NEXT moves i on by itself and gives a negative value for ill-formed UTF-8, which
        // becomes one replacement character instead of ending the loop.
        out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    }
    return out;
}

// ASCII, then Unicode's Uppercase and Lowercase properties above the first
// non-ASCII letters of each kind.
bool is_upper(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 192 && u_isUUppercase(static_cast<UChar32>(c))); }
bool is_lower(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 170 && u_isULowercase(static_cast<UChar32>(c))); }

// Full lower-casing of one character, which may give several ("İ" gives "i̇").
void append_lower(std::string& out, char32_t c) {
    if (c < 128) {
        out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return;
    }
    // Two UTF-16 units hold any code point, as a surrogate pair above U+FFFF.
    UChar src[2];
    int32_t len = 0;
    U16_APPEND_UNSAFE(src, len, static_cast<UChar32>(c));
    UChar dst[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t got = u_strToLower(dst, 8, src, len, "", &status);
    // When ICU fails or the result does not fit in dst, the character is written unchanged.
    if (U_FAILURE(status) || got > 8) {
        append_utf8(out, c);
        return;
    }
    for (int32_t i = 0; i < got;) {
        UChar32 cp = 0;
        U16_NEXT(dst, i, got, cp);
        append_utf8(out, static_cast<char32_t>(cp));
    }
}

bool ends_with(std::string_view text, std::string_view tail) { return text.ends_with(tail); }

}  // namespace

// Digits go before the suffix so that the suffix can be seen: "WarMsg2" becomes "WarMsg", then
// "War". A word of digits alone gives an empty title.
std::string humanize_notice_type(std::string_view type_word) {
    std::string_view word = type_word;
    while (!word.empty() && word.back() >= '0' && word.back() <= '9') word.remove_suffix(1);
    // One suffix at most, and never the whole word: "Msg" alone stays "Msg".
    const size_t n = word.size();
    if (n > 2) {
        if (ends_with(word, "Msg")) {
            if (n != 3) word.remove_suffix(3);
        } else if (n > 11 && ends_with(word, "Notification")) {
            if (n != 12) word.remove_suffix(12);
        } else if (n >= 6 && ends_with(word, "Notice")) {
            if (n != 6) word.remove_suffix(6);
        }
    }

    const std::vector<char32_t> cs = code_points(word);
    std::string out;
    out.reserve(word.size() + 8);
    for (size_t i = 0; i < cs.size(); ++i) {
        const char32_t c = cs[i];
        const bool has_next = i + 1 < cs.size();
        const bool next_upper = has_next && is_upper(cs[i + 1]);
        const bool next_lower = has_next && is_lower(cs[i + 1]);
        if (!is_upper(c)) {
            if (i == 0)
                append_utf8(out, c);
            else
                append_lower(out, c);
            continue;
        }
        const bool prev_upper = i > 0 && is_upper(cs[i - 1]);
        const bool prev_lower = i > 0 && is_lower(cs[i - 1]);
        // The last capital of an acronym ("NPCStandings") starts the next word.
        if (i > 0 && (prev_lower || (prev_upper && next_lower))) out += ' ';
        // In "NPCStandings", P and C stay capitals because a capital follows each. S has a capital
        // before it and a small letter after it, so it gets a space and becomes "s". A closing
        // acronym, as in "LostNPC", keeps its last letter because no small letter follows.
        const bool keep = i == 0 || next_upper || (prev_upper && !next_lower);
        if (keep)
            append_utf8(out, c);
        else
            append_lower(out, c);
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> parse_notice_fields(std::string_view body) {
    std::vector<std::pair<std::string, std::string>> out;
    for_each_line(body, [&](std::string_view line) {
        if (line.empty() || line.front() == ' ' || line.front() == '-') return;
        // Only the first colon splits the line, so "time: 12:30" gives "time" and "12:30". A
        // repeated key gives a pair each time.
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) return;
        out.emplace_back(std::string(trim_white_space(line.substr(0, colon))),
                         std::string(trim_white_space(line.substr(colon + 1))));
    });
    return out;
}

// Each end is stripped on its own, so unpaired quotes go too, and a text of nothing but quotes
// ends empty.
std::string_view trim_quotes(std::string_view text) {
    auto quote = [](char c) { return c == '\'' || c == '"'; };
    while (!text.empty() && quote(text.front())) text.remove_prefix(1);
    while (!text.empty() && quote(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace vantrel::domain
