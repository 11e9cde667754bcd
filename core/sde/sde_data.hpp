// The rows of one static-data build in memory: SdeItems (the item, blueprint,
// dogma, station and schematic tables) inside SdeData (everything universe.db
// holds). Filled by the SDE importers, written by build_universe_db. Each row
// holds its table's columns in column order; fields() ties them for binding.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace vantrel::core {

using OptI64 = std::optional<int64_t>;
using OptF64 = std::optional<double>;

// fields() returns a tuple of references to the row's own members, so it is valid only while that
// row lives. A new column has to go into both the member list and this argument list, at the same
// place; one left out here would be neither bound nor compared. Equality goes through fields()
// too, so doubles compare exactly, without a tolerance.
#define VANTREL_ROW_FIELDS(...)                                  \
    auto fields() const { return std::tie(__VA_ARGS__); }        \
    bool operator==(const auto& o) const { return fields() == o.fields(); }

// The importer fills rows by position with brace lists, so swapping two members of like type would
// compile and mix up the columns. Group and category names are copied into the row and are empty
// when the id is unknown; portion is at least 1.
struct TypeInfoRow {
    int64_t id; std::string name; int64_t group_id; std::string group_name; int64_t category_id;
    std::string category_name; OptI64 meta_group; int64_t portion; double volume; bool market;
    VANTREL_ROW_FIELDS(id, name, group_id, group_name, category_id, category_name, meta_group, portion, volume, market)
};
struct InvGroupRow {
    int64_t id; std::string name; int64_t category_id; std::string category_name; bool published;
    VANTREL_ROW_FIELDS(id, name, category_id, category_name, published)
};
// Only a type whose parent is another type has a row; a type that names itself as parent has none.
struct TypeVariantRow {
    int64_t type_id; int64_t parent_id; OptI64 meta_level;
    VANTREL_ROW_FIELDS(type_id, parent_id, meta_level)
};
// The product columns are null when the activity lists no products; otherwise they hold the first
// product only.
struct BpActivityRow {
    int64_t bp_id; std::string activity; int64_t time; OptI64 product_id; OptI64 product_qty;
    VANTREL_ROW_FIELDS(bp_id, activity, time, product_id, product_qty)
};
// bp_materials, inv_materials, reprocess and pi_inputs share this shape.
struct MaterialRow {
    // owner_id is a blueprint in bp_materials and inv_materials, the reprocessed type in
    // reprocess, and a schematic in pi_inputs.
    int64_t owner_id; int64_t material_id; int64_t qty;
    VANTREL_ROW_FIELDS(owner_id, material_id, qty)
};
// bp_skills and inv_skills.
struct SkillRow {
    int64_t bp_id; int64_t skill_id; int64_t level;
    VANTREL_ROW_FIELDS(bp_id, skill_id, level)
};
// One row for each product of an invention, with the activity's time repeated in each. runs comes
// from the product's quantity and is at least 1.
struct InvActivityRow {
    int64_t bp_id; int64_t product_bp; int64_t runs; double probability; int64_t time;
    VANTREL_ROW_FIELDS(bp_id, product_bp, runs, probability, time)
};
struct DogmaAttrRow {
    int64_t id; std::string name; double default_value; bool stackable; bool high_is_good;
    VANTREL_ROW_FIELDS(id, name, default_value, stackable, high_is_good)
};
// modifiers is JSON text with sorted keys, "[]" when the source has no modifier list.
struct DogmaEffectRow {
    int64_t id; std::string name; int64_t category; std::string modifiers;
    VANTREL_ROW_FIELDS(id, name, category, modifiers)
};
struct TypeAttrRow {
    int64_t type_id; int64_t attr_id; double value;
    VANTREL_ROW_FIELDS(type_id, attr_id, value)
};
struct TypeEffectRow {
    int64_t type_id; int64_t effect_id; bool is_default;
    VANTREL_ROW_FIELDS(type_id, effect_id, is_default)
};
// operation is empty and both flags are false when the station's operation is unknown. The two
// reprocessing columns are fractions: 0.05 means five percent.
struct NpcStationRow {
    int64_t id; int64_t system_id; int64_t owner_id; std::string operation; double reprocess_eff;
    double reprocess_take; bool factory; bool lab;
    VANTREL_ROW_FIELDS(id, system_id, owner_id, operation, reprocess_eff, reprocess_take, factory, lab)
};
// The output columns are 0 when the schematic lists no output; its inputs are rows of pi_inputs.
struct PiSchematicRow {
    int64_t id; std::string name; int64_t cycle; int64_t output_id; int64_t output_qty;
    VANTREL_ROW_FIELDS(id, name, cycle, output_id, output_qty)
};
// One row for each pair of schematic and pin type, so a pin type used by three schematics appears
// three times under the same name.
struct PiPinRow {
    int64_t schematic_id; int64_t pin_id; std::string pin_name;
    VANTREL_ROW_FIELDS(schematic_id, pin_id, pin_name)
};
// lowest is true when the smallest value wins among several; modifiers is JSON text in the form
// read_dbuffs builds.
struct DbuffRow {
    int64_t id; std::string name; bool lowest; std::string modifiers;
    VANTREL_ROW_FIELDS(id, name, lowest, modifiers)
};
struct DungeonRow {
    int64_t id; std::string name; int64_t archetype;
    VANTREL_ROW_FIELDS(id, name, archetype)
};
// space_types and lib_types.
struct NamedTypeRow {
    int64_t id; std::string name; std::string group_name; std::string category_name;
    VANTREL_ROW_FIELDS(id, name, group_name, category_name)
};

struct RegionRow {
    int64_t id; std::string name;
    VANTREL_ROW_FIELDS(id, name)
};
struct SystemRow {
    int64_t id; std::string name; int64_t constellation_id; int64_t region_id; double security; OptI64 wh_class;
    VANTREL_ROW_FIELDS(id, name, constellation_id, region_id, security, wh_class)
};
struct GateRow {
    int64_t a; int64_t b;
    VANTREL_ROW_FIELDS(a, b)
};
struct WhTypeRow {
    std::string code; int64_t type_id; OptF64 target_class; OptF64 lifetime_min; OptF64 total_mass;
    OptF64 jump_mass; OptF64 regen;
    VANTREL_ROW_FIELDS(code, type_id, target_class, lifetime_min, total_mass, jump_mass, regen)
};
struct MarketTypeRow {
    int64_t id; std::string name; OptI64 group_id; OptF64 volume;
    VANTREL_ROW_FIELDS(id, name, group_id, volume)
};
struct AgentRow {
    int64_t id; std::string name; int64_t level; std::string agent_type; std::string division; bool locator;
    int64_t corp_id; std::string corp_name; int64_t faction_id; std::string faction_name; bool pirate;
    int64_t station_id; int64_t system_id;
    VANTREL_ROW_FIELDS(id, name, level, agent_type, division, locator, corp_id, corp_name, faction_id,
                       faction_name, pirate, station_id, system_id)
};
struct PlanetRow {
    int64_t id; int64_t system_id; int64_t type_id; int64_t celestial_index;
    VANTREL_ROW_FIELDS(id, system_id, type_id, celestial_index)
};
// Damage per second dealt and effective hit points, each EM, thermal, kinetic, explosive.
struct LibNpcRow {
    // fields() hands out the arrays and the vector whole, so code that binds this row needs a
    // conversion for them and not just for numbers and text.
    int64_t id; std::array<double, 4> deals; std::array<double, 4> takes; std::vector<std::string> ewar;
    VANTREL_ROW_FIELDS(id, deals, takes, ewar)
};
struct LibDungeonRow {
    int64_t id; std::string name; int64_t faction_id; std::string description; std::vector<int64_t> ship_groups;
    VANTREL_ROW_FIELDS(id, name, faction_id, description, ship_groups)
};
struct LibMissionRow {
    std::string name; int64_t dungeon_id;
    VANTREL_ROW_FIELDS(name, dungeon_id)
};

#undef VANTREL_ROW_FIELDS

// The vectors keep the order in which the importer met the lines, and nothing here enforces unique
// ids. import_sde_items_and_dogma returns type_attrs and type_effects empty, while the size maps
// below are ready for whoever completes them.
struct SdeItems {
    std::vector<TypeInfoRow> type_info;
    std::vector<InvGroupRow> inv_groups;
    std::vector<TypeVariantRow> type_variants;
    std::vector<BpActivityRow> bp_activity;
    std::vector<MaterialRow> bp_materials;
    std::vector<SkillRow> bp_skills;
    std::vector<InvActivityRow> inv_activity;
    std::vector<MaterialRow> inv_materials;
    std::vector<SkillRow> inv_skills;
    std::vector<DogmaAttrRow> dogma_attrs;
    std::vector<DogmaEffectRow> dogma_effects;
    std::vector<TypeAttrRow> type_attrs;
    std::vector<TypeEffectRow> type_effects;
    std::vector<DbuffRow> dbuffs;
    std::vector<DungeonRow> dungeons;
    std::vector<NamedTypeRow> space_types;
    std::vector<MaterialRow> reprocess;
    std::vector<NpcStationRow> npc_stations;
    // A schematic is spread over three tables: its own row here, its inputs in pi_inputs by
    // owner_id, and its pins in pi_pins by schematic_id.
    std::vector<PiSchematicRow> pi_schematics;
    std::vector<MaterialRow> pi_inputs;
    std::vector<PiPinRow> pi_pins;

    // Kept types' sizes greater than 0, by type id; they become dogma attributes
    // 4, 38, 161 and 162 where a type's dogma lacks them.
    std::unordered_map<int64_t, double> mass_by_type;
    // A missing, zero or negative size leaves no entry, so look up with find(): operator[] would
    // insert a 0 that then passes for a known size.
    std::unordered_map<int64_t, double> capacity_by_type;
    // Differs from TypeInfoRow::volume, which holds 0.0 for a type without a volume, where this
    // map has no entry.
    std::unordered_map<int64_t, double> volume_by_type;
    std::unordered_map<int64_t, double> radius_by_type;
};

struct SdeData {
    std::vector<RegionRow> regions;
    std::vector<SystemRow> systems;
    std::vector<GateRow> gates;
    std::vector<WhTypeRow> wh_types;
    std::vector<MarketTypeRow> market_types;
    std::vector<AgentRow> agents;
    SdeItems items;
    std::vector<PlanetRow> planets;
    std::vector<NamedTypeRow> lib_types;
    std::vector<LibNpcRow> lib_npcs;
    std::vector<LibDungeonRow> lib_dungeons;
    std::vector<LibMissionRow> lib_missions;
    std::string released;  // meta "released": the SDE's release date, empty when it gives none
};

}  // namespace vantrel::core
