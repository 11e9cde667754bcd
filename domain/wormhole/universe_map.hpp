// The universe map as values: every solar system with its security and wormhole
// class, the stargate neighbours of each system and the wormhole types by code.
// app/wormhole/universe_map_loader reads it from universe.db and publishes it;
// the chain rules, the gank and Local watches and many pages read it.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantrel::domain::wormhole {

// One row of universe.db's `systems` with its region's name.
struct MapSystem {
    int64_t id = 0;
    std::string name;
    int64_t constellation_id = 0;
    int64_t region_id = 0;
    std::string region;               // empty when `regions` has no row for region_id
    double security = 0;              // unrounded
    std::optional<int32_t> wh_class;  // none for a NULL column
    bool operator==(const MapSystem&) const = default;
};

// One row of universe.db's `wh_types`.
struct WhType {
    std::string code;                     // "B274", "K162": exactly as stored
    int64_t type_id = 0;
    std::optional<int32_t> target_class;  // none for the exit side of a hole
    std::optional<double> lifetime_min;
    std::optional<double> total_mass;
    std::optional<double> jump_mass;
    bool operator==(const WhType&) const = default;
};

// Hashes a code by its bytes, so lookups take a string_view without a copy.
struct CodeHash {
    using is_transparent = void;
    size_t operator()(std::string_view code) const { return std::hash<std::string_view>{}(code); }
};

// Wormhole types by code.
using WhTypeTable = std::unordered_map<std::string, WhType, CodeHash, std::equal_to<>>;

// Never changed once published: readers on any thread share one.
struct UniverseMap {
    std::unordered_map<int64_t, MapSystem> systems;
    // Neighbours one stargate jump away, ascending and without repeats; a system
    // without gates has no entry.
    std::unordered_map<int64_t, std::vector<int64_t>> gates;
    WhTypeTable wh_types;

    // Nothing for an id that is no solar system the map knows (a station, say).
    const MapSystem* system(int64_t id) const;
    // Empty for a system without gates.
    std::span<const int64_t> neighbours(int64_t id) const;
    // The type under exactly that code (case-sensitive), or nothing.
    const WhType* wh_type(std::string_view code) const;
};

// A later system or type with the same id or code replaces an earlier one; each
// gate pair makes its two ends neighbours of each other (a pair of one system
// with itself puts it among its own neighbours).
UniverseMap build_universe_map(std::vector<MapSystem> systems, std::span<const std::pair<int64_t, int64_t>> gate_pairs,
                               std::vector<WhType> wh_types);

}  // namespace vantrel::domain::wormhole
