/*
 * Takes private data out of a text by running it through a chain of passes, each returning a new
 * string that the next one reads. Percent-decoding comes first, so the later passes see plain
 * characters. Names and private words are then replaced longest first, paths lose their ids and
 * user folders, and the token pass ends the chain. scrub_report does two more steps on the raw
 * text before it enters that chain. The passes share no state; they depend on each other only
 * through the order of the calls in scrub_private.
 */
#include "domain/support/private_scrub.hpp"

#include "base/redact.hpp"
#include "base/text_pieces.hpp"
#include "base/utf8.hpp"

#include <algorithm>
#include <numeric>

namespace vantrel::domain {

namespace {

// Both callers test for the -1 of a character that is no hexadecimal digit: percent_decoded then
// leaves the "%" as it stands, and redact_token gives up its all-hex rule.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_token_char(char c) {
    return is_ascii_letter(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '/' || c == '=' || c == '_';
}

// The byte length of the UTF-8 sequence a lead byte starts (the text is valid).
size_t sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    return 2;
}

// Needs `len` readable bytes from `at` on. The masks strip the UTF-8 marker bits and each
// following byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
char32_t decode(std::string_view s, size_t at, size_t len) {
    const auto b = [&](size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(s[at + i])); };
    switch (len) {
        case 1: return b(0);
        case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
        case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
        default: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    }
}

// Every non-overlapping occurrence of the needle in the lower-cased text, whose
// byte offsets are the text's, replaced in the text.
std::string replace_lowered_matches(std::string_view text, std::string_view lowered, std::string_view needle,
                                    std::string_view replacement) {
    std::string out;
    size_t pos = 0;
    // The needle must not be empty, or `pos` would never advance and the loop would not end;
    // replace_ci returns early for that case.
    for (size_t at; (at = lowered.find(needle, pos)) != std::string_view::npos; pos = at + needle.size()) {
        out.append(text, pos, at - pos);
        out += replacement;
    }
    out.append(text.substr(pos));
    return out;
}

// True when lower-casing leaves every character of the text as long as it was,
// so a byte offset in the lower-cased text is the same offset in the text. A
// text whose total length stays while one letter grows and another shrinks
// would otherwise be cut inside its characters.
bool lower_keeps_offsets(std::string_view text, const std::string& lowered) {
    if (lowered.size() != text.size()) return false;
    for (size_t i = 0; i < text.size();) {
        const size_t len = std::min(sequence_length(static_cast<unsigned char>(text[i])), text.size() - i);
        // Equal totals are not enough: "İ" grows from 2 bytes to 3 and "ẞ" shrinks from 3 to 2, so
        // together they stay at 5 while the offsets between them shift. One-byte characters are
        // passed over here.
        if (len > 1 && unicode_lower(text.substr(i, len)).size() != len) return false;
        i += len;
    }
    return true;
}

std::string percent_decoded(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Both digits must lie inside the text. "%41" gives 4 * 16 + 1 = 65, the letter "A"; the
        // sign in "100%" is copied as it is.
        if (c == '%' && i + 2 < text.size()) {
            const int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                bytes.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        // Only a "+" written as such becomes a blank. "%2B" has already been stored as a real plus
        // by the branch above.
        bytes.push_back(c == '+' ? ' ' : c);
    }
    // Decoded escapes can spell bytes that are not UTF-8, while the passes that follow step
    // through the text by lead bytes.
    return utf8_lossy(bytes);
}

// A word whose first "@" is not its first character and has a "." after it.
bool is_email_word(std::string_view word) {
    const size_t at = word.find('@');
    return at != std::string_view::npos && at != 0 && word.find('.', at + 1) != std::string_view::npos;
}

std::string without_emails(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Handles the word from `start` to `word_end` together with the white space up to `end`. Only
    // the word is replaced, so line breaks and blanks survive; punctuation touching an address
    // goes with it.
    const auto piece = [&](size_t start, size_t word_end, size_t end) {
        const std::string_view word = text.substr(start, word_end - start);
        if (is_email_word(word)) {
            out += kEmailText;
            out.append(text, word_end, end - word_end);
        } else {
            out.append(text, start, end - start);
        }
    };
    size_t start = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t len = std::min(sequence_length(static_cast<unsigned char>(text[i])), text.size() - i);
        const bool white = is_white_space(decode(text, i, len));
        i += len;
        if (white) {
            piece(start, i - len, i);
            start = i;
        }
    }
    // A last word with no white space after it has not been handled by the loop.
    if (start < text.size()) piece(start, text.size(), text.size());
    return out;
}

// Indices of the items, longest first by `length`; equal lengths keep their order.
template <class F>
std::vector<size_t> longest_first(size_t count, F length) {
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return length(a) > length(b); });
    return order;
}

std::string without_pilots(std::string text, std::span<const ScrubPilot> pilots) {
    // Longest first, so that a name inside a longer one cannot break it: with "Ann" and "Ann Lee",
    // the second is replaced first and becomes "pilot2", where the other order would leave "pilot1
    // Lee". The label uses the index in the caller's list, so sorting does not change a pilot's
    // number.
    for (size_t i : longest_first(pilots.size(), [&](size_t i) { return pilots[i].name.size(); })) {
        const std::string label = "pilot" + std::to_string(i + 1);
        text = replace_ci(text, trim_white_space(pilots[i].name), label);
        text = replace_text(text, std::to_string(pilots[i].character_id), label);
    }
    return text;
}

std::string without_private_words(std::string text, std::span<const std::string> words) {
    // The views point into the caller's strings, which have to stay unchanged until the loop below
    // is done.
    std::vector<std::string_view> kept;
    for (const auto& w : words)
        if (trim_white_space(w).size() >= 3) kept.push_back(w);
    for (size_t i : longest_first(kept.size(), [&](size_t i) { return kept[i].size(); }))
        text = replace_ci(text, trim_white_space(kept[i]), kPrivateText);
    return text;
}

std::string without_path_ids(std::string text) {
    for (std::string_view segment : {"characters/", "corporations/", "alliances/"}) {
        std::string out;
        size_t pos = 0;
        for (size_t at; (at = text.find(segment, pos)) != std::string::npos;) {
            const size_t digits = at + segment.size();
            size_t end = digits;
            while (end < text.size() && is_ascii_digit(text[end])) ++end;
            out.append(text, pos, digits - pos);
            // Without digits after the segment nothing is inserted, so "characters/list" stays,
            // while "characters/123/assets" becomes "characters/[id]/assets".
            if (end > digits) out += kPathIdText;
            pos = end;
        }
        out.append(text, pos);
        text = std::move(out);
    }
    return text;
}

// A blank does not end the name, since Windows profile folders can hold one, as in "C:\Users\Ann
// Lee\x".
bool ends_user_name(char c) { return c == '\n' || c == '\r' || c == '"' || c == '\'' || c == '/' || c == '\\'; }

std::string without_windows_profiles(std::string_view text) {
    // Only ASCII letters are lowered, byte for byte, so a position found in this copy is the same
    // position in `text`.
    std::string lowered(text);
    for (auto& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    std::string out;
    size_t pos = 0;
    while (true) {
        const size_t a = lowered.find(":\\users\\", pos), b = lowered.find(":/users/", pos);
        // npos is the largest size_t, so the minimum is the nearer match, or npos when neither
        // spelling is left.
        const size_t at = std::min(a, b);
        if (at == std::string::npos) break;
        // Takes the drive letter along. The test `at > pos` keeps the index from going below 0 and
        // from reaching back into text that was already handled.
        const size_t begin = at > pos && is_ascii_letter(text[at - 1]) ? at - 1 : at;
        // Both patterns are 8 bytes long. In "C:\Users\Ann\x" the match is at 1, the name starts
        // at 9 and ends at 12, which leaves "%USERPROFILE%\x".
        size_t end = at + 8;
        while (end < text.size() && !ends_user_name(text[end])) ++end;
        out.append(text, pos, begin - pos);
        out += kUserProfileText;
        pos = end;
    }
    out.append(text.substr(pos));
    return out;
}

// A character that can go on a file name after the folder's own name ("/home/ann"
// must not take "/home/anna" with it).
bool continues_name(char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '.' || c == '-' || c == '_'; }

bool ends_home_name(char c) { return c == '/' || c == '"' || c == '\'' || c == '\n' || c == '\r'; }

std::string without_home_folders(std::string text, std::string_view home_folder) {
    while (home_folder.size() > 1 && home_folder.back() == '/') home_folder.remove_suffix(1);
    // The root folder (or no folder) is not anyone's home: every path holds it.
    if (home_folder.size() > 1 && home_folder.front() == '/') {
        std::string out;
        size_t pos = 0;
        for (size_t at; (at = text.find(home_folder, pos)) != std::string::npos;) {
            const size_t end = at + home_folder.size();
            out.append(text, pos, at - pos);
            // A longer name is copied unchanged here; if it lies under "/home/", the loop below
            // still replaces it.
            if (end < text.size() && continues_name(text[end])) out += home_folder;
            else out += kHomeFolderText;
            pos = end;
        }
        out.append(text, pos);
        text = std::move(out);
    }
    constexpr std::string_view homes = "/home/";
    // The second round takes the folders of other users, whatever `home_folder` was. Paths already
    // shortened to "~" no longer match.
    std::string out;
    size_t pos = 0;
    for (size_t at; (at = text.find(homes, pos)) != std::string::npos;) {
        size_t end = at + homes.size();
        while (end < text.size() && !ends_home_name(text[end])) ++end;
        out.append(text, pos, at - pos);
        // A bare "/home/" names nobody and is kept.
        if (end > at + homes.size()) out += kHomeFolderText;
        else out += homes;
        pos = end;
    }
    out.append(text, pos);
    return out;
}

}  // namespace

bool redact_token(std::string_view run) {
    const size_t n = run.size();
    if (n < 20) return false;
    bool digit = false, upper = false, lower = false, slash = false, all_hex = true;
    for (char c : run) {
        digit |= is_ascii_digit(c);
        upper |= c >= 'A' && c <= 'Z';
        lower |= c >= 'a' && c <= 'z';
        slash |= c == '/';
        all_hex &= hex_value(c) >= 0;
    }
    // The rules are alternatives: 32 decimal digits pass as hexadecimal, and 20 characters are
    // enough with a digit and both cases. The slash matters only to the last rule, so a long
    // lower-case path is not taken for a token.
    return (n >= 32 && all_hex) || (digit && upper && lower) || (n >= 40 && !slash);
}

std::string redact_token_runs(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (!is_token_char(text[i])) {
            out.push_back(text[i++]);
            continue;
        }
        // The run is measured to its full length before it is judged, because redact_token's
        // limits count the whole run.
        size_t end = i;
        while (end < text.size() && is_token_char(text[end])) ++end;
        const std::string_view run = text.substr(i, end - i);
        if (redact_token(run)) out += kTokenText;
        else out += run;
        i = end;
    }
    return out;
}

std::string replace_ci(std::string_view text, std::string_view needle, std::string_view replacement) {
    if (needle.empty()) return std::string(text);
    const std::string low_text = unicode_lower(text), low_needle = unicode_lower(needle);
    // Positions in the lower-cased text are usable only if both needle and text keep their byte
    // lengths; otherwise the match would be cut at wrong places.
    if (low_needle.size() != needle.size() || !lower_keeps_offsets(text, low_text))
        return replace_text(text, needle, replacement);
    return replace_lowered_matches(text, low_text, low_needle, replacement);
}

std::string scrub_private(std::string_view text, std::span<const ScrubPilot> pilots,
                          std::span<const std::string> private_words, std::string_view home_folder) {
    // Decoding has to come first: an address written as "ann%40mail.example" shows its "@" to the
    // e-mail pass only afterwards.
    std::string out = percent_decoded(text);
    out = without_emails(out);
    // Runs before the path pass, so a listed pilot's id in "characters/123" becomes its label.
    // That label does not start with a digit, so without_path_ids leaves it; other ids there
    // become "[id]".
    out = without_pilots(std::move(out), pilots);
    out = without_private_words(std::move(out), private_words);
    out = without_path_ids(std::move(out));
    out = without_windows_profiles(out);
    out = without_home_folders(std::move(out), home_folder);
    // Catches tokens whose characters were percent-encoded, since "%" had split their runs in the
    // raw text.
    return redact_token_runs(out);
}

std::string scrub_report(std::string_view text, std::span<const ScrubPilot> pilots,
                         std::span<const std::string> private_words, std::span<const std::string_view> secrets,
                         std::string_view home_folder) {
    const std::string known_out = redact_secrets(text, secrets);
    return scrub_private(redact_token_runs(known_out), pilots, private_words, home_folder);
}

}  // namespace vantrel::domain
