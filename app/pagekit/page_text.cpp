#include "app/pagekit/page_text.hpp"

#include "base/siphash.hpp"

#include <array>
#include <cstring>
#include <string>

namespace vantrel::app {
namespace {

bool is_unit_word(std::string_view w) {
    static constexpr std::array<std::string_view, 14> kUnits = {
        "d", "h", "m", "s", "sec", "min", "day", "secs", "mins", "hour", "days", "hours", "seconds", "minutes"};
    for (auto u : kUnits)
        if (u == w) return true;
    return false;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_word_char(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

bool has_page_marker(std::string_view html, std::string_view marker) {
    // The markers are comments: found by their '!', which pages hold far more
    // rarely than the '<' that a general search trips over at every tag.
    if (marker.size() < 2 || marker[0] != '<' || marker[1] != '!')
        return ::memmem(html.data(), html.size(), marker.data(), marker.size()) != nullptr;
    const char* const begin = html.data();
    const char* const end = begin + html.size();
    for (const char* p = begin + 1; p < end;) {
        const char* bang = static_cast<const char*>(std::memchr(p, '!', size_t(end - p)));
        if (!bang) return false;
        if (bang[-1] == '<' && size_t(end - (bang - 1)) >= marker.size() &&
            std::memcmp(bang - 1, marker.data(), marker.size()) == 0)
            return true;
        p = bang + 1;
    }
    return false;
}

namespace {

// Whether any byte of the eight at p is an ASCII digit: digits become the bytes
// below 10 once 0x30 is taken off, and a byte below 10 leaves its borrow in the
// high bit (bytes of 0x80 and up are masked out).
bool word_has_digit(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    const uint64_t x = w ^ 0x3030303030303030ull;
    return ((x - 0x0A0A0A0A0A0A0A0Aull) & ~x & 0x8080808080808080ull) != 0;
}

}  // namespace

uint64_t page_fingerprint(std::string_view html) {
    // The kept text goes behind eight bytes that end up holding its length, so
    // the framed text is hashed without a second copy of a page.
    std::string framed(8, '\0');
    framed.reserve(html.size() + 8);
    const size_t n = html.size();
    size_t i = 0;
    while (i < n) {
        size_t digit = i;
        while (digit + 8 <= n && !word_has_digit(html.data() + digit)) digit += 8;
        while (digit < n && !is_digit(html[digit])) ++digit;
        framed.append(html.data() + i, digit - i);
        if (digit == n) break;
        i = digit;
        size_t run_end = i + 1;
        while (run_end < n && (is_digit(html[run_end]) || html[run_end] == ',' || html[run_end] == '.')) ++run_end;
        size_t word = run_end;
        if (word < n && html[word] == ' ') ++word;
        size_t word_end = word;
        while (word_end < n && is_word_char(html[word_end])) ++word_end;
        if (!is_unit_word(html.substr(word, word_end - word))) framed.append(html.data() + i, run_end - i);
        i = run_end;
    }
    const uint64_t len = framed.size() - 8;
    for (int b = 0; b < 8; ++b) framed[size_t(b)] = static_cast<char>(len >> (8 * b));
    return siphash13(0, 0, framed);
}

}  // namespace vantrel::app
