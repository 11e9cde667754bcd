// CCP's facts that every wiki claim of the reference library is checked
// against: the records of one rebuild's LibraryFacts (ores with their
// reprocessing yield, NPCs with damage, hit points and EWAR, dungeons,
// missions, wormhole types and systems, planetary schematics), and the rules
// that read CCP's stored texts into them. app/library/library_facts fills them
// from universe.db; the price step adds the bids and averages.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel::domain::library {

// Damage types, always in this order: EM, thermal, kinetic, explosive.
inline constexpr size_t kDamageTypeCount = 4;
using DamageProfile = std::array<double, kDamageTypeCount>;

struct TypeQuantity {
    int64_t type_id = 0;
    int64_t quantity = 0;
    bool operator==(const TypeQuantity&) const = default;
};

// A market type of the asteroid category or of the group "Harvestable Cloud".
struct OreFact {
    int64_t id = 0;
    std::string name;
    std::string group_name;
    double volume = 0;                    // m³ per unit
    int64_t portion = 0;                  // units per reprocessing batch
    std::vector<TypeQuantity> materials;  // one batch's yield, in CCP's row order; may be empty
    bool operator==(const OreFact&) const = default;
};

struct NpcFact {
    std::string name;
    std::string group_name;
    DamageProfile deals{};   // damage dealt of each type
    DamageProfile takes{};   // effective hit points against each type: the lowest is the weakness
    std::vector<std::string> ewar;
    bool operator==(const NpcFact&) const = default;
};

struct DungeonFact {
    std::string name;
    int64_t faction_id = 0;
    std::string description;
    std::vector<int64_t> ship_groups;   // the ship groups allowed in
    bool operator==(const DungeonFact&) const = default;
};

struct MissionFact {
    std::string name;
    int64_t dungeon_id = 0;
    bool operator==(const MissionFact&) const = default;
};

// What the static data leaves empty is 0 here.
struct WormholeTypeFact {
    std::string code;
    int64_t target_class = 0;
    double lifetime_min = 0;
    double total_mass = 0;
    double jump_mass = 0;
    double regen = 0;
    bool operator==(const WormholeTypeFact&) const = default;
};

struct SystemFact {
    std::string name;
    int64_t wh_class = 0;
    bool has_shattered_planet = false;   // a planet of type 30889
    bool operator==(const SystemFact&) const = default;
};

struct NamedQuantity {
    std::string name;
    int64_t quantity = 0;
    bool operator==(const NamedQuantity&) const = default;
};

struct SchematicFact {
    std::string name;
    std::string tier_label;              // tier_label of the output's group name
    std::vector<NamedQuantity> inputs;   // in CCP's row order; may be empty
    int64_t cycle = 0;                   // seconds, as the static data holds it
    int64_t output_qty = 0;
    bool operator==(const SchematicFact&) const = default;
};

using NpcsById = std::unordered_map<int64_t, NpcFact>;

// One rebuild's facts, dropped at its end. Nothing may depend on the order of
// the hash maps.
struct LibraryFacts {
    std::vector<OreFact> ores;
    std::vector<std::string> other_type_names;   // named types that are no NPC, in row order
    std::vector<MissionFact> missions;           // in import order
    std::vector<std::string> regions;            // ascending
    std::vector<WormholeTypeFact> wormhole_types;
    std::vector<SchematicFact> schematics;
    std::unordered_map<int64_t, std::string> type_names;   // every named type, NPCs included
    NpcsById npcs;
    std::unordered_map<int64_t, DungeonFact> dungeons;
    std::unordered_map<int64_t, SystemFact> systems;      // wormhole space only
    std::unordered_map<int64_t, double> bids;              // filled by the price step
    std::unordered_map<int64_t, double> averages;          // filled by the price step
};

// CCP's NPCs are the types of this category, written exactly so.
inline constexpr std::string_view kNpcCategory = "Entity";

// A JSON array of exactly four numbers, white space allowed around it; any
// other text, and none, gives four zeros.
DamageProfile read_damage_profile(std::optional<std::string_view> json);

// The pieces between commas that are not empty, untrimmed: "a,,b, c," gives
// "a", "b", " c".
std::vector<std::string> read_ewar_kinds(std::optional<std::string_view> text);

// A JSON array of signed 64-bit integers; anything else (a bare number, a
// number with a fraction) gives an empty list.
std::vector<int64_t> read_ship_groups(std::string_view json);

// "P" and the group name's last character ("Refined Commodities - Tier 2"
// gives "P2"); "P " for an empty name.
std::string tier_label(std::string_view output_group_name);

}  // namespace vantrel::domain::library
