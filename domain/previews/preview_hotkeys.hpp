// The previews' switch keys as the player writes them ("Ctrl+Alt+F5"): the
// grammar that reads such a text into modifiers and one key, with the error
// texts the page shows, and which client a next / previous press goes to. Pure;
// the previews thread registers what this reads, the page checks with it.
#pragma once
#include "base/result.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vantrel::domain::previews {

// Modifier bits and key codes as the stored texts mean them: F1 to F24 are
// 0x70 to 0x87, digits 0x30 to 0x39, letters 0x41 to 0x5A (upper case).
inline constexpr uint8_t kModAlt = 1, kModControl = 2, kModShift = 4;
inline constexpr uint16_t kKeyF1 = 0x70, kKeyDigit0 = 0x30, kKeyLetterA = 0x41;

struct HotKey {
    uint8_t modifiers = 0;   // kModAlt | kModControl | kModShift
    uint16_t key = 0;
    bool operator==(const HotKey&) const = default;
};

// Parts split at every "+", each trimmed and read in ASCII lower case: "alt",
// "ctrl"/"control", "shift", "f1".."f24", one digit or one letter; the last key
// named counts. The error's text is `Unknown key in "{text}": {part}` or
// `No key in "{text}"`, the text quoted as a JSON string.
Result<HotKey> parse_hotkey(std::string_view text);

// The place a cycle by `step` goes to in a list of `count` clients: from the
// active one's place, wrapping at both ends; without one (or when it is not in
// the list), the first for a step of 1 or more and the last otherwise. None for
// an empty list.
std::optional<size_t> cycle_target(size_t count, std::optional<size_t> active, int step);

}  // namespace vantrel::domain::previews
