// UTF-8 shared by the readers of files and escapes: validation, lossy decoding
// with U+FFFD in place of bad bytes, trimming of and splitting at Unicode white
// space, cutting a text after a number of characters, decoding to and writing
// code points, upper-casing the first character and lower-casing a whole text.
// Used by the configuration, sealed texts, the sealed log, the static-data
// readers, the redirect notes, the pages' text helpers, the labels of the
// finance rules and the Library's wiki readers.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

bool is_valid_utf8(std::string_view bytes);

// The Unicode White_Space property.
bool is_white_space(char32_t c);

// Each invalid sequence (its longest valid-looking prefix) becomes one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Trims characters with the Unicode White_Space property at both ends.
std::string_view trim_white_space(std::string_view text);
// The same at the end only: leading white space stays.
std::string_view trim_white_space_end(std::string_view text);

// The number of characters (code points): every byte that is not a UTF-8
// continuation byte counts once.
size_t char_count(std::string_view text);

// The words between runs of Unicode white space, in order; no empty words.
std::vector<std::string_view> split_white_space(std::string_view text);

// The first `count` characters (code points) as a new text. A text that is not
// valid UTF-8 is never cut inside a sequence that looks whole.
std::string truncate_chars(std::string_view text, size_t count);

// The same prefix as truncate_chars, as a view into the text.
std::string_view utf8_prefix(std::string_view text, size_t count);

// The code points of the text; each invalid sequence is one U+FFFD, as in utf8_lossy.
std::u32string utf8_code_points(std::string_view text);

// Appends the code point's UTF-8 bytes; cp is a Unicode scalar value (callers
// have turned away surrogates and anything above U+10FFFF).
void append_utf8(std::string& out, char32_t cp);

// The first character in its full upper-case form ("ß" gives "SS"), the rest as
// it is; a text that does not start with UTF-8 comes back unchanged.
std::string capitalize_first(std::string_view text);

// The whole text in its full Unicode lower-case form (not only A to Z), for
// comparing names without regard to case.
std::string unicode_lower(std::string_view text);

// Splits at LF, dropping a CR before it; a final LF does not start an empty line.
template <class F>
void for_each_line(std::string_view text, F&& f) {
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        f(line);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
}

}  // namespace vantrel
