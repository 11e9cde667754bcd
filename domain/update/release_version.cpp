/*
 * Reads version texts into three numbers and compares them as numbers, so 1.10.0 ranks above
 * 1.9.0.
 */
#include "domain/update/release_version.hpp"

#include "base/utf8.hpp"

#include <fmt/format.h>

#include <charconv>

namespace vantrel::domain {

namespace {

std::optional<uint64_t> piece_number(std::string_view piece) {
    if (piece.empty()) return std::nullopt;
    for (char c : piece)
        if (c < '0' || c > '9') return std::nullopt;
    uint64_t n = 0;
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), n);
    // Digits beyond the 64-bit range set ec, so such a version is refused instead of wrapping
    // round.
    if (ec != std::errc{} || end != piece.data() + piece.size()) return std::nullopt;
    return n;
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
    text = trim_white_space(text);
    while (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
    // Without either sign the whole text stays. "1.2.3-beta" becomes "1.2.3", so it ranks equal to
    // "1.2.3" and neither is newer.
    text = text.substr(0, text.find_first_of("-+"));

    uint64_t numbers[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const size_t dot = text.find('.');
        auto n = piece_number(text.substr(0, dot));
        if (!n) return std::nullopt;
        numbers[i] = *n;
        // "1.2" leaves here on the second pass as {1, 2, 0}, while "1." goes round again with an
        // empty piece and is refused.
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    return Version{numbers[0], numbers[1], numbers[2]};
}

bool version_newer(std::string_view a, std::string_view b) {
    auto va = parse_version(a);
    auto vb = parse_version(b);
    return va && vb && *vb > *va;
}

std::string version_text(const Version& v) { return fmt::format("{}.{}.{}", v.major, v.minor, v.patch); }

}  // namespace vantrel::domain
