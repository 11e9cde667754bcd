// The reference library's ore, moon, ice and gas guides: the old ore names of
// the wiki's "Asteroids and ore" page that CCP's reprocessing yields confirm,
// and one entry for every ore, ice, gas and moon type of CCP's data with its
// yield, ISK per m³ where prices can be trusted, and the kinds of space and
// sites that hold it. The assembly runs read_old_ore_names before any site is
// built and mining_lists after.
//
// Entries (JSON arrays; materials an object of material name → quantity in
// byte order of names; ISK per m³ a number or "" when not trusted; found in
// the space classes in the order High, Low, Null, Wormhole, Pochven; sites the
// site entry names in byte order):
//   OreEntry  [name, group, volume, materials, ISK per m³, found in, sites, old name or ""]
//   MoonEntry [name, rarity "R4".."R64" or "", volume, materials, ISK per m³]
//   IceEntry  [name, volume, materials, ISK per m³, found in, sites]
//   GasEntry  [name, family, volume, unit bid (integer, or "" when ISK per m³ is ""), ISK per m³, found in, sites]
#pragma once
#include "domain/library/check_context.hpp"

#include <boost/json/array.hpp>

#include <span>
#include <string>
#include <string_view>

namespace vantrel::domain::library {

inline constexpr std::string_view kOldOreNamesPage = "Asteroids and ore";
inline constexpr std::string_view kOldOreNameRefused = "Old ore name not confirmed by its yield";

// Fills the context's ore aliases and old-name map from the page's "base ore"
// tables: a grade's old name is taken only when the variant yields the grade's
// factor (1.05, 1.10, 1.15) of every base material, within 0.02.
void read_old_ore_names(CheckContext& ctx);

struct MiningLists {
    boost::json::array ore, moon, ice, gas;
};

// Every ore type of the facts in exactly one list, by group then name, given
// the site entries kept so far (read for their contents and space classes).
MiningLists mining_lists(CheckContext& ctx, std::span<const boost::json::array> sites);

// By the group name's first word: "Ubiquitous" R4, "Common" R8, "Uncommon"
// R16, "Rare" R32, "Exceptional" R64; "" for any other.
std::string moon_rarity_class(std::string_view group_name);

// "Fullerite" for every Fullerite gas, else the name's last word.
std::string gas_family(std::string_view name);

}  // namespace vantrel::domain::library
