/*
 * Turns recipes, type names, prices and flags into small keyed tables that callers can search by
 * id or name. Name lookups are exact-text searches of a TypeNames index, and names made of two
 * words go through type_id_by_joined_name first. A name or price that is not found is left out or
 * comes back as nullopt rather than as a zero id. The planet resource table is the one piece of
 * shared data, and it is constant.
 */
#include "domain/planetary/pi_lookups.hpp"

#include "domain/planetary/planet_rules.hpp"

#include <fmt/format.h>

namespace vantrel::domain {

// The words here are search keys as well as labels: each resource must match a type name letter
// for letter, or collect_type_ids silently drops it. The planet word becomes the key of
// planet_type_resource_ids.
const std::array<PlanetResources, 8> kPlanetResourceTable = {{
    {"Barren", {"Aqueous Liquids", "Base Metals", "Carbon Compounds", "Microorganisms", "Noble Metals"}},
    {"Gas", {"Aqueous Liquids", "Base Metals", "Ionic Solutions", "Noble Gas", "Reactive Gas"}},
    {"Ice", {"Aqueous Liquids", "Heavy Metals", "Microorganisms", "Noble Gas", "Planktic Colonies"}},
    {"Lava", {"Base Metals", "Felsic Magma", "Heavy Metals", "Non-CS Crystals", "Suspended Plasma"}},
    {"Oceanic", {"Aqueous Liquids", "Carbon Compounds", "Complex Organisms", "Microorganisms", "Planktic Colonies"}},
    {"Plasma", {"Base Metals", "Heavy Metals", "Noble Metals", "Non-CS Crystals", "Suspended Plasma"}},
    {"Storm", {"Aqueous Liquids", "Base Metals", "Ionic Solutions", "Noble Gas", "Suspended Plasma"}},
    {"Temperate", {"Aqueous Liquids", "Autotrophs", "Carbon Compounds", "Complex Organisms", "Microorganisms"}},
}};

SchematicsById schematics_by_id(std::span<const PiSchematic> schematics) {
    SchematicsById out;
    // insert_or_assign lets the last duplicate win; emplace would keep the first.
    for (const PiSchematic& s : schematics) out.insert_or_assign(s.id, s);
    return out;
}

TierBySchematic schematic_output_tiers(std::span<const PiSchematic> schematics, const TierByType& tiers) {
    TierBySchematic out;
    for (const PiSchematic& s : schematics) {
        auto it = tiers.find(s.output_id);
        // The tier is looked up by the output's type id but filed under the recipe's own id, so
        // the two must not be swapped.
        out.insert_or_assign(s.id, it != tiers.end() ? it->second : uint8_t{1});
    }
    return out;
}

void collect_type_ids(const TypeNames& names, TypeIdSet& ids, std::span<const std::string_view> wanted) {
    for (std::string_view name : wanted)
        if (auto it = names.find(name); it != names.end()) ids.insert(it->second);
}

TypeIdSet raw_resource_ids(const TypeNames& names) {
    TypeIdSet ids;
    // Planet types share resources, and the set keeps one copy of each id.
    for (const PlanetResources& row : kPlanetResourceTable) collect_type_ids(names, ids, row.resources);
    return ids;
}

std::map<std::string, TypeIdSet, std::less<>> planet_type_resource_ids(const TypeNames& names) {
    std::map<std::string, TypeIdSet, std::less<>> out;
    // Indexing the map creates the planet's entry before anything is collected, which is why a
    // planet with no known resource still appears with an empty set.
    for (const PlanetResources& row : kPlanetResourceTable) collect_type_ids(names, out[std::string(row.planet_type)], row.resources);
    return out;
}

std::optional<int64_t> type_id_by_joined_name(const TypeNames& names, std::string_view a, std::string_view b) {
    // Exactly one space joins the parts: "Barren" and "Launchpad" search for "Barren Launchpad".
    return id_for_name(fmt::format("{} {}", a, b), names);
}

std::optional<PinTypes> pi_pin_types(const TypeNames& names, std::string_view planet_type) {
    auto pin = [&](std::string_view kind) { return type_id_by_joined_name(names, planet_type, kind); };
    auto launchpad = pin("Launchpad");
    auto ecu = pin("Extractor Control Unit");
    auto basic = pin("Basic Industry Facility");
    auto advanced = pin("Advanced Industry Facility");
    auto planet = planet_type_from_name(planet_type);
    // The high-tech plant is deliberately absent from this test, since its field is optional; the
    // others are dereferenced below and must all be present.
    if (!launchpad || !ecu || !basic || !advanced || !planet) return std::nullopt;
    // The values are matched to the fields by position, so this order has to follow the
    // declaration of PinTypes.
    return PinTypes{pin("High-Tech Production Plant"), *launchpad, *ecu, *basic, *advanced, *planet};
}

std::map<std::string, int64_t, std::less<>> type_ids_for_names(std::span<const std::string> wanted,
                                                                const TypeNames& names) {
    std::map<std::string, int64_t, std::less<>> out;
    for (const std::string& name : wanted)
        if (auto id = id_for_name(name, names)) out.insert_or_assign(name, *id);
    return out;
}

std::optional<int64_t> id_for_name(std::string_view name, const TypeNames& names) {
    auto it = names.find(name);
    if (it == names.end()) return std::nullopt;
    return it->second;
}

std::optional<std::pair<int64_t, std::string>> command_center_of_planet_type(std::string_view planet_type,
                                                                             const TypeNames& names) {
    auto id = type_id_by_joined_name(names, planet_type, "Command Center");
    if (!id) return std::nullopt;
    return std::pair{*id, std::string(planet_type)};
}

std::map<int64_t, std::string> command_center_planet_types(const TypeNames& names) {
    std::map<int64_t, std::string> out;
    // The index is unordered, but the result is sorted by id, so the visiting order does not show
    // as long as ids are distinct.
    for (const auto& [name, id] : names)
        if (auto planet = planet_type_of_command_center(name)) out.insert_or_assign(id, std::string(*planet));
    return out;
}

std::map<std::string, double, std::less<>> prices_by_name(std::span<const std::pair<std::string, int64_t>> pairs,
                                                          const PriceByType& prices) {
    std::map<std::string, double, std::less<>> out;
    // When a name occurs twice, a later pair with a price replaces the earlier figure, while a
    // later pair without one leaves it alone.
    for (const auto& [name, id] : pairs)
        if (auto it = prices.find(id); it != prices.end()) out.insert_or_assign(name, it->second);
    return out;
}

std::vector<int64_t> keep_enabled_ids(std::span<const int64_t> ids, const std::map<int64_t, bool>& enabled) {
    std::vector<int64_t> out;
    for (int64_t id : ids) {
        auto it = enabled.find(id);
        // The end test must come first, as it guards the dereference. With ids 1, 2, 3 and flags 1
        // = false, 2 = true, the result is 2, 3; repeated ids stay repeated.
        if (it == enabled.end() || it->second) out.push_back(id);
    }
    return out;
}

}  // namespace vantrel::domain
