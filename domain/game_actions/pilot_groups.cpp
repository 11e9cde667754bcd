/*
 * Ranks a heading by exact, case-sensitive match and falls back to the alphabet only within one
 * rank, so "Home" precedes "Alpha" but "home" sorts among the ordinary names.
 */
#include "domain/game_actions/pilot_groups.hpp"

#include <algorithm>

namespace vantrel::domain {

namespace {

int group_place(std::string_view name) {
    if (name == "Trade hubs") return 0;
    if (name == "Home") return 1;
    if (name == "Jump clones") return 2;
    return 3;
}

// Works on unsigned bytes, so those above 127 keep their value and sort after ASCII.
unsigned char ascii_lower(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 'A' && b <= 'Z' ? static_cast<unsigned char>(b - 'A' + 'a') : b;
}

}  // namespace

bool fly_to_group_order(std::string_view a, std::string_view b) {
    const int pa = group_place(a), pb = group_place(b);
    if (pa != pb) return pa < pb;
    return std::ranges::lexicographical_compare(a, b, [](char x, char y) { return ascii_lower(x) < ascii_lower(y); });
}

}  // namespace vantrel::domain
