/*
 * Turns a hot-key text into modifier bits plus one key code, and works out which list place a key
 * press moves to. parse_hotkey takes the text part by part, tries the modifier words first and
 * hands what is left to key_of; the first part that neither knows ends the parse with an error.
 * cycle_target shares nothing with the parser, and no state is kept between calls.
 */
#include "domain/previews/preview_hotkeys.hpp"

#include "base/ascii.hpp"
#include "base/json_text.hpp"
#include "base/utf8.hpp"

#include <fmt/format.h>

#include <charconv>

namespace vantrel::domain::previews {

namespace {

constexpr int kHighestFunctionKey = 24;

// The key a part names, if it names one.
std::optional<uint16_t> key_of(std::string_view lower) {
    if (lower.size() == 1) {
        const char c = lower[0];
        if (c >= '0' && c <= '9') return static_cast<uint16_t>(kKeyDigit0 + (c - '0'));
        if (c >= 'a' && c <= 'z') return static_cast<uint16_t>(kKeyLetterA + (c - 'a'));
        return std::nullopt;
    }
    // front() needs a non-empty text; parse_hotkey ensures that by testing lower.empty() before it
    // calls.
    if (lower.front() != 'f') return std::nullopt;
    const std::string_view digits = lower.substr(1);
    int n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // from_chars stops at the first non-digit, so "f5x" fails on the end test and a bare "f5"
    // gives 0x74.
    if (ec != std::errc() || end != digits.data() + digits.size() || n < 1 || n > kHighestFunctionKey)
        return std::nullopt;
    return static_cast<uint16_t>(kKeyF1 + (n - 1));
}

}  // namespace

Result<HotKey> parse_hotkey(std::string_view text) {
    HotKey out;
    bool keyed = false;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('+', start);
        // After a trailing "+", start equals text.size(); substr still accepts that and gives an
        // empty part, which ends as an unknown key.
        const std::string_view part = trim_white_space(text.substr(start, end == std::string_view::npos ? end : end - start));
        const std::string lower = ascii_lower(part);
        if (lower == "alt") {
            out.modifiers |= kModAlt;
        } else if (lower == "ctrl" || lower == "control") {
            out.modifiers |= kModControl;
        } else if (lower == "shift") {
            out.modifiers |= kModShift;
        } else if (auto key = lower.empty() ? std::nullopt : key_of(lower)) {
            out.key = *key;
            keyed = true;
        } else {
            return fail(fmt::format("Unknown key in {}: {}", json_quote(text), part));
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    if (!keyed) return fail(fmt::format("No key in {}", json_quote(text)));
    return out;
}

std::optional<size_t> cycle_target(size_t count, std::optional<size_t> active, int step) {
    if (count == 0) return std::nullopt;
    if (!active || *active >= count) return step >= 1 ? 0 : count - 1;
    const auto n = static_cast<int64_t>(count);
    // C++ remainders keep the sign, hence the added n: with 3 clients, place 0 and step -1, (-1 +
    // 3) % 3 gives 2.
    const int64_t next = ((static_cast<int64_t>(*active) + step) % n + n) % n;
    return static_cast<size_t>(next);
}

}  // namespace vantrel::domain::previews
