// The kinds of mining (ore, moon ore, ice, gas, mercoxit) and the classes of
// mining ship as the fit finder's mining source offers them: which hulls a
// class holds, what a module mines by its group, and which kind a lost ship
// was fitted for. The mining fits of the finder read losses through these.
#pragma once
#include "domain/fitting/fitting_data.hpp"
#include "domain/fitting/kill_fits.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vantrel::domain {

struct MiningKind {
    std::string_view word;    // what a request carries and the setting stores
    std::string_view label;
};
// Positions are the kinds: kOreMining is 0, and so on.
inline constexpr std::array<MiningKind, 5> kMiningKinds = {{
    {"ore", "Ore (asteroid belts, anomalies)"},
    {"moon", "Moon ore"},
    {"ice", "Ice"},
    {"gas", "Gas"},
    {"mercoxit", "Mercoxit"},
}};
inline constexpr size_t kOreMining = 0;
inline constexpr size_t kMoonMining = 1;
inline constexpr size_t kIceMining = 2;
inline constexpr size_t kGasMining = 3;
inline constexpr size_t kMercoxitMining = 4;

// The position of the word, matched exactly (no trimming, no case folding);
// nothing for any other word, which callers take as ore.
std::optional<size_t> mining_kind_from_word(std::string_view word);

enum class ModuleMiningKind : uint8_t { Ore, Ice, MoonCrystal, Gas, MercoxitCrystal };

// By the type's group name: lasers, strip miners and mining drones mine ice
// when the type's name holds "Ice" (as written), else ore; a mining crystal
// whose name holds "Moon" is a moon crystal (other crystals count for
// nothing); gas scoops and harvesters mine gas; mercoxit crystals are theirs.
std::optional<ModuleMiningKind> module_mining_kind(const FittingData& data, int64_t type_id);

// "frigates" (Expedition Frigates and the type named "Venture"), "barges",
// "exhumers", "command" (industrial command and capital industrial ships) or
// "all" of those; any other class holds no hull.
bool mining_class_matches(const FittingData& data, int64_t type_id, std::string_view ship_class);

// The named ships (category 6) of the class, by name (byte order), equal
// names by type id.
std::vector<int64_t> mining_hulls(const FittingData& data, std::string_view ship_class);

// Whether the loss was fitted for the wanted kind: gas over ice over ore, and
// an ore fit is mercoxit with a mercoxit crystal, else moon with a moon
// crystal. Crystals count wherever they are, cargo included; lasers, strip
// miners, drones and scoops in cargo count for nothing. A loss without a gas,
// ice or ore module mined nothing.
bool mining_kind_of_loss(const FittingData& data, const KillFit& loss, size_t wanted);

}  // namespace vantrel::domain
