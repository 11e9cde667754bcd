// The biggest ship class the reference library names for a site, mission or
// wormhole: from the wiki's wording of a ship limit, from the ship groups CCP
// allows into a dungeon, and from a wormhole type's mass per jump. The site and
// mission builders and the wormhole-type entries call them.
#pragma once
#include "domain/library/facts.hpp"

#include <span>
#include <string>
#include <string_view>

namespace vantrel::domain::library {

inline constexpr std::string_view kFrigateClass = "Frigate";
inline constexpr std::string_view kDestroyerClass = "Destroyer";
inline constexpr std::string_view kCruiserClass = "Cruiser";
inline constexpr std::string_view kBattlecruiserClass = "Battlecruiser";
inline constexpr std::string_view kBattleshipClass = "Battleship";
inline constexpr std::string_view kCapitalClass = "Capital";   // only from a mass per jump
inline constexpr std::string_view kAnyClass = "Any";           // no limit

// The class a wiki text names, "Any" for no limit, or empty. "any" counts
// anywhere, also inside "many", as the wiki's wording of open sites has it.
std::string wiki_ship_class(std::string_view text);

// "Any" when a capital group is allowed, else the biggest of battleship,
// battlecruiser, cruiser, destroyer and frigate; empty for none of them.
std::string dungeon_ship_class(std::span<const int64_t> ship_groups);

// The one class all the dungeons give; empty when they differ, when one gives
// none, and for no dungeons.
std::string common_dungeon_ship_class(std::span<const DungeonFact* const> dungeons);

// By kilograms per jump, bounds included: up to 5,000,000 "Destroyer", to
// 62,000,000 "Battlecruiser", to 375,000,000 "Battleship", above "Capital";
// 0 or less (or no number) empty.
std::string jump_mass_ship_class(double jump_mass);

}  // namespace vantrel::domain::library
