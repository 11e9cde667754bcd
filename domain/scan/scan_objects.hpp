// Directional scans as lists of objects, however they came (a paste, a picture
// of the scan window, a stored row): the object and the window reading, the
// class of an object from its group and category, the summary the system panel
// shows, whether two scans hold the same objects, whether two readings are
// equal row by row, and taking the player's own ships out. Group and category
// come from the caller's lookup (the static data's, in the app). Pure.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::domain::scan {

// One row of a directional scan.
struct ScanObject {
    std::optional<int64_t> type_id;       // only from the game's four-column copy
    std::optional<double> distance_km;    // absent when the row shows none
    std::string name;                     // the object's own name; may be empty
    std::string type_name;                // as shown, or as recognised from a picture
    bool operator==(const ScanObject&) const = default;
};

// One reading of the Directional Scanner window.
struct DscanReading {
    std::vector<ScanObject> objects;   // top row first; none carries a type id
    std::optional<uint32_t> filtered;  // the count beside the "Filtered" label
    bool more_below = false;           // the last row sits at the bottom of the list
    std::optional<bool> narrow;        // a cone narrower than a half sphere
    bool operator==(const DscanReading&) const = default;
};

// (group name, category name) of an object; nothing when the static data
// doesn't know it.
using GroupCategory = std::pair<std::string, std::string>;
using TypeLookup = std::function<std::optional<GroupCategory>(const ScanObject&)>;

enum class ObjectClass {
    ship,
    npc,
    drone,
    alert,
    force_field,
    structure,
    tower_module,
    deployable,
    wreck,
    container,
    corpse,
    celestial,
    other,
};

// Exact, case-sensitive texts; "contains" looks anywhere in the group name.
ObjectClass object_class(std::string_view group, std::string_view category);

// Only objects the lookup knows can be celestial.
bool is_celestial(const ScanObject& object, const TypeLookup& lookup);

// Within this many kilometres a ship counts as near (exactly 10,000 included).
inline constexpr double kNearKm = 10'000;

struct ShipGroupCount {
    uint64_t count = 0;
    uint64_t near = 0;
    bool operator==(const ShipGroupCount&) const = default;
};

using TypeCounts = std::vector<std::pair<std::string, uint64_t>>;   // most first, then by name

struct ScanSummary {
    TypeCounts ship_types, structures, deployables, alerts, npcs, others, unrecognised;
    std::map<std::string, ShipGroupCount> ship_groups;   // by group name
    uint64_t ships = 0, ships_near = 0;
    uint64_t drones = 0, force_fields = 0, tower_modules = 0, wrecks = 0, containers = 0, corpses = 0,
             celestials = 0;
    uint64_t total = 0;
    bool operator==(const ScanSummary&) const = default;
};

ScanSummary scan_summary(std::span<const ScanObject> scan, const TypeLookup& lookup);

// The same non-celestial objects, counted by type and by near or far; order,
// names, exact distances and celestials don't matter. Unknown objects count.
bool same_scan(std::span<const ScanObject> a, std::span<const ScanObject> b, const TypeLookup& lookup);

// The distance in whole metres, rounded half away from zero, held in the
// signed 64-bit range; not a number gives 0.
int64_t whole_metres(double km);

// One row of each: byte-equal type names, and both without a distance or both
// with one of the same whole metres. Names and type ids are not compared.
bool same_row(const ScanObject& a, const ScanObject& b);

// The same number of rows, equal position by position (same_row).
bool same_readings(std::span<const ScanObject> a, std::span<const ScanObject> b);

// For each own type name in turn the nearest object of that type goes (no
// distance counts as furthest; the first of equals); the rest keep their order.
// Gives the scan left and how many objects were taken out.
std::pair<std::vector<ScanObject>, size_t> remove_own_ships(std::span<const ScanObject> scan,
                                                            std::span<const std::string> own_types);

}  // namespace vantrel::domain::scan
