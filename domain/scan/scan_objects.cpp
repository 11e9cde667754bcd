/*
 * Classifies scanned objects and builds the counts and comparisons made on whole scans. The
 * caller's lookup turns an object into group and category, and object_class turns those into the
 * class that both the summary and the celestial filter go by. Comparison comes in two strengths:
 * same_scan counts objects by type and nearness whatever their order, while same_row and
 * same_readings go position by position on type and whole metres. Nothing is kept between calls.
 */
#include "domain/scan/scan_objects.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::domain::scan {

namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool one_of(std::string_view text, std::initializer_list<std::string_view> texts) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// A row without a distance is never near.
bool is_near(const ScanObject& object) { return object.distance_km && *object.distance_km <= kNearKm; }

void add_one(std::map<std::string, uint64_t>& counts, const std::string& type_name) { ++counts[type_name]; }

// The map hands the pairs over in name order and the stable sort keeps that order among equal
// counts: A 1, B 3, C 3 becomes B, C, A. A plain sort could swap B and C.
TypeCounts by_count(const std::map<std::string, uint64_t>& counts) {
    TypeCounts out(counts.begin(), counts.end());   // already by name
    std::stable_sort(out.begin(), out.end(), [](const auto& x, const auto& y) { return x.second > y.second; });
    return out;
}

using ScanCounts = std::map<std::pair<std::string, bool>, uint64_t>;

// Nearness is part of the key, so a ship going from 12,000 km to 9,000 km makes a different scan,
// while one going from 9,000 to 8,000 doesn't. Objects the lookup doesn't know are kept, since
// is_celestial is false for them.
ScanCounts non_celestial_counts(std::span<const ScanObject> scan, const TypeLookup& lookup) {
    ScanCounts counts;
    for (const ScanObject& object : scan)
        if (!is_celestial(object, lookup)) ++counts[{object.type_name, is_near(object)}];
    return counts;
}

}  // namespace

// The category decides first; the group matters only for Entity, Starbase, Deployable and
// Celestial. Within those the first matching test wins, so the order of the lines is part of the
// result. Any category not named here, an empty one included, gives other.
ObjectClass object_class(std::string_view group, std::string_view category) {
    using enum ObjectClass;
    if (category == "Ship") return ship;
    if (category == "Drone" || category == "Fighter") return drone;
    if (category == "Charge") return alert;
    if (category == "Entity") {
        // Comes before the Structure test, so an Entity group holding both words is a container.
        if (contains(group, "Container")) return container;
        if (contains(group, "Structure") || contains(group, "Sentry") || contains(group, "Facility") ||
            contains(group, "Object"))
            return other;
        return npc;
    }
    if (category == "Station") return celestial;
    if (category == "Orbitals") return structure;
    if (category == "Starbase") return group == "Control Tower" ? structure : tower_module;
    if (category == "Structure" || category == "Sovereignty Structures") return structure;
    if (category == "Deployable") {
        if (contains(group, "Warp Disrupt") || contains(group, "Cyno") || contains(group, "Observatory") ||
            contains(group, "Scan Inhibitor"))
            return alert;
        return deployable;
    }
    if (category == "Celestial") {
        if (one_of(group, {"Sun", "Moon", "Planet", "Stargate", "Wormhole", "Warp Gate", "Secondary Sun",
                           "Asteroid Belt", "Disrupted Gate", "Managed Asteroid Belt", "Logo Display Monument",
                           "Station Conversion Monuments"}))
            return celestial;
        if (group == "Wreck") return wreck;
        if (group == "Biomass") return corpse;
        if (group == "Force Field") return force_field;
        if (group == "Agents in Space") return npc;
        if (group == "Encounter Surveillance System") return structure;
        if (contains(group, "Cynosural")) return alert;
        if (contains(group, "Container") || contains(group, "Crates")) return container;
        return other;
    }
    return other;
}

bool is_celestial(const ScanObject& object, const TypeLookup& lookup) {
    auto found = lookup(object);
    return found && object_class(found->first, found->second) == ObjectClass::celestial;
}

// Each object lands in exactly one place: unrecognised when the lookup finds nothing, otherwise
// the list or counter of its class. The total covers them all, unrecognised ones included.
ScanSummary scan_summary(std::span<const ScanObject> scan, const TypeLookup& lookup) {
    ScanSummary s;
    std::map<std::string, uint64_t> ship_types, structures, deployables, alerts, npcs, others, unrecognised;
    for (const ScanObject& object : scan) {
        auto found = lookup(object);
        if (!found) {
            add_one(unrecognised, object.type_name);
            continue;
        }
        // There is no default case, so a class added to ObjectClass without a case here would be
        // counted in the total alone.
        switch (object_class(found->first, found->second)) {
            using enum ObjectClass;
            case ship: {
                const bool near = is_near(object);
                ++s.ships;
                s.ships_near += near ? 1 : 0;
                // The first ship of a group creates its entry with both counts at zero.
                ShipGroupCount& group = s.ship_groups[found->first];
                ++group.count;
                group.near += near ? 1 : 0;
                add_one(ship_types, object.type_name);
                break;
            }
            case structure: add_one(structures, object.type_name); break;
            case deployable: add_one(deployables, object.type_name); break;
            case alert: add_one(alerts, object.type_name); break;
            case npc: add_one(npcs, object.type_name); break;
            case other: add_one(others, object.type_name); break;
            case drone: ++s.drones; break;
            case force_field: ++s.force_fields; break;
            case tower_module: ++s.tower_modules; break;
            case wreck: ++s.wrecks; break;
            case container: ++s.containers; break;
            case corpse: ++s.corpses; break;
            case celestial: ++s.celestials; break;
        }
    }
    s.ship_types = by_count(ship_types);
    s.structures = by_count(structures);
    s.deployables = by_count(deployables);
    s.alerts = by_count(alerts);
    s.npcs = by_count(npcs);
    s.others = by_count(others);
    s.unrecognised = by_count(unrecognised);
    s.total = scan.size();
    return s;
}

bool same_scan(std::span<const ScanObject> a, std::span<const ScanObject> b, const TypeLookup& lookup) {
    return non_celestial_counts(a, lookup) == non_celestial_counts(b, lookup);
}

int64_t whole_metres(double km) {
    const double metres = std::round(km * 1000);
    // Not a number fails both range tests below and would reach the cast, which is undefined for
    // it as for any value outside the range.
    if (std::isnan(metres)) return 0;
    // 2^63 is the first double past the range; the lowest value is exactly -2^63.
    if (metres >= 0x1p63) return std::numeric_limits<int64_t>::max();
    if (metres <= -0x1p63) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(metres);
}

bool same_row(const ScanObject& a, const ScanObject& b) {
    if (a.type_name != b.type_name) return false;
    if (a.distance_km.has_value() != b.distance_km.has_value()) return false;
    // The test above leaves both distances present or both absent, so b's can be read here.
    // Comparing whole metres lets 12.3004 km equal 12.3 km, both 12,300 m, so a scan stored in
    // whole metres still matches its source.
    return !a.distance_km || whole_metres(*a.distance_km) == whole_metres(*b.distance_km);
}

bool same_readings(std::span<const ScanObject> a, std::span<const ScanObject> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), same_row);
}

std::pair<std::vector<ScanObject>, size_t> remove_own_ships(std::span<const ScanObject> scan,
                                                            std::span<const std::string> own_types) {
    // Flags by position keep the scan's order and stop one object being taken twice. With own
    // types A, A and A objects at 5 km, 2 km and no distance, the 2 km one goes first, then the 5
    // km one.
    std::vector<bool> removed(scan.size(), false);
    size_t count = 0;
    for (const std::string& type : own_types) {
        std::optional<size_t> nearest;
        double nearest_km = 0;
        for (size_t i = 0; i < scan.size(); ++i) {
            if (removed[i] || scan[i].type_name != type) continue;
            const double km = scan[i].distance_km.value_or(std::numeric_limits<double>::max());
            // The strict comparison keeps the first of equals. The test for no nearest yet is what
            // lets an object without a distance be chosen at all, since nearest_km starts at 0.
            if (!nearest || km < nearest_km) {
                nearest = i;
                nearest_km = km;
            }
        }
        // An own type that isn't left in the scan takes nothing out and isn't counted.
        if (!nearest) continue;
        removed[*nearest] = true;
        ++count;
    }
    std::vector<ScanObject> left;
    left.reserve(scan.size() - count);
    for (size_t i = 0; i < scan.size(); ++i)
        if (!removed[i]) left.push_back(scan[i]);
    return {std::move(left), count};
}

}  // namespace vantrel::domain::scan
