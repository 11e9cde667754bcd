/*
 * Turns the JSON-lines members of a static-data archive, plus type lines the caller has already
 * parsed, into the row tables of one SdeItems. Each read_ function makes one pass over one input,
 * appends rows to the result, and leaves what later passes need in a shared Lookups. The order of
 * passes therefore matters: categories come before groups, groups and schematics before types,
 * types before type materials, and station operations before stations. A line without a usable key
 * is skipped and absent fields get defaults, while a member that cannot be read ends the whole
 * import with its error.
 */
#include "core/sde/sde_import_items.hpp"

#include "base/json_text.hpp"
#include "base/json_util.hpp"

#include <boost/json.hpp>

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace vantrel::core {

namespace {

namespace json = boost::json;

// Types of this group get their type_info row and sizes even when they are unpublished.
constexpr int64_t kAlwaysKeptGroup = 1306;
// read_type_lines collects the kept types of this category, and read_type_materials writes
// reprocess rows for those alone.
constexpr int64_t kReprocessCategory = 25;
// This and the next are ids looked for in a station operation's service list; they become the
// factory and lab flags of a station.
constexpr int64_t kFactoryService = 14;
constexpr int64_t kLabService = 15;

// A missing member and one that is not an array both give the shared empty array, so callers can
// loop without a check. Otherwise the reference points into v, which must outlive its use.
const json::array& array_or_empty(const json::value& v, std::string_view key) {
    static const json::array empty;
    const json::value* m = json_member(v, key);
    return m && m->is_array() ? m->get_array() : empty;
}

// Matches parts of words and minds case: "Bomb" is found in "Bomber" but not in "bomb".
bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return text.find(w) != text.npos; });
}

// The whole text must equal one of the words, unlike contains_any.
bool equals_any(std::string_view text, std::initializer_list<std::string_view> words) {
    return std::find(words.begin(), words.end(), text) != words.end();
}

// Which types the scan watch may meet in space and so recognises by name.
bool passes_scan_filter(std::string_view category, std::string_view group, bool published) {
    // Ships are the one category where the published flag counts; the branches below ignore it.
    if (category == "Ship") return published;
    if (equals_any(category, {"Drone", "Entity", "Station", "Fighter", "Starbase", "Orbitals", "Structure",
                              "Deployable", "Sovereignty Structures"}))
        return true;
    if (category == "Charge") return contains_any(group, {"Probe", "Bomb", "Missile", "Torpedo", "Rocket"});
    if (category == "Celestial") {
        // These words match anywhere in the group name, so "Harvestable Cloud" is refused. The
        // list after it matches whole names only, because a short word such as "Ring" would
        // otherwise also refuse longer names that contain it.
        if (contains_any(group, {"Cloud", "Collidable", "Interactable"})) return false;
        return !equals_any(group, {"Ring", "Region", "Locators", "Landmark", "Solar System", "Effect Beacon",
                                   "Constellation", "Compressed Gas", "Invisible Beacon", "MassiveEnvironments"});
    }
    return false;
}

// Translates the operation's name into the number stored in a modifier object. A name not listed
// gives nullopt, and read_dbuffs then drops the whole line rather than store a modifier with a
// wrong operation.
std::optional<int64_t> dbuff_operation(std::string_view name) {
    if (name == "PreAssignment") return -1;
    if (name == "ModAdd") return 2;
    if (name == "PostMul") return 4;
    if (name == "PostPercent") return 6;
    if (name == "PostAssignment") return 7;
    return std::nullopt;
}

struct Group {
    std::string name;
    int64_t category_id = 0;
};

struct StationOperation {
    std::string name;
    std::unordered_set<int64_t> services;
};

// The lookup tables that later passes read from earlier ones.
struct Lookups {
    // Filled by read_categories; read_groups and read_type_lines find nothing here if they run
    // earlier.
    std::unordered_map<int64_t, std::string> category_names;
    std::unordered_map<int64_t, Group> groups;
    std::unordered_map<int64_t, std::vector<int64_t>> pins;  // pin type to the schematics naming it
    std::unordered_set<int64_t> reprocess_types;             // kept types of category 25
    std::unordered_map<int64_t, StationOperation> operations;

    // Uses find() since operator[] would add an empty entry for each unknown id, and could not be
    // called in a const method. An unknown id gives an empty name.
    std::string category_name(int64_t id) const {
        auto it = category_names.find(id);
        return it == category_names.end() ? std::string{} : it->second;
    }
};

void read_categories(const std::vector<json::value>& lines, Lookups& look) {
    for (const json::value& v : lines) {
        auto id = json_key_i64(v);
        auto name = json_english_name(v);
        // When two lines share an id, the later name wins.
        if (id && name) look.category_names.insert_or_assign(*id, std::move(*name));
    }
}

void read_groups(const std::vector<json::value>& lines, Lookups& look, SdeItems& out) {
    for (const json::value& v : lines) {
        auto id = json_key_i64(v);
        auto name = json_english_name(v);
        if (!id || !name) continue;
        int64_t category = json_i64_or_zero(v, "categoryID");
        // The row takes a copy of the name first; the line below moves the string away, so the two
        // cannot change places. For a repeated id both rows stay in inv_groups, while the lookup
        // keeps the last.
        out.inv_groups.push_back({*id, *name, category, look.category_name(category), json_bool_or(v, "published", false)});
        look.groups.insert_or_assign(*id, Group{std::move(*name), category});
    }
}

void read_schematics(const std::vector<json::value>& lines, Lookups& look, SdeItems& out) {
    for (const json::value& v : lines) {
        auto id = json_key_i64(v);
        if (!id) continue;
        // Both stay 0 for a schematic that lists no output.
        int64_t output_id = 0;
        int64_t output_qty = 0;
        for (const json::value& t : array_or_empty(v, "types")) {
            int64_t type_id = json_i64_or_zero(t, "_key");
            int64_t qty = json_i64_or_zero(t, "quantity");
            // An entry without isInput counts as the output, and the last such entry wins. Two
            // inputs of 40 and an output of 5 give two pi_inputs rows and one schematic row with
            // output_qty 5.
            if (json_bool_or(t, "isInput", false)) {
                out.pi_inputs.push_back({*id, type_id, qty});
            } else {
                output_id = type_id;
                output_qty = qty;
            }
        }
        out.pi_schematics.push_back(
            {*id, json_english_name(v).value_or(""), json_i64_or_zero(v, "cycleTime"), output_id, output_qty});
        // Turns the relation round, from schematic to pins into pin to schematics, because the
        // pins are bare type ids here and their names turn up only in read_type_lines.
        for (const json::value& pin : array_or_empty(v, "pins"))
            if (auto pin_id = json_opt_i64(pin)) look.pins[*pin_id].push_back(*id);
    }
}

void read_type_lines(const std::vector<TypeLine>& types, Lookups& look, SdeItems& out) {
    for (const TypeLine& t : types) {
        if (!t.key || !t.name) continue;
        int64_t id = *t.key;
        // Done before the kept test below, so an unpublished pin type still gets its rows.
        if (auto it = look.pins.find(id); it != look.pins.end())
            for (int64_t schematic : it->second) out.pi_pins.push_back({schematic, id, *t.name});

        // A type without a group looks up group 0. When the group is unknown, its name stays empty
        // and the category falls back to 0.
        int64_t group_id = t.group_id.value_or(0);
        std::string group_name;
        int64_t category_id = 0;
        if (auto it = look.groups.find(group_id); it != look.groups.end()) {
            group_name = it->second.name;
            category_id = it->second.category_id;
        }
        // Also ahead of the kept test: passes_scan_filter alone decides about unpublished types.
        // The name is trimmed here for matching, while type_info keeps it as it was read.
        if (auto it = look.category_names.find(category_id); it != look.category_names.end()) {
            if (passes_scan_filter(it->second, group_name, t.published))
                out.space_types.push_back({id, std::string(trim_white_space(*t.name)), group_name, it->second});
        }

        // Everything below this test, from type_info to the size maps, holds kept types only.
        bool kept = t.published || group_id == kAlwaysKeptGroup;
        if (!kept) continue;
        if (category_id == kReprocessCategory) look.reprocess_types.insert(id);
        // A missing or zero portion size becomes 1 and 100 stays 100, so the column can be used as
        // a divisor. The market flag asks only whether a market group is given, not which.
        out.type_info.push_back({id, *t.name, group_id, group_name, category_id, look.category_name(category_id),
                                 t.meta_group_id, std::max<int64_t>(t.portion_size.value_or(1), 1),
                                 t.volume.value_or(0.0), t.market_group_id.has_value()});
        if (t.variation_parent_type_id && *t.variation_parent_type_id != id)
            out.type_variants.push_back({id, *t.variation_parent_type_id, t.meta_level});
        // The lambda holds id by reference, which is fine as it is called only within this turn of
        // the loop. A size of 0 or less is left out, so that it counts as missing.
        auto keep_size = [&](const std::optional<double>& size, std::unordered_map<int64_t, double>& map) {
            if (size && *size > 0) map.insert_or_assign(id, *size);
        };
        keep_size(t.mass, out.mass_by_type);
        keep_size(t.capacity, out.capacity_by_type);
        keep_size(t.volume, out.volume_by_type);
        keep_size(t.radius, out.radius_by_type);
    }
}

void read_blueprints(const std::vector<json::value>& lines, SdeItems& out) {
    for (const json::value& v : lines) {
        // The explicit blueprint id takes precedence; the line's own key is used only when that
        // member gives no number.
        auto id = json_member_i64(v, "blueprintTypeID");
        if (!id) id = json_key_i64(v);
        const json::value* activities = json_member(v, "activities");
        if (!id || !activities || !activities->is_object()) continue;
        int64_t bp = *id;

        // Invention goes to its own three tables and gets no bp_activity row. Its time is stored
        // only in the product rows, so an invention without products leaves no trace of it.
        if (const json::value* inv = json_member(*activities, "invention")) {
            int64_t time = json_i64_or_zero(*inv, "time");
            for (const json::value& p : array_or_empty(*inv, "products"))
                out.inv_activity.push_back({bp, json_i64_or_zero(p, "typeID"),
                                            std::max<int64_t>(json_i64_or_zero(p, "quantity"), 1),
                                            json_f64_or(p, "probability", 0.0), time});
            for (const json::value& m : array_or_empty(*inv, "materials"))
                out.inv_materials.push_back({bp, json_i64_or_zero(m, "typeID"), json_i64_or_zero(m, "quantity")});
            for (const json::value& s : array_or_empty(*inv, "skills"))
                out.inv_skills.push_back({bp, json_i64_or_zero(s, "typeID"), json_i64_or_zero(s, "level")});
        }

        // An activity present in the source gets a row even when it is empty, with time 0 and null
        // products; an absent one gets none.
        for (std::string_view name : {"manufacturing", "research_material", "research_time", "copying"}) {
            const json::value* act = json_member(*activities, name);
            if (!act) continue;
            OptI64 product_id;
            OptI64 product_qty;
            const json::array& products = array_or_empty(*act, "products");
            // Only the first product is kept, since the table has a single pair of product
            // columns. The pair stays null, not 0, when there is no product.
            if (!products.empty()) {
                product_id = json_i64_or_zero(products.front(), "typeID");
                product_qty = json_i64_or_zero(products.front(), "quantity");
            }
            out.bp_activity.push_back({bp, std::string(name), json_i64_or_zero(*act, "time"), product_id, product_qty});
            // Materials and skills are stored for manufacturing alone. The tables have no activity
            // column, so rows from research or copying could not be told apart from it.
            if (name != "manufacturing") continue;
            for (const json::value& m : array_or_empty(*act, "materials"))
                out.bp_materials.push_back({bp, json_i64_or_zero(m, "typeID"), json_i64_or_zero(m, "quantity")});
            for (const json::value& s : array_or_empty(*act, "skills"))
                out.bp_skills.push_back({bp, json_i64_or_zero(s, "typeID"), json_i64_or_zero(s, "level")});
        }
    }
}

void read_dogma_attributes(const std::vector<json::value>& lines, SdeItems& out) {
    for (const json::value& v : lines) {
        auto id = json_key_i64(v);
        if (!id) continue;
        // Both flags count as true when the source leaves them out.
        out.dogma_attrs.push_back({*id, json_string_or_empty(v, "name"), json_f64_or(v, "defaultValue", 0.0),
                                   json_bool_or(v, "stackable", true), json_bool_or(v, "highIsGood", true)});
    }
}

void read_dogma_effects(const std::vector<json::value>& lines, SdeItems& out) {
    for (const json::value& v : lines) {
        auto id = json_key_i64(v);
        if (!id) continue;
        // The fitting rules read this back as a list of modifier objects.
        const json::value* info = json_member(v, "modifierInfo");
        // Sorted keys make the text independent of the key order in the source, so equal modifiers
        // compare as equal rows.
        std::string modifiers = info ? json_text(*info, {.sort_keys = true}) : "[]";
        out.dogma_effects.push_back(
            {*id, json_string_or_empty(v, "name"), json_i64_or_zero(v, "effectCategoryID"), std::move(modifiers)});
    }
}

void read_dungeons(const std::vector<json::value>& lines, SdeItems& out) {
    for (const json::value& v : lines) {
        auto id = json_key_i64(v);
        auto name = json_english_name(v);
        if (!id || !name) continue;
        out.dungeons.push_back({*id, std::string(trim_white_space(*name)), json_i64_or_zero(v, "archetypeID")});
    }
}

std::string dbuff_name(const json::value& v) {
    // Points into v and is copied only on return. The developer description is used when there is
    // no English display name at all; one that is present but empty is taken as it is.
    const json::value* taken = nullptr;
    if (const json::value* display = json_member(v, "displayName")) taken = json_member(*display, "en");
    if (!taken) taken = json_member(v, "developerDescription");
    return taken && taken->is_string() ? std::string(taken->get_string()) : std::string{};
}

void read_dbuffs(const std::vector<json::value>& lines, SdeItems& out) {
    // The list an entry stands in decides its func value, as the entry itself is not asked for
    // one. The order here is also the order of the modifiers in the stored text.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kModifierLists = {{
        {"itemModifiers", "ItemModifier"},
        {"locationModifiers", "LocationModifier"},
        {"locationGroupModifiers", "LocationGroupModifier"},
        {"locationRequiredSkillModifiers", "LocationRequiredSkillModifier"},
    }};
    for (const json::value& v : lines) {
        auto id = json_key_i64(v);
        const json::value* op_name = json_member(v, "operationName");
        if (!id || !op_name || !op_name->is_string()) continue;
        auto operation = dbuff_operation(op_name->get_string());
        if (!operation) continue;
        json::array modifiers;
        for (const auto& [member, func] : kModifierLists) {
            for (const json::value& e : array_or_empty(v, member)) {
                const json::value* group = json_member(e, "groupID");
                const json::value* skill = json_member(e, "skillID");
                // Every object gets the same six keys, with null for a missing group or skill.
                // With "PostPercent", a locationGroupModifiers entry for group 55 and attribute 20
                // becomes func "LocationGroupModifier", groupID 55, modifiedAttributeID 20,
                // operation 6 and skillTypeID null.
                modifiers.push_back(json::object{
                    {"domain", "shipID"},
                    {"func", func},
                    {"groupID", group ? *group : json::value(nullptr)},
                    {"modifiedAttributeID", json_i64_or_zero(e, "dogmaAttributeID")},
                    {"operation", *operation},
                    {"skillTypeID", skill ? *skill : json::value(nullptr)},
                });
            }
        }
        // Any other mode, or none, means that the lowest value does not win.
        const json::value* mode = json_member(v, "aggregateMode");
        bool lowest = mode && mode->is_string() && mode->get_string() == "Minimum";
        out.dbuffs.push_back({*id, dbuff_name(v), lowest, json_text(modifiers, {.sort_keys = true})});
    }
}

void read_type_materials(const std::vector<json::value>& lines, const Lookups& look, SdeItems& out) {
    for (const json::value& v : lines) {
        auto id = json_key_i64(v);
        // Relies on the set read_type_lines filled; run before it, this pass would write no rows
        // at all.
        if (!id || !look.reprocess_types.contains(*id)) continue;
        for (const json::value& m : array_or_empty(v, "materials"))
            out.reprocess.push_back({*id, json_i64_or_zero(m, "materialTypeID"), json_i64_or_zero(m, "quantity")});
    }
}

// Writes no rows: the operations serve only as a lookup for read_npc_stations.
void read_station_operations(const std::vector<json::value>& lines, Lookups& look) {
    for (const json::value& v : lines) {
        auto id = json_key_i64(v);
        if (!id) continue;
        StationOperation op;
        op.name = json_text_en(v, "operationName").value_or("");
        // Services are bare numbers; an element that is not a usable number is passed over. The
        // set makes repeats harmless.
        for (const json::value& s : array_or_empty(v, "services"))
            if (auto service = json_opt_i64(s)) op.services.insert(*service);
        look.operations.insert_or_assign(*id, std::move(op));
    }
}

void read_npc_stations(const std::vector<json::value>& lines, const Lookups& look, SdeItems& out) {
    // Stands in for an operation that is not found, so the station still gets a row, with an empty
    // operation and both flags false. It is static so that the reference below can bind to either
    // object without a copy.
    static const StationOperation unknown;
    for (const json::value& v : lines) {
        auto id = json_key_i64(v);
        if (!id) continue;
        auto it = look.operations.find(json_i64_or_zero(v, "operationID"));
        const StationOperation& op = it == look.operations.end() ? unknown : it->second;
        // A station without reprocessing figures gets 0.5 and 0.05, that is, half efficiency and a
        // five percent take.
        out.npc_stations.push_back({*id, json_i64_or_zero(v, "solarSystemID"), json_i64_or_zero(v, "ownerID"), op.name,
                                    json_f64_or(v, "reprocessingEfficiency", 0.5),
                                    json_f64_or(v, "reprocessingStationsTake", 0.05),
                                    op.services.contains(kFactoryService), op.services.contains(kLabService)});
    }
}

}  // namespace

// Rows gathered before a failure are dropped with the local result, so the caller gets either the
// complete set or an error. The blueprint, dogma, dungeon and dbuff passes use no lookups and
// could stand anywhere in the sequence.
Result<SdeItems> import_sde_items_and_dogma(ZipArchive& zip, const std::vector<TypeLine>& types) {
    SdeItems out;
    Lookups look;
    // Each member lives only for its own pass.
    read_categories(TRY(read_zip_jsonl(zip, "categories.jsonl")), look);
    read_groups(TRY(read_zip_jsonl(zip, "groups.jsonl")), look, out);
    read_schematics(TRY(read_zip_jsonl(zip, "planetSchematics.jsonl")), look, out);
    // Needs the groups, category names and pins gathered above, and fills the set of reprocessable
    // types that read_type_materials reads below.
    read_type_lines(types, look, out);
    read_blueprints(TRY(read_zip_jsonl(zip, "blueprints.jsonl")), out);
    read_dogma_attributes(TRY(read_zip_jsonl(zip, "dogmaAttributes.jsonl")), out);
    read_dogma_effects(TRY(read_zip_jsonl(zip, "dogmaEffects.jsonl")), out);
    read_dungeons(TRY(read_zip_jsonl(zip, "dungeons.jsonl")), out);
    read_dbuffs(TRY(read_zip_jsonl(zip, "dbuffCollections.jsonl")), out);
    read_type_materials(TRY(read_zip_jsonl(zip, "typeMaterials.jsonl")), look, out);
    read_station_operations(TRY(read_zip_jsonl(zip, "stationOperations.jsonl")), look);
    read_npc_stations(TRY(read_zip_jsonl(zip, "npcStations.jsonl")), look, out);
    return out;
}

}  // namespace vantrel::core
