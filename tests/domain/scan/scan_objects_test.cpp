/*
 * Checks how scanned objects are classed, counted, compared and thinned out. The summary and
 * scan-comparison tests run each object through a lookup over a small fixed type table, while the
 * classing test feeds bare group and category strings, and the tests on readings and on removing
 * ships work without any lookup. Two notions of equality are held apart here: one ignores
 * celestials and looks at nearness, the other compares row by row in whole metres. No test changes
 * shared state, so their order doesn't matter.
 */
#include "domain/scan/scan_objects.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::domain::scan {
namespace {

using enum ObjectClass;

// The arguments run type, distance, name, but the aggregate below takes distance, name, type. Name
// and type are both strings, so swapping them there would still compile and every lookup by type
// would miss.
ScanObject obj(std::string type_name, std::optional<double> km = std::nullopt, std::string name = "") {
    return ScanObject{std::nullopt, km, std::move(name), std::move(type_name)};
}

// The static data of these tests: type name to (group, category).
TypeLookup table_lookup() {
    // The map is a function-local static, so the returned lambda can use it without a capture and
    // it outlives every lookup handed out. "Odd Thing" and "Another Thing" are left out on
    // purpose: the tests need types that the lookup can't resolve.
    static const std::map<std::string, GroupCategory> types = {
        {"Rifter", {"Frigate", "Ship"}},
        {"Loki", {"Strategic Cruiser", "Ship"}},
        {"Tengu", {"Strategic Cruiser", "Ship"}},
        {"Moon", {"Moon", "Celestial"}},
        {"Planet (Barren)", {"Planet", "Celestial"}},
        {"Astrahus", {"Citadel", "Structure"}},
        {"Mobile Depot", {"Mobile Depot", "Deployable"}},
        {"Warrior II", {"Combat Drone", "Drone"}},
        {"Wreck", {"Wreck", "Celestial"}},
        {"Cynosural Field I", {"Cynosural Field", "Celestial"}},
        {"Sleeper Sentinel", {"Sleeper", "Entity"}},
    };
    return [](const ScanObject& o) -> std::optional<GroupCategory> {
        auto it = types.find(o.type_name);
        if (it == types.end()) return std::nullopt;
        return it->second;
    };
}

// A class comes from the group and category together, so one category can lead to many classes:
// Celestial gives celestial, wreck, corpse, force field, npc, structure, alert, container or
// other, depending on the group.
TEST(ObjectClass, FollowsTheFirstMatchingRow) {
    struct Case {
        std::string_view group, category;
        ObjectClass want;
    };
    // Several neighbours differ by little to pin down how a group is matched. "Wreck" is a wreck
    // but "Wrecks" falls through to other, and "Control Tower" is a structure while "Control Tower
    // Guns" in the same category is a tower module. Moving a row in the tested table can change
    // such results, since the first match decides.
    const Case cases[] = {
        {"Frigate", "Ship", ship},
        {"Frigate", "ship", other},   // categories compare exactly
        {"Fighter Bomber", "Fighter", drone},
        {"Projectile Ammo", "Charge", alert},
        {"Cargo Container Structure", "Entity", container},   // Container wins over Structure
        {"Sentry Gun", "Entity", other},
        {"Sleeper", "Entity", npc},
        {"Station", "Station", celestial},
        {"Customs Office", "Orbitals", structure},
        {"Control Tower", "Starbase", structure},
        {"Control Tower Guns", "Starbase", tower_module},
        {"Citadel", "Structure", structure},
        {"Infrastructure Hub", "Sovereignty Structures", structure},
        {"Cyno Inhibitor", "Deployable", alert},
        {"Mobile Warp Disruptor", "Deployable", alert},
        {"Mobile Depot", "Deployable", deployable},
        {"Moon", "Celestial", celestial},
        {"Station Conversion Monuments", "Celestial", celestial},
        {"Wreck", "Celestial", wreck},
        {"Wrecks", "Celestial", other},
        {"Biomass", "Celestial", corpse},
        {"Force Field", "Celestial", force_field},
        {"Agents in Space", "Celestial", npc},
        {"Encounter Surveillance System", "Celestial", structure},
        {"Cynosural Field", "Celestial", alert},
        {"Secure Cargo Container", "Celestial", container},
        {"Ancient Crates", "Celestial", container},
        {"Beacon", "Celestial", other},
        {"Anything", "Asteroid", other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(object_class(c.group, c.category), c.want) << c.group << " / " << c.category;
}

TEST(ScanSummary, CountsEachClassAndSortsTheLists) {
    // Sixteen objects that touch each list and counter of the summary checked below. The two
    // Rifters lie on either side of the 10,000 km limit, the Loki has no distance at all, and
    // three objects have types missing from the table.
    const std::vector<ScanObject> scan = {
        obj("Rifter", 10'000),           obj("Rifter", 10'000.001), obj("Loki"),      obj("Tengu", 500),
        obj("Moon", 1e6),                obj("Planet (Barren)", 2e6), obj("Astrahus"), obj("Mobile Depot"),
        obj("Warrior II"),               obj("Warrior II"),        obj("Wreck"),     obj("Cynosural Field I"),
        obj("Sleeper Sentinel"),         obj("Odd Thing"),         obj("Odd Thing"), obj("Another Thing"),
    };
    const ScanSummary s = scan_summary(scan, table_lookup());
    // Higher counts come first, then the ties: Rifter with 2 leads, Loki and Tengu follow with 1
    // each. In the unrecognised list further down the count likewise beats the alphabet, with "Odd
    // Thing" before "Another Thing".
    EXPECT_EQ(s.ship_types, (TypeCounts{{"Rifter", 2}, {"Loki", 1}, {"Tengu", 1}}));
    EXPECT_EQ(s.ships, 4u);
    EXPECT_EQ(s.ships_near, 2u);   // exactly 10,000 km and 500 km
    // Each pair is the group's total and how many of those are near. Of the frigates one Rifter is
    // at the limit and one a metre past it, giving 2 and 1. Of the cruisers the Tengu at 500 km is
    // near, and the Loki without a distance counts in the total but not as near.
    EXPECT_EQ(s.ship_groups, (std::map<std::string, ShipGroupCount>{{"Frigate", {2, 1}}, {"Strategic Cruiser", {2, 1}}}));
    EXPECT_EQ(s.structures, (TypeCounts{{"Astrahus", 1}}));
    EXPECT_EQ(s.deployables, (TypeCounts{{"Mobile Depot", 1}}));
    EXPECT_EQ(s.alerts, (TypeCounts{{"Cynosural Field I", 1}}));
    EXPECT_EQ(s.npcs, (TypeCounts{{"Sleeper Sentinel", 1}}));
    EXPECT_EQ(s.unrecognised, (TypeCounts{{"Odd Thing", 2}, {"Another Thing", 1}}));
    EXPECT_EQ(s.drones, 2u);
    EXPECT_EQ(s.wrecks, 1u);
    EXPECT_EQ(s.celestials, 2u);
    // Unrecognised objects are part of the total: 4 ships, 1 structure, 1 deployable, 1 alert, 1
    // npc, 3 unrecognised, 2 drones, 1 wreck and 2 celestials make 16.
    EXPECT_EQ(s.total, 16u);

    ScanSummary unknown;
    // Comparing the whole struct also proves that nothing else was touched: an unknown object 5 km
    // away must not show up as a ship nearby.
    unknown.unrecognised = {{"Odd Thing", 1}};
    unknown.total = 1;
    EXPECT_EQ(scan_summary(std::vector{obj("Odd Thing", 5)}, table_lookup()), unknown);
}

TEST(SameScan, ComparesNonCelestialsByTypeAndNearness) {
    const std::vector<ScanObject> base = {obj("Rifter", 9'000, "a"), obj("Loki", 50'000, "b"), obj("Moon", 1e6),
                                          obj("Odd Thing")};
    struct Case {
        std::vector<ScanObject> other;
        bool want;
        const char* what;
    };
    // Distances matter here by side of the limit, not by value. A Rifter at 9,000 and one at 1 km
    // are both near and so equal, while 11,000 km puts it on the far side and makes the scans
    // differ.
    const Case cases[] = {
        {{obj("Odd Thing"), obj("Loki", 60'000, "x"), obj("Rifter", 1, "y")}, true,
         "other order, other names and distances, one moon fewer"},
        {{obj("Rifter", 9'000), obj("Loki", 50'000), obj("Moon", 1e6), obj("Moon", 2e6), obj("Odd Thing")}, true,
         "a moon more"},
        {{obj("Rifter", 11'000), obj("Loki", 50'000), obj("Odd Thing")}, false, "the Rifter moved away"},
        {{obj("Rifter", 9'000), obj("Loki", 50'000)}, false, "an unknown object counts"},
        {{obj("Rifter", 9'000), obj("Loki", 50'000), obj("Odd Thing"), obj("Loki", 50'000)}, false, "a Loki more"},
    };
    for (const Case& c : cases) EXPECT_EQ(same_scan(base, c.other, table_lookup()), c.want) << c.what;
}

TEST(SameReadings, ComparesWholeMetres) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::optional<double> a, b;
        bool want;
    };
    // Kilometres are turned into metres and rounded before comparing, so -0.0004 km is -0.4 m and
    // equals 0. A missing distance stays distinct from 0, though a NaN doesn't. Huge values are
    // clamped, since they wouldn't fit the integer.
    const Case cases[] = {
        {1.0004, 1.0, true},       // both 1000 m
        {1.0005, 1.0, false},      // 1001 m: halves away from zero
        {-0.0004, 0.0, true},
        {std::nullopt, std::nullopt, true},
        {std::nullopt, 0.0, false},
        {nan, 0.0, true},          // not a number reads as 0
        {1e300, 1e301, true},      // both held at the largest value
        {-1e300, -1e301, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(same_readings(std::vector{obj("Rifter", c.a)}, std::vector{obj("Rifter", c.b)}), c.want)
            << (c.a ? std::to_string(*c.a) : "-") << " / " << (c.b ? std::to_string(*c.b) : "-");

    // Names don't count, but the type's letter case does, and so does the number of rows. An extra
    // Moon makes the readings differ, where the scan comparison above would ignore it.
    EXPECT_TRUE(same_readings(std::vector{obj("Rifter", 5, "a")}, std::vector{obj("Rifter", 5, "b")}));
    EXPECT_FALSE(same_readings(std::vector{obj("Rifter", 5)}, std::vector{obj("rifter", 5)}));
    EXPECT_FALSE(same_readings(std::vector{obj("Rifter", 5)}, std::vector{obj("Rifter", 5), obj("Moon")}));
    EXPECT_EQ(whole_metres(1.0005), 1001);
    EXPECT_EQ(whole_metres(-1.0005), -1001);
}

TEST(RemoveOwnShips, TakesTheNearestOfEachListedType) {
    const std::vector<ScanObject> scan = {obj("Loki", 500, "far"),  obj("Rifter"), obj("Loki", 20, "near"),
                                          obj("Loki", 20, "tie"),   obj("Rifter", 30), obj("Moon")};
    // Labels each object as type and name, so the expected lists show which of several equal ships
    // stayed and that the order is kept.
    auto names = [](const std::vector<ScanObject>& objects) {
        std::vector<std::string> out;
        for (const auto& o : objects) out.push_back(o.type_name + ":" + o.name);
        return out;
    };
    // Each entry of the list removes at most one ship. The two Loki entries take the ones at 20 km
    // and leave the one at 500, the Rifter entry takes one Rifter, and Tengu finds nothing and is
    // passed over, so 3 are removed for 4 entries.
    auto [left, removed] = remove_own_ships(scan, std::vector<std::string>{"Loki", "Loki", "Rifter", "Tengu"});
    EXPECT_EQ(removed, 3u);
    EXPECT_EQ(names(left), (std::vector<std::string>{"Loki:far", "Rifter:", "Moon:"}));

    auto [all, none] = remove_own_ships(scan, std::vector<std::string>{"Tengu"});
    EXPECT_EQ(none, 0u);
    EXPECT_EQ(all, scan);

    // With no distance left, the first of that type goes.
    auto [rest, one] = remove_own_ships(std::vector{obj("Rifter", std::nullopt, "a"), obj("Rifter", std::nullopt, "b")},
                                        std::vector<std::string>{"Rifter"});
    EXPECT_EQ(one, 1u);
    EXPECT_EQ(names(rest), (std::vector<std::string>{"Rifter:b"}));
}

}  // namespace
}  // namespace vantrel::domain::scan
