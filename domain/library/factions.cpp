/*
 * Tests keywords in row order, so a text with both "angel" and "drone" gives Angel Cartel.
 */
#include "domain/library/factions.hpp"

namespace vantrel::domain::library {

std::string_view faction_named_in(std::string_view lowered, std::span<const FactionKeyword> rows) {
    for (const FactionKeyword& row : rows)
        if (lowered.find(row.keyword) != std::string_view::npos) return row.faction;
    return {};
}

}  // namespace vantrel::domain::library
