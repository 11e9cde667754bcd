// The faction keyword table of the reference library: the eight pirate
// factions first, then the twelve of the empires and others. A lower-case
// text names the faction of the first row whose keyword it contains. The
// enemy lists and the missions search the whole table; the site readers only
// its pirate rows.
#pragma once
#include <array>
#include <span>
#include <string_view>

namespace vantrel::domain::library {

struct FactionKeyword {
    std::string_view keyword;
    std::string_view faction;
};

inline constexpr std::array<FactionKeyword, 20> kFactionKeywords{{
    {"angel", "Angel Cartel"},
    {"blood", "Blood Raiders"},
    {"gurista", "Guristas"},
    {"sansha", "Sansha's Nation"},
    {"serpentis", "Serpentis"},
    {"drone", "Rogue Drones"},
    {"triglav", "Triglavians"},
    {"sleeper", "Sleepers"},
    {"amarr", "Amarr"},
    {"caldari", "Caldari"},
    {"gallente", "Gallente"},
    {"minmatar", "Minmatar"},
    {"khanid", "Khanid"},
    {"ammatar", "Ammatar"},
    {"mordu", "Mordu's Legion"},
    {"equilibrium", "Equilibrium of Mankind"},
    {"thukker", "Thukker"},
    {"concord", "CONCORD"},
    {"edencom", "EDENCOM"},
    {"mercenar", "Mercenaries"},
}};

inline constexpr size_t kPirateFactionCount = 8;

inline constexpr std::span<const FactionKeyword> pirate_faction_keywords() {
    return std::span(kFactionKeywords).first(kPirateFactionCount);
}

// The faction of the first row whose keyword `lowered` contains; empty when
// none does. The text must already be lower-cased.
std::string_view faction_named_in(std::string_view lowered, std::span<const FactionKeyword> rows = kFactionKeywords);

}  // namespace vantrel::domain::library
