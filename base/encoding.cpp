/*
 * Encodes byte by byte, so a multi-byte UTF-8 character becomes several escapes; the appending
 * functions do the work and the others call them on an empty string.
 */
#include "base/encoding.hpp"

namespace vantrel {

void append_hex_lower(std::string& out, std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out.reserve(out.size() + bytes.size() * 2);
    for (char ch : bytes) {
        // A plain char may be signed: without the cast, byte 0xE9 could index before the table
        // instead of giving "e9".
        auto b = static_cast<unsigned char>(ch);
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
}

std::string hex_lower(std::string_view bytes) {
    std::string out;
    append_hex_lower(out, bytes);
    return out;
}

bool is_url_unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

void append_percent_encoded(std::string& out, std::string_view text, bool (*keep)(unsigned char)) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Room for the text unescaped; each escape adds two more bytes, and the string grows as
    // needed.
    out.reserve(out.size() + text.size());
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (keep(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
}

std::string url_encode(std::string_view text) {
    std::string out;
    append_percent_encoded(out, text, is_url_unreserved);
    return out;
}

std::string form_urlencode(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string out;
    for (const auto& [key, value] : pairs) {
        // Every pair writes at least its "=", so the output is empty only before the first pair,
        // even when keys and values are empty.
        if (!out.empty()) out += '&';
        append_percent_encoded(out, key, is_url_unreserved);
        out += '=';
        append_percent_encoded(out, value, is_url_unreserved);
    }
    return out;
}

}  // namespace vantrel
