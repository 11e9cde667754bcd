/*
 * Turns a mail's markup into plain text and its timestamp into a short age. A body goes through
 * three passes whose order matters: tags are removed while "<" and ">" still mean markup, then
 * references are decoded, and last the lines are tidied, including breaks that came from tags.
 * Text that looks like a tag or reference but isn't complete is kept as written rather than
 * dropped.
 */
#include "domain/mail/mail_text.hpp"

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "domain/trade/dates.hpp"

#include <fmt/format.h>

#include <cmath>
#include <optional>
#include <vector>

namespace vantrel::domain {

namespace {

bool is_ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether a tag's inside writes a line break. Only the ASCII letters of its name
// matter, and no upper-case letter outside ASCII lower-cases to one of "br",
// "div" or "p", so A-Z folding names the tag as full lower-casing would.
bool tag_breaks_line(std::string_view inside) {
    const std::string_view trimmed = trim_white_space(inside);
    std::string_view name = trimmed;
    while (name.starts_with('/')) name.remove_prefix(1);
    // The name ends at the first byte that is no letter or digit, so "br/" and "br clear" both
    // give "br", while "break" stays a different name.
    size_t end = 0;
    while (end < name.size() && is_ascii_alnum(name[end])) ++end;
    const std::string lower = ascii_lower(name.substr(0, end));
    if (lower == "br" || lower == "div") return true;
    // Only the closing tag breaks, so "<p>a</p><p>b</p>" gives "a" and "b" on two lines with no
    // blank one between.
    return lower == "p" && trimmed.starts_with('/');
}

// Copies the text between tags and jumps over each tag, adding a line break where the tag calls
// for one. `at` is the first byte not dealt with yet.
std::string strip_tags(std::string_view body) {
    std::string out;
    out.reserve(body.size());
    size_t at = 0;
    while (at < body.size()) {
        const size_t open = body.find('<', at);
        if (open == std::string_view::npos) break;
        out.append(body.substr(at, open - at));
        const size_t close = body.find('>', open + 1);
        if (close == std::string_view::npos) {
            at = open;   // an unclosed "<" stays with everything after it
            break;
        }
        if (tag_breaks_line(body.substr(open + 1, close - open - 1))) out += '\n';
        at = close + 1;
    }
    // All ways out of the loop meet here: what follows the last tag is added, including an
    // unclosed "<", or nothing when a tag ended the text.
    out.append(body.substr(std::min(at, body.size())));
    return out;
}

// One leading "+" is accepted; an empty text or any byte that is no digit of the base gives
// nothing, so a partly numeric text is never cut short.
std::optional<uint32_t> digits_value(std::string_view digits, uint32_t base) {
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    uint32_t value = 0;   // at most 8 bytes of digits: no overflow
    for (char c : digits) {
        uint32_t d;
        if (c >= '0' && c <= '9') d = uint32_t(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f') d = uint32_t(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F') d = uint32_t(c - 'A' + 10);
        else return std::nullopt;
        value = value * base + d;
    }
    return value;
}

// The text a reference (between "&" and ";") stands for; nothing when it is
// not one this reader decodes.
std::optional<std::string> decode_reference(std::string_view ref) {
    // Names are compared exactly, so "&LT;" is left in the text as it stands.
    if (ref == "lt") return "<";
    if (ref == "gt") return ">";
    if (ref == "amp") return "&";
    if (ref == "quot") return "\"";
    if (ref == "apos") return "'";
    if (ref == "nbsp") return " ";
    if (!ref.starts_with('#')) return std::nullopt;
    ref.remove_prefix(1);
    const bool hex = ref.starts_with('x') || ref.starts_with('X');
    if (hex) ref.remove_prefix(1);
    auto code = digits_value(ref, hex ? 16 : 10);
    // Surrogates and values above 0x10FFFF are not characters and have no valid UTF-8 form, so
    // such a reference stays undecoded.
    if (!code || *code > 0x10FFFF || (*code >= 0xD800 && *code <= 0xDFFF)) return std::nullopt;
    std::string out;
    append_utf8(out, static_cast<char32_t>(*code));
    return out;
}

// A reference longer than this is never decoded, so ";" is looked for only
// this far: the pass stays linear however many "&" the text holds.
constexpr size_t kLongestReference = 8;

std::string decode_references(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const size_t amp = text.find('&', at);
        if (amp == std::string_view::npos) break;
        out.append(text.substr(at, amp - at));
        // One byte more than the longest reference leaves room for its ";": "&#x1F600;" has 8
        // bytes before the ";" and is still decoded.
        const std::string_view window = text.substr(amp + 1, kLongestReference + 1);
        const size_t semi = window.find(';');
        std::optional<std::string> decoded;
        if (semi != std::string_view::npos && semi > 0) decoded = decode_reference(window.substr(0, semi));
        if (decoded) {
            out += *decoded;
            // Continuing behind the reference means decoded text is not read again: "&amp;lt;"
            // becomes "&lt;", not "<".
            at = amp + 1 + semi + 1;
        } else {
            out += '&';
            // Only the "&" itself is passed, so a reference right behind it is still found:
            // "&&lt;" gives "&<".
            at = amp + 1;
        }
    }
    out.append(text.substr(std::min(at, text.size())));
    return out;
}

// The kept lines are views into `text`, which must outlive them; they are copied only when joined
// at the end.
std::string tidy_lines(std::string_view text) {
    std::vector<std::string_view> kept;
    for_each_line(text, [&](std::string_view line) {
        line = trim_white_space_end(line);
        // An empty line is kept only when the line kept before it has text, or at the very start;
        // the trimming below then removes at most one at each end.
        if (!line.empty() || kept.empty() || !kept.back().empty()) kept.push_back(line);
    });
    size_t first = 0, last = kept.size();
    while (last > first && kept[last - 1].empty()) --last;
    while (first < last && kept[first].empty()) ++first;
    std::string out;
    for (size_t i = first; i < last; ++i) {
        if (i > first) out += '\n';
        out.append(kept[i]);
    }
    return out;
}

}  // namespace

std::string mail_body_to_text(std::string_view body) {
    const std::string untagged = strip_tags(body);
    const std::string decoded = decode_references(untagged);
    return tidy_lines(decoded);
}

std::string mail_age_text(std::string_view timestamp, double now) {
    auto sent = parse_esi_datetime(timestamp);
    if (!sent) return {};
    // Without the lower bound, a clock slightly behind ESI's would give negative minutes.
    const double age = std::max(0.0, now - *sent);
    // Ages are rounded down: 3,599 seconds is "59 min" and 3,600 is "1 h".
    if (age < 3'600) return fmt::format("{} min", static_cast<int64_t>(std::floor(age / 60)));
    if (age < 86'400) return fmt::format("{} h", static_cast<int64_t>(std::floor(age / 3'600)));
    // Goes by elapsed time, not the calendar: from 24 up to 48 hours. The day count below
    // therefore starts at "2 days".
    if (age < 172'800) return "yesterday";
    if (age < 5'184'000) return fmt::format("{} days", static_cast<int64_t>(std::floor(age / 86'400)));
    // A byte of the form 10xxxxxx continues a UTF-8 character, so cutting before it would split
    // that character; the whole timestamp is returned instead.
    if (timestamp.size() <= 10 || (static_cast<unsigned char>(timestamp[10]) & 0xC0) == 0x80) return std::string(timestamp);
    return std::string(timestamp.substr(0, 10));
}

}  // namespace vantrel::domain
