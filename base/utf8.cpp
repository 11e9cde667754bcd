/*
 * Walks UTF-8 text one sequence at a time. sequence_length decides what is well formed and how
 * many bytes a broken sequence covers; decode_at adds the code point, and validation, lossy
 * copying, trimming, splitting and decoding move on by the lengths these two report. Counting and
 * cutting look at the continuation bits alone and do not validate. Case changes beyond ASCII go to
 * ICU under the root locale, so the user's language does not alter them.
 */
#include "base/utf8.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace vantrel {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence at `at`, or 0 with `bad` set to the
// number of bytes that form its maximal invalid prefix (at least 1).
size_t sequence_length(std::string_view s, size_t at, size_t& bad) {
    const auto b = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    const uint8_t lead = b(at);
    if (lead < 0x80) return 1;
    size_t need = 0;
    // Narrowing this range for four lead bytes is enough to keep out overlong forms, surrogates
    // and values that are too large: E0 80 80 already fails at its second byte, which is below A0.
    uint8_t lo = 0x80, hi = 0xBF;   // range of the second byte
    // C0 and C1 could only begin overlong forms of ASCII, so they end in the last branch with
    // stray continuation bytes and F5 to FF, one bad byte each.
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 3;
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;   // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 4;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;   // nothing above U+10FFFF
    } else {
        bad = 1;
        return 0;
    }
    size_t i = 1;
    for (; i < need; ++i) {
        if (at + i >= s.size()) break;
        const uint8_t c = b(at + i);
        const bool fits = i == 1 ? (c >= lo && c <= hi) : (c >= 0x80 && c <= 0xBF);
        if (!fits) break;
    }
    if (i == need) return need;
    // The lead byte counts, so this is at least 1 and callers always move forward. In E2 82 41 the
    // first two bytes fit and the third does not: bad is 2, and 41 is read afresh as "A".
    bad = i;
    return 0;
}

// The code point that starts at `at` (the text is valid there) and its length.
char32_t decode_at(std::string_view s, size_t at, size_t& len) {
    size_t bad = 0;
    len = sequence_length(s, at, bad);
    if (len == 0) {
        // Also set for invalid input, so a loop that adds len cannot stand still.
        len = bad;
        return 0xFFFD;
    }
    const auto b = [&](size_t i) { return static_cast<char32_t>(static_cast<uint8_t>(s[at + i])); };
    switch (len) {
        case 1: return b(0);
        case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
        // E2 82 AC gives 0x2000 | 0x80 | 0x2C, which is U+20AC.
        case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
        default: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    }
}

}  // namespace

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

bool is_valid_utf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        size_t bad = 0;
        size_t len = sequence_length(bytes, i, bad);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        size_t bad = 0;
        size_t len = sequence_length(bytes, i, bad);
        if (len == 0) {
            out += kReplacement;
            i += bad;
        } else {
            out.append(bytes.substr(i, len));
            i += len;
        }
    }
    return out;
}

std::string_view trim_white_space(std::string_view text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t len = 0;
        if (!is_white_space(decode_at(text, start, len))) break;
        start += len;
    }
    return trim_white_space_end(text.substr(start));
}

std::string_view trim_white_space_end(std::string_view text) {
    size_t end = text.size();
    while (end > 0) {
        // Step back to the start of the last code point.
        size_t back = end - 1;
        while (back > 0 && (static_cast<uint8_t>(text[back]) & 0xC0) == 0x80 && end - back < 4) --back;
        size_t len = 0;
        char32_t c = decode_at(text, back, len);
        // The decoded sequence must end exactly at `end`. For a space followed by a stray 0x80,
        // the step back lands on the space, whose length 1 does not reach the end; without this
        // test the stray byte would be cut off along with it.
        if (back + len != end || !is_white_space(c)) break;
        end = back;
    }
    return text.substr(0, end);
}

size_t char_count(std::string_view text) {
    size_t n = 0;
    // Adds 0 or 1 per byte, so a stray continuation byte counts as nothing here, though
    // utf8_code_points turns it into one U+FFFD.
    for (char c : text) n += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
    return n;
}

std::vector<std::string_view> split_white_space(std::string_view text) {
    std::vector<std::string_view> words;
    // Start of the word being read; npos while between words.
    size_t word = std::string_view::npos;
    for (size_t i = 0; i < text.size();) {
        size_t len = 0;
        // Invalid bytes decode to U+FFFD, which is not white space, so they stay part of their
        // word.
        const bool white = is_white_space(decode_at(text, i, len));
        if (white && word != std::string_view::npos) {
            words.push_back(text.substr(word, i - word));
            word = std::string_view::npos;
        } else if (!white && word == std::string_view::npos) {
            word = i;
        }
        i += len;
    }
    if (word != std::string_view::npos) words.push_back(text.substr(word));
    return words;
}

std::string_view utf8_prefix(std::string_view text, size_t count) {
    size_t end = 0;
    // Each turn takes one byte and the continuation bytes behind it; a count beyond the text's
    // length returns all of it.
    for (size_t n = 0; n < count && end < text.size(); ++n) {
        ++end;
        while (end < text.size() && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) ++end;
    }
    return text.substr(0, end);
}

std::string truncate_chars(std::string_view text, size_t count) { return std::string(utf8_prefix(text, count)); }

std::u32string utf8_code_points(std::string_view text) {
    std::u32string out;
    // No byte yields more than one code point, so this is always room enough.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t len = 0;
        out.push_back(decode_at(text, i, len));
        i += len;
    }
    return out;
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        // U+00E9 gives C3 (0xC0 | 3) and A9 (0x80 | 0x29).
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string capitalize_first(std::string_view text) {
    if (text.empty()) return {};
    int32_t i = 0;
    UChar32 cp;
    // Moves i past the first character and makes cp negative when the bytes there are not valid.
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), cp);
    if (cp < 0) return std::string(text);
    std::string out;
    icu::UnicodeString(cp).toUpper(icu::Locale::getRoot()).toUTF8String(out);
    out += text.substr(static_cast<size_t>(i));
    return out;
}

std::string unicode_lower(std::string_view text) {
    // Most names are plain ASCII, where the Unicode rule is A to Z alone.
    bool ascii = true;
    for (char c : text) ascii = ascii && static_cast<uint8_t>(c) < 0x80;
    if (ascii) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    // One non-ASCII byte sends the whole text through UTF-16, where invalid bytes become U+FFFD
    // instead of coming back as they were.
    auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::string out;
    // The length may change: U+0130, two bytes, becomes "i" and a combining dot, three bytes.
    u.toLower(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

}  // namespace vantrel
