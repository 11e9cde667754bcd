/*
 * Builds one SdeData by reading the zip's members in a fixed order and joining their lines by id.
 * import_sde_types_and_map reads the type lines once and shares them between the helpers, which
 * append their rows to the same `out`. The order matters near the end: read_library_types needs
 * the groups in out.items, and read_dogma needs out.items, out.lib_types and the wormhole codes to
 * decide which dogma lines to keep. From those kept lines it fills the wormhole types and the
 * attribute and effect rows, and calls npc_profile for each NPC that has one. Lines lacking an id
 * or name are mostly skipped, while an unreadable member ends the import through TRY and the
 * partial result is dropped.
 */
#include "core/sde/sde_import_map.hpp"

#include "base/json_util.hpp"
#include "core/sde/sde_import_items.hpp"

#include <boost/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace vantrel::core {

namespace {

namespace json = boost::json;

constexpr int64_t kWormholeGroup = 988;
// The trailing space is part of the prefix, so what follows it is the bare code.
constexpr std::string_view kWormholePrefix = "Wormhole ";
// Matched against the English faction name exactly, so a faction spelled differently in the data
// is not flagged as pirate.
constexpr std::array<std::string_view, 5> kPirateFactions = {"Guristas", "Serpentis", "Angel Cartel", "Blood Raiders",
                                                             "Sansha's Nation"};
// A type in one of these categories gets its attributes and effects written to the item tables by
// read_dogma. kFittingGroup adds one more group, whatever its category.
constexpr std::array<int64_t, 8> kFittingCategories = {6, 7, 8, 16, 18, 20, 32, 87};
constexpr int64_t kFittingGroup = 920;

// Columns of wh_types after code and type id: target class, lifetime, total
// mass, jump mass, regeneration.
constexpr std::array<int64_t, 5> kWormholeAttrs = {1381, 1382, 1383, 1385, 1384};

// EM, thermal, kinetic, explosive.
constexpr std::array<int64_t, 4> kDamageAttrs = {114, 118, 117, 116};
// The three resonance arrays follow the damage order of kDamageAttrs. npc_profile uses one index k
// across all four arrays, so reordering one alone would mix up damage types.
constexpr std::array<int64_t, 4> kShieldResonance = {271, 274, 273, 272};
constexpr std::array<int64_t, 4> kArmourResonance = {267, 270, 269, 268};
constexpr std::array<int64_t, 4> kHullResonance = {113, 110, 109, 111};
constexpr int64_t kShieldHp = 263, kArmourHp = 265, kHullHp = 9;
constexpr int64_t kRateOfFire = 51, kDamageMultiplier = 64;
constexpr int64_t kMissileInterval = 506, kMissileType = 507, kMissileMultiplier = 212;
// Intervals this short are placeholders in the data, not real weapons.
constexpr double kMinDamageIntervalMs = 100;
// Floor for a resonance before it is used as a divisor: it keeps a zero from giving infinite hit
// points and limits any layer to 100 times its raw value.
constexpr double kMinResonance = 0.01;

// One electronic warfare label and the substrings that reveal it in effect names. Keywords must be
// lower case, because npc_profile lowers the names before searching, and must hold no space,
// because a space separates the joined names.
struct EwarLabel {
    std::string_view label;
    std::initializer_list<std::string_view> keywords;
};
// Labels appear in a profile in this table's order.
const std::array<EwarLabel, 7> kEwarLabels = {{
    {"Web", {"web", "modifytargetspeed"}},
    {"Scram", {"warpscram", "warpdisrupt"}},
    {"Neut", {"neutral", "nosferatu", "energyneut"}},
    {"Painter", {"targetpaint"}},
    {"Jam", {"ecm", "jam"}},
    {"Damp", {"sensordamp", "remotesensor"}},
    {"Tracking", {"trackingdisrupt", "weapondisrupt", "guidancedisrupt"}},
}};

using Lines = std::vector<json::value>;

// Returns a reference into `v`, or to a shared empty array when the member is absent or not an
// array, so callers can loop over the result without a check. The reference lasts no longer than
// `v`.
const json::array& array_or_empty(const json::value& v, std::string_view key) {
    static const json::array empty;
    const json::value* m = json_member(v, key);
    return m && m->is_array() ? m->get_array() : empty;
}

// A wormhole class: an integer other than 0.
std::optional<int64_t> wormhole_class(const json::value& v) {
    auto c = json_member_i64(v, "wormholeClassID");
    if (c && *c != 0) return c;
    return std::nullopt;
}

// An unknown id and a known id stored without a class both give nullopt, so the caller moves on to
// the next fallback in either case.
std::optional<int64_t> class_of(const std::unordered_map<int64_t, std::optional<int64_t>>& classes, int64_t id) {
    auto it = classes.find(id);
    return it == classes.end() ? std::nullopt : it->second;
}

// A double converted toward zero, saturating at the ends of the range.
int64_t truncate_to_i64(double d) {
    // Casting a NaN or an out-of-range double to an integer is undefined behaviour, so these cases
    // are settled before the cast.
    if (std::isnan(d)) return 0;
    // The constant is 2^63, one above the largest int64_t, which a double cannot hold exactly;
    // hence >= and not >. In range, 2.9 becomes 2 and -2.9 becomes -2.
    if (d >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
    if (d <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

// Fills regions, systems and gates. Regions and constellations must be read before the systems,
// which inherit a wormhole class from them.
void read_map(const Lines& regions, const Lines& constellations, const Lines& systems, const Lines& stargates,
              SdeData& out) {
    std::unordered_map<int64_t, std::optional<int64_t>> region_classes;
    std::unordered_map<int64_t, std::optional<int64_t>> constellation_classes;
    for (const json::value& v : regions) {
        auto id = json_key_i64(v);
        auto name = json_english_name(v);
        // A region without an English name is dropped together with its class, so its systems
        // cannot inherit from it.
        if (!id || !name) continue;
        out.regions.push_back({*id, std::move(*name)});
        region_classes.insert_or_assign(*id, wormhole_class(v));
    }
    for (const json::value& v : constellations) {
        // Constellations produce no rows of their own; only their class is kept, and no name is
        // required.
        if (auto id = json_key_i64(v)) constellation_classes.insert_or_assign(*id, wormhole_class(v));
    }
    for (const json::value& v : systems) {
        auto id = json_key_i64(v);
        auto name = json_english_name(v);
        if (!id || !name) continue;
        int64_t constellation = json_i64_or_zero(v, "constellationID");
        int64_t region = json_i64_or_zero(v, "regionID");
        OptI64 wh = wormhole_class(v);
        // The nearest class wins: the system's own, then its constellation's, then its region's. A
        // system without one in a constellation of class 3 gets 3, even if the region says 5.
        if (!wh) wh = class_of(constellation_classes, constellation);
        if (!wh) wh = class_of(region_classes, region);
        out.systems.push_back({*id, std::move(*name), constellation, region, json_f64_or(v, "securityStatus", 0.0), wh});
    }
    // A connection is normally listed from both ends. Storing the smaller id first folds the two
    // into one: gates 7 to 4 and 4 to 7 both become (4, 7). The set also yields the gates in
    // sorted order.
    std::set<std::pair<int64_t, int64_t>> pairs;
    for (const json::value& v : stargates) {
        int64_t a = json_i64_or_zero(v, "solarSystemID");
        int64_t b = 0;
        if (const json::value* dest = json_member(v, "destination")) b = json_i64_or_zero(*dest, "solarSystemID");
        // Zero stands for a missing system or destination, so a gate with an unknown end is left
        // out.
        if (a > 0 && b > 0) pairs.emplace(std::min(a, b), std::max(a, b));
    }
    out.gates.reserve(pairs.size());
    for (const auto& [a, b] : pairs) out.gates.push_back({a, b});
}

// Maps type id to code for types of the wormhole group whose name carries the prefix: "Wormhole
// K162" gives "K162". Names with nothing but white space after the prefix are dropped. The map is
// ordered, so wh_types comes out by type id.
std::map<int64_t, std::string> wormhole_codes(const std::vector<TypeLine>& types) {
    std::map<int64_t, std::string> codes;
    for (const TypeLine& t : types) {
        if (!t.key || !t.name || t.group_id != kWormholeGroup) continue;
        if (t.name->size() <= 8 || !t.name->starts_with(kWormholePrefix)) continue;
        std::string code(trim_white_space(std::string_view(*t.name).substr(kWormholePrefix.size())));
        if (!code.empty()) codes.insert_or_assign(*t.key, std::move(code));
    }
    return codes;
}

// Only published types with a market group, an id and a name become rows. The group id and the
// volume are passed on as they are, even when empty.
void read_market_types(const std::vector<TypeLine>& types, SdeData& out) {
    for (const TypeLine& t : types) {
        if (t.published && t.market_group_id && t.key && t.name)
            out.market_types.push_back({*t.key, *t.name, t.group_id, t.volume});
    }
}

// What an agent row takes from its employer. The defaults double as the values for an agent whose
// corporation is not in the data.
struct Corporation {
    std::string name;
    int64_t faction_id = 0;
    bool pirate = false;
};

// The flag is accepted as a boolean or as an integer, where nonzero means true. A missing flag or
// one of another kind means false.
bool agent_is_locator(const json::value& agent) {
    const json::value* v = json_member(agent, "isLocator");
    if (!v) return false;
    if (v->is_bool()) return v->get_bool();
    auto i = json_opt_i64(*v);
    return i && *i != 0;
}

template <class Map>
std::string name_or_empty(const Map& map, int64_t id) {
    auto it = map.find(id);
    return it == map.end() ? std::string{} : it->second;
}

// Builds lookup tables from the first five members, then joins each character that has an "agent"
// object against them. Factions must come before corporations, because a corporation's pirate flag
// is looked up in pirate_factions while it is read.
void read_agents(const Lines& stations, const Lines& agent_types, const Lines& divisions, const Lines& factions,
                 const Lines& corporations, const Lines& characters, SdeData& out) {
    std::unordered_map<int64_t, int64_t> station_systems;
    std::unordered_map<int64_t, std::string> type_names;
    std::unordered_map<int64_t, std::string> division_names;
    std::unordered_map<int64_t, std::string> faction_names;
    std::unordered_set<int64_t> pirate_factions;
    std::unordered_map<int64_t, Corporation> corps;

    for (const json::value& v : stations) {
        auto id = json_key_i64(v);
        int64_t system = json_i64_or_zero(v, "solarSystemID");
        if (id && system > 0) station_systems.insert_or_assign(*id, system);
    }
    for (const json::value& v : agent_types) {
        auto id = json_key_i64(v);
        auto name = json_text_en(v, "name");
        if (id && name) type_names.insert_or_assign(*id, std::move(*name));
    }
    for (const json::value& v : divisions) {
        auto id = json_key_i64(v);
        const json::value* name = json_member(v, "internalName");
        if (id && name && name->is_string()) division_names.insert_or_assign(*id, std::string(name->get_string()));
    }
    for (const json::value& v : factions) {
        auto id = json_key_i64(v);
        auto name = json_english_name(v);
        if (!id || !name) continue;
        // The comparison must precede the move of the name into faction_names below.
        if (std::find(kPirateFactions.begin(), kPirateFactions.end(), *name) != kPirateFactions.end())
            pirate_factions.insert(*id);
        faction_names.insert_or_assign(*id, std::move(*name));
    }
    for (const json::value& v : corporations) {
        auto id = json_key_i64(v);
        if (!id) continue;
        int64_t faction = json_i64_or_zero(v, "factionID");
        // A corporation without a name is still kept, with an empty one, so its agents keep their
        // faction and pirate flag.
        corps.insert_or_assign(*id, Corporation{json_english_name(v).value_or(""), faction,
                                                pirate_factions.contains(faction)});
    }
    for (const json::value& v : characters) {
        const json::value* agent = json_member(v, "agent");
        auto id = json_key_i64(v);
        auto name = json_english_name(v);
        if (!agent || !id || !name) continue;
        int64_t station = json_i64_or_zero(v, "locationID");
        auto at = station_systems.find(station);
        // An agent is listed only if its location is a known station with a system, since the row
        // needs both. Other unresolved references merely leave empty text or zero.
        if (at == station_systems.end()) continue;
        int64_t corp_id = json_i64_or_zero(v, "corporationID");
        Corporation corp;
        if (auto it = corps.find(corp_id); it != corps.end()) corp = it->second;
        out.agents.push_back({*id, std::move(*name), json_i64_or_zero(*agent, "level"),
                              name_or_empty(type_names, json_i64_or_zero(*agent, "agentTypeID")),
                              name_or_empty(division_names, json_i64_or_zero(*agent, "divisionID")),
                              agent_is_locator(*agent), corp_id, corp.name, corp.faction_id,
                              name_or_empty(faction_names, corp.faction_id), corp.pirate, station, at->second});
    }
}

// Gives each type with an id and a name its group and category names. read_dogma later selects
// NPCs and charges by these category names, so this has to run first.
void read_library_types(const std::vector<TypeLine>& types, const SdeItems& items, SdeData& out) {
    std::unordered_map<int64_t, std::pair<std::string, std::string>> groups;
    for (const InvGroupRow& g : items.inv_groups) groups.insert_or_assign(g.id, std::pair{g.name, g.category_name});
    for (const TypeLine& t : types) {
        if (!t.key || !t.name) continue;
        // A type whose group is unknown still gets a row, with both names empty.
        auto it = groups.find(t.group_id.value_or(0));
        NamedTypeRow row{*t.key, std::string(trim_white_space(*t.name)), {}, {}};
        if (it != groups.end()) {
            row.group_name = it->second.first;
            row.category_name = it->second.second;
        }
        out.lib_types.push_back(std::move(row));
    }
}

// Takes the first line that carries a text releaseDate and cuts it to ten characters, enough for a
// year-month-day date without a time. Empty text when no line has one.
std::string release_date(const Lines& lines) {
    for (const json::value& v : lines) {
        const json::value* date = json_member(v, "releaseDate");
        if (date && date->is_string()) return truncate_chars(date->get_string(), 10);
    }
    return {};
}

// Maps a type list's id to the group ids it includes; other contents of the list are ignored.
// read_library_dungeons uses it to resolve a dungeon's allowed ships.
std::unordered_map<int64_t, std::vector<int64_t>> type_lists(const Lines& lines) {
    std::unordered_map<int64_t, std::vector<int64_t>> lists;
    for (const json::value& v : lines) {
        auto id = json_key_i64(v);
        if (!id) continue;
        std::vector<int64_t> groups;
        for (const json::value& g : array_or_empty(v, "includedGroupIDs"))
            if (auto gid = json_opt_i64(g)) groups.push_back(*gid);
        lists.insert_or_assign(*id, std::move(groups));
    }
    return lists;
}

// Replaces the type lists a dungeon names by the union of their groups. Lists {25, 26} and {26,
// 27} give 25, 26, 27. An unknown list adds nothing, so the result may be empty.
void read_library_dungeons(const Lines& lines, const std::unordered_map<int64_t, std::vector<int64_t>>& lists,
                           SdeData& out) {
    for (const json::value& v : lines) {
        auto id = json_key_i64(v);
        auto name = json_english_name(v);
        if (!id || !name) continue;
        std::vector<int64_t> groups;
        for (const json::value& l : array_or_empty(v, "allowedShipsList")) {
            auto list_id = json_opt_i64(l);
            if (!list_id) continue;
            if (auto it = lists.find(*list_id); it != lists.end())
                groups.insert(groups.end(), it->second.begin(), it->second.end());
        }
        // std::unique removes only neighbouring duplicates, so the sort has to come first.
        std::sort(groups.begin(), groups.end());
        groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
        out.lib_dungeons.push_back({*id, std::string(trim_white_space(*name)), json_i64_or_zero(v, "factionID"),
                                    json_text_en(v, "description").value_or(""), std::move(groups)});
    }
}

// A mission without a kill part is kept with dungeon 0. Rows carry no id, so two missions of the
// same name stay two rows.
void read_missions(const Lines& lines, SdeData& out) {
    for (const json::value& v : lines) {
        auto name = json_english_name(v);
        if (!name) continue;
        int64_t dungeon = 0;
        if (const json::value* kill = json_member(v, "killMission")) dungeon = json_i64_or_zero(*kill, "dungeonID");
        out.lib_missions.push_back({std::string(trim_white_space(*name)), dungeon});
    }
}

// The first entry for an attribute decides, even when it carries no value.
std::optional<double> first_value(const DogmaLine& line, int64_t attr) {
    for (const DogmaAttr& a : line.attributes)
        if (a.attribute_id == attr) return a.value;
    return std::nullopt;
}

// Asks for presence alone: an entry without a value counts too. read_dogma relies on this, as it
// has already written such an entry as 0.0 and must not add a second row for the same attribute.
bool has_attribute(const DogmaLine& line, int64_t attr) {
    return std::any_of(line.attributes.begin(), line.attributes.end(),
                       [&](const DogmaAttr& a) { return a.attribute_id == attr; });
}

// Steps that need typeDogma: the wormhole types, the fitting types' attributes
// and effects (with the type lines' sizes where the dogma lacks them) and the
// library's NPC profiles.
Status read_dogma(ZipArchive& zip, const std::map<int64_t, std::string>& wh_codes, SdeData& out) {
    SdeItems& items = out.items;
    // The set answers membership tests; the sorted copy below gives the size rows a stable order,
    // which iterating the set would not.
    std::unordered_set<int64_t> fitting;
    for (const TypeInfoRow& t : items.type_info) {
        bool fits = std::find(kFittingCategories.begin(), kFittingCategories.end(), t.category_id) !=
                    kFittingCategories.end();
        if (fits || t.group_id == kFittingGroup) fitting.insert(t.id);
    }
    std::vector<int64_t> fitting_sorted(fitting.begin(), fitting.end());
    std::sort(fitting_sorted.begin(), fitting_sorted.end());

    // Decides which dogma lines are held in memory. Charges are included because npc_profile looks
    // up the missile an NPC fires among the kept lines; without them missile damage would be
    // missing.
    std::unordered_set<int64_t> dogma_types = fitting;
    for (const auto& [type_id, code] : wh_codes) dogma_types.insert(type_id);
    for (const NamedTypeRow& t : out.lib_types)
        if (t.category_name == "Entity" || t.category_name == "Charge") dogma_types.insert(t.id);

    // Ordered by type id, so the attribute and effect rows written from it are too. If a type
    // occurs twice, its later line replaces the earlier one.
    std::map<int64_t, DogmaLine> kept;
    TRY_VOID(for_each_zip_line(zip, "typeDogma.jsonl", [&](std::string_view text) -> Status {
        DogmaLine line = TRY(parse_dogma_line(text));
        if (line.key && dogma_types.contains(*line.key)) kept.insert_or_assign(*line.key, std::move(line));
        return ok();
    }));

    // Each wormhole code yields a row even without a dogma line; its values are then empty.
    // Position k in kWormholeAttrs is position k in `values`. Entries without a value are passed
    // over, and a repeated attribute takes its last value.
    for (const auto& [type_id, code] : wh_codes) {
        std::array<OptF64, 5> values;
        if (auto it = kept.find(type_id); it != kept.end()) {
            for (const DogmaAttr& a : it->second.attributes) {
                if (!a.attribute_id || !a.value) continue;
                for (size_t k = 0; k < kWormholeAttrs.size(); ++k)
                    if (*a.attribute_id == kWormholeAttrs[k]) values[k] = a.value;
            }
        }
        out.wh_types.push_back({code, type_id, values[0], values[1], values[2], values[3], values[4]});
    }

    for (const auto& [type_id, line] : kept) {
        // `kept` also holds wormholes, NPCs and charges; those outside the fitting set get no rows
        // here.
        if (!fitting.contains(type_id)) continue;
        for (const DogmaAttr& a : line.attributes)
            items.type_attrs.push_back({type_id, a.attribute_id.value_or(0), a.value.value_or(0.0)});
        for (const DogmaEffect& e : line.effects)
            items.type_effects.push_back({type_id, e.effect_id.value_or(0), e.is_default});
    }

    // Attribute ids for mass, capacity, volume and radius, each paired with the sizes gathered
    // from the type lines. An explicit dogma entry takes precedence: the size is added only where
    // the type has no entry for that attribute.
    const std::array<std::pair<int64_t, const std::unordered_map<int64_t, double>*>, 4> base = {{
        {4, &items.mass_by_type},
        {38, &items.capacity_by_type},
        {161, &items.volume_by_type},
        {162, &items.radius_by_type},
    }};
    for (const auto& [attr, sizes] : base) {
        for (int64_t type_id : fitting_sorted) {
            auto size = sizes->find(type_id);
            if (size == sizes->end()) continue;
            // A fitting type with no dogma line at all still receives its sizes.
            auto line = kept.find(type_id);
            if (line != kept.end() && has_attribute(line->second, attr)) continue;
            items.type_attrs.push_back({type_id, attr, size->second});
        }
    }

    std::unordered_map<int64_t, std::string> effect_names;
    for (const DogmaEffectRow& e : items.dogma_effects) effect_names.insert_or_assign(e.id, e.name);
    // Follows the order of lib_types. An NPC without a dogma line gets no profile, rather than one
    // full of zeros.
    for (const NamedTypeRow& t : out.lib_types) {
        if (t.category_name != "Entity") continue;
        if (auto it = kept.find(t.id); it != kept.end())
            out.lib_npcs.push_back(npc_profile(t.id, it->second, kept, effect_names));
    }
    return ok();
}

}  // namespace

// Damage dealt is the sum of turret and missile damage per second; hit points are the sum of three
// layers, each divided by its resonance; electronic warfare is recognised from effect names. A
// missing attribute counts as zero damage or hit points, or as a neutral factor of 1.
LibNpcRow npc_profile(int64_t type_id, const DogmaLine& line, const std::map<int64_t, DogmaLine>& kept,
                      const std::unordered_map<int64_t, std::string>& effect_names) {
    // Views into the strings of effect_names, which outlive this call. Effects with no id or an
    // unknown one are ignored.
    std::vector<std::string_view> effects;
    for (const DogmaEffect& e : line.effects) {
        if (!e.effect_id) continue;
        if (auto it = effect_names.find(*e.effect_id); it != effect_names.end()) effects.push_back(it->second);
    }
    auto has_effect = [&](std::initializer_list<std::string_view> names) {
        return std::any_of(effects.begin(), effects.end(), [&](std::string_view e) {
            return std::find(names.begin(), names.end(), e) != names.end();
        });
    };

    std::array<double, 4> deals{};
    auto rate = first_value(line, kRateOfFire);
    // The attack effect is required too: damage attributes alone do not show that the NPC shoots.
    if (rate && *rate > kMinDamageIntervalMs && has_effect({"targetAttack", "targetDisintegratorAttack"})) {
        // The interval is in milliseconds. With 5000 ms, multiplier 2 and 50 EM damage, the NPC
        // deals 50 * 2 / 5 = 20 EM per second.
        double seconds = *rate / 1000;
        auto multiplier = first_value(line, kDamageMultiplier);
        for (size_t k = 0; k < 4; ++k) {
            double damage = first_value(line, kDamageAttrs[k]).value_or(0.0);
            if (multiplier) damage *= *multiplier;
            deals[k] = damage / seconds;
        }
    }
    double interval = first_value(line, kMissileInterval).value_or(0.0);
    if (auto missile = first_value(line, kMissileType)) {
        // The missile's type id is stored as an attribute value, hence a double, and has to become
        // an integer for the lookup. A missile that was not kept adds nothing.
        auto missile_line = kept.find(truncate_to_i64(*missile));
        if (missile_line != kept.end() && interval > kMinDamageIntervalMs && has_effect({"missileLaunchingForEntity"})) {
            auto multiplier = first_value(line, kMissileMultiplier);
            for (size_t k = 0; k < 4; ++k) {
                // Damage comes from the missile's own line, while the interval and multiplier come
                // from the NPC's. The result is added to the turret damage: 100 damage, multiplier
                // 1.5 and 10000 ms add 15 per second.
                double damage = first_value(missile_line->second, kDamageAttrs[k]).value_or(0.0);
                if (multiplier) damage *= *multiplier;
                deals[k] += damage / (interval / 1000);
            }
        }
    }

    std::array<double, 4> takes{};
    double shield = first_value(line, kShieldHp).value_or(0.0);
    double armour = first_value(line, kArmourHp).value_or(0.0);
    double hull = first_value(line, kHullHp).value_or(0.0);
    // Resonance is the share of damage that gets through, so dividing by it gives effective hit
    // points: 1000 shield at 0.5 takes 2000 damage. No attribute means no resistance, a factor of
    // 1.
    auto resonance = [&](int64_t attr) {
        auto r = first_value(line, attr);
        return r ? std::max(*r, kMinResonance) : 1.0;
    };
    for (size_t k = 0; k < 4; ++k)
        takes[k] = shield / resonance(kShieldResonance[k]) + armour / resonance(kArmourResonance[k]) +
                   hull / resonance(kHullResonance[k]);

    // One string with all effect names lets each keyword be searched once. The space between names
    // stops a keyword from matching across the end of one and the start of the next.
    std::string joined;
    for (std::string_view e : effects) {
        if (!joined.empty()) joined += ' ';
        joined += e;
    }
    // The unsigned char parameter matters: passing a negative char to std::tolower is undefined.
    std::transform(joined.begin(), joined.end(), joined.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::vector<std::string> ewar;
    // A label is added at most once, however many of its keywords or effects match.
    for (const EwarLabel& l : kEwarLabels) {
        if (std::any_of(l.keywords.begin(), l.keywords.end(),
                        [&](std::string_view k) { return joined.find(k) != joined.npos; }))
            ewar.emplace_back(l.label);
    }
    return LibNpcRow{type_id, deals, takes, std::move(ewar)};
}

Result<SdeData> import_sde_types_and_map(ZipArchive& zip) {
    SdeData out;
    // Kept for the whole import because several steps go over the type lines: wormhole codes,
    // market types, items and the library.
    std::vector<TypeLine> types;
    TRY_VOID(for_each_zip_line(zip, "types.jsonl", [&](std::string_view line) -> Status {
        types.push_back(TRY(parse_type_line(line)));
        return ok();
    }));

    {
        Lines regions = TRY(read_zip_jsonl(zip, "mapRegions.jsonl"));
        Lines constellations = TRY(read_zip_jsonl(zip, "mapConstellations.jsonl"));
        Lines systems = TRY(read_zip_jsonl(zip, "mapSolarSystems.jsonl"));
        Lines stargates = TRY(read_zip_jsonl(zip, "mapStargates.jsonl"));
        read_map(regions, constellations, systems, stargates, out);
    }
    std::map<int64_t, std::string> wh_codes = wormhole_codes(types);
    read_market_types(types, out);
    {
        Lines stations = TRY(read_zip_jsonl(zip, "npcStations.jsonl"));
        Lines agent_types = TRY(read_zip_jsonl(zip, "agentTypes.jsonl"));
        Lines divisions = TRY(read_zip_jsonl(zip, "npcCorporationDivisions.jsonl"));
        Lines factions = TRY(read_zip_jsonl(zip, "factions.jsonl"));
        Lines corporations = TRY(read_zip_jsonl(zip, "npcCorporations.jsonl"));
        Lines characters = TRY(read_zip_jsonl(zip, "npcCharacters.jsonl"));
        read_agents(stations, agent_types, divisions, factions, corporations, characters, out);
    }
    // Must precede the library types and read_dogma. It leaves type_attrs and type_effects empty,
    // and read_dogma fills them.
    out.items = TRY(import_sde_items_and_dogma(zip, types));
    read_library_types(types, out.items, out);
    out.released = release_date(TRY(read_zip_jsonl(zip, "_sde.jsonl")));
    {
        auto lists = type_lists(TRY(read_zip_jsonl(zip, "typeLists.jsonl")));
        read_library_dungeons(TRY(read_zip_jsonl(zip, "dungeons.jsonl")), lists, out);
    }
    read_missions(TRY(read_zip_jsonl(zip, "missions.jsonl")), out);
    // Runs after read_library_types, whose category names pick the NPCs and charges to keep.
    TRY_VOID(read_dogma(zip, wh_codes, out));
    // Read line by line straight into rows, without holding the parsed member in memory.
    TRY_VOID(for_each_zip_line(zip, "mapPlanets.jsonl", [&](std::string_view text) -> Status {
        PlanetLine p = TRY(parse_planet_line(text));
        out.planets.push_back({p.key, p.solar_system_id, p.type_id, p.celestial_index});
        return ok();
    }));
    return out;
}

}  // namespace vantrel::core
