// The attribute engine's item model of one fit: `EngineFit` (the fit as the
// engine takes it), `DogmaModel` (its items and, per item attribute, the
// modifiers acting on it) and `build_dogma_fit`, with the target rules that
// decide which items a modifier reaches. Every fit figure is read from a model
// through dogma_attribute_value (dogma_eval.hpp); a model lives for one request.
#pragma once
#include "domain/fitting/fitting_data.hpp"

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace vantrel::domain {

struct EngineModule {
    int64_t type_id = 0;
    uint8_t state = 0;               // 0 offline, 1 online, 2 running, 3 overheated
    std::optional<int64_t> charge;   // loaded charge type
    bool operator==(const EngineModule&) const = default;
};

// A module's mutated value: replaces that module's base value of the attribute.
struct RolledValue {
    size_t module = 0;   // position in EngineFit::modules
    int64_t attribute_id = 0;
    double value = 0;
    bool operator==(const RolledValue&) const = default;
};

struct EngineBooster {
    int64_t type_id = 0;
    std::vector<int64_t> sides;   // the side effects the pilot got
    bool operator==(const EngineBooster&) const = default;
};

struct EngineDrone {
    int64_t type_id = 0;
    bool in_space = false;
    bool operator==(const EngineDrone&) const = default;
};

struct EngineSquadron {
    int64_t type_id = 0;
    int64_t size = 0;   // fighters in the squadron
    bool operator==(const EngineSquadron&) const = default;
};

// An outside effect (a fleet boost, the scene's ewar): a modifier carried as if
// by the ship, applying a fixed value.
struct FixedModifier {
    Modifier modifier;
    double value = 0;
    bool operator==(const FixedModifier&) const = default;
};

// The damage a fit expects to take, as weights in this order.
enum DamageType : size_t { kEmDamage, kThermalDamage, kKineticDamage, kExplosiveDamage };

// One fit as the engine takes it. A plain value: copies are independent.
struct EngineFit {
    int64_t ship = 0;
    std::optional<int64_t> stance;
    std::optional<int64_t> beacon;
    std::vector<EngineModule> modules;   // rack order, slot order, no empty slots
    std::vector<RolledValue> rolled;
    std::vector<int64_t> implants;
    std::vector<EngineBooster> boosters;
    std::vector<EngineDrone> drones;          // one entry per drone
    std::vector<EngineSquadron> fighters;     // one entry per squadron
    std::map<int64_t, int32_t> skills;        // skill type id -> trained level
    std::array<double, 4> incoming{};         // by DamageType
    std::vector<FixedModifier> fixed_modifiers;
    bool operator==(const EngineFit&) const = default;
};

// The searches that try changes on a fit work on such copies.
EngineFit copy_engine_fit(const EngineFit& fit);

enum class ItemKind : uint8_t {
    Character = 0, Ship = 1, Module = 2, Charge = 3, Implant = 4, Skill = 5,
    Drone = 6, Booster = 7, Stance = 8, Beacon = 9, Fighter = 10,
};

inline constexpr size_t kCharacterItem = 0;
inline constexpr size_t kShipItem = 1;
inline constexpr size_t kFirstModuleItem = 2;   // module n of the fit is item 2 + n
inline constexpr int64_t kCharacterType = 1373;

struct DogmaItem {
    ItemKind kind = ItemKind::Character;
    int64_t type_id = 0;
    uint8_t state = 0;
    std::optional<size_t> holder;   // a charge's module item
    bool operator==(const DogmaItem&) const = default;
};

struct ItemAttr {
    size_t item = 0;
    int64_t attribute_id = 0;
    bool operator==(const ItemAttr&) const = default;
};
struct ItemAttrHash {
    size_t operator()(const ItemAttr& k) const noexcept {
        return std::hash<uint64_t>{}(static_cast<uint64_t>(k.attribute_id) * 0x9E3779B97F4A7C15ull ^ k.item);
    }
};
template <class V>
using ItemAttrMap = boost::unordered_flat_map<ItemAttr, V, ItemAttrHash>;
using ItemAttrSet = boost::unordered_flat_set<ItemAttr, ItemAttrHash>;

// The value a modifier applies: an attribute of the item carrying the effect,
// read through the engine, or a fixed value.
struct ItemSource {
    size_t item = 0;
    int64_t attribute_id = 0;
    bool operator==(const ItemSource&) const = default;
};
struct ModifierRef {
    std::variant<ItemSource, double> source;
    int64_t operation = 0;
    bool operator==(const ModifierRef&) const = default;
};

struct DogmaModel {
    std::shared_ptr<const FittingData> data;
    std::vector<DogmaItem> items;
    // Per (target, attribute), in the order recorded: item order, each item's
    // effects in row order, modifier order, target order; then the fixed ones.
    // The assignments' "last one wins" reads this order.
    ItemAttrMap<std::vector<ModifierRef>> modifiers;
    boost::unordered_flat_map<int64_t, int32_t> skill_levels;
    boost::unordered_flat_map<size_t, std::vector<int64_t>> booster_sides;   // booster item -> chosen
    ItemAttrMap<double> base_values;   // the fit's rolled values
    ItemAttrMap<double> forced;        // settled values no modifier changes
    // Filled while values are read: a model belongs to one thread at a time.
    mutable ItemAttrMap<double> memo;
    mutable ItemAttrSet in_progress;
};

// Never fails: a type missing from the data carries no attributes or effects.
// Ends with the adaptive hardeners settled for the fit's incoming damage. The
// model keeps `data` (never null) for as long as it lives.
DogmaModel build_dogma_fit(const std::shared_ptr<const FittingData>& data, const EngineFit& fit);

// The base values of the fit's rolled values, module ordinal n standing for
// module_items[n]; an ordinal past the modules is dropped, a later triple for
// the same pair replaces an earlier one.
ItemAttrMap<double> per_module_base_values(std::span<const RolledValue> rolled, std::span<const size_t> module_items);

// The first charge item, in model order, that the module holds.
std::optional<size_t> loaded_charge(const DogmaModel& model, size_t module_item);

// The items one modifier of an effect carried by `source` reaches, ascending.
std::vector<size_t> modifier_targets(const DogmaModel& model, size_t source, const Modifier& modifier);

// Candidates over the whole item list, ascending.
std::vector<size_t> ship_located_items(const DogmaModel& model);        // modules and charges
std::vector<size_t> character_located_items(const DogmaModel& model);   // implants, skills, boosters
std::vector<size_t> owner_skill_candidates(const DogmaModel& model);    // charges, drones, fighters

// Keep, in order, the items of the group (none without a group; a type unknown
// to the data is of group 0), or the items requiring the skill (none without one).
std::vector<size_t> keep_items_in_group(const DogmaModel& model, std::span<const size_t> items,
                                        std::optional<int64_t> group_id);
std::vector<size_t> keep_items_requiring_skill(const DogmaModel& model, std::span<const size_t> items,
                                               std::optional<int64_t> skill_type_id);
// By the raw required-skill attributes of the item's type, never evaluated ones.
bool item_requires_skill(const DogmaModel& model, size_t item, int64_t skill_type_id);

}  // namespace vantrel::domain
