/*
 * Answers fitting questions from a type's raw attributes, effect ids, category and group, without
 * evaluating a fit. The hull and charge checks read the raw attributes and treat a missing
 * restriction as permission, but a type with no attribute entry is refused outright. The first
 * slot effect in a type's effect order settles its slot kind, which in turn gives the item browser
 * its word for a module. The list of allowed states backs both the default state and the clamp.
 * Nothing is kept between calls.
 */
#include "domain/fitting/fit_rules.hpp"

#include "domain/fitting/attr_numbers.hpp"
#include "domain/fitting/figure_attrs.hpp"
#include "domain/fitting/fit_doc.hpp"

#include <algorithm>
#include <array>

namespace vantrel::domain {

namespace {

constexpr int64_t kOnlineEffect = 16;   // every module has it; it makes nothing activatable

// Table order doesn't affect the result, because each effect id appears once and slot_kind_of_type
// goes by the type's own effect order.
struct SlotEffect {
    int64_t effect;
    uint8_t kind;
};
constexpr std::array<SlotEffect, 5> kSlotEffects = {{
    {11, kLowSlot}, {13, kMidSlot}, {12, kHighSlot}, {2663, kRigSlot}, {3772, kSubsystemSlot},
}};

// The value of each of these attributes is one permitted hull group, and in the next list one
// permitted hull type. A module may carry several, and one match in either list is enough.
constexpr std::array<int64_t, 20> kHullGroupAttrs = {1298, 1299, 1300, 1301, 1872, 1879, 1880, 1881, 2065, 2396,
                                                     2476, 2477, 2478, 2479, 2480, 2481, 2482, 2483, 2484, 2485};
constexpr std::array<int64_t, 12> kHullTypeAttrs = {1302, 1303, 1304, 1305, 1944, 2103,
                                                    2463, 2486, 2487, 2488, 2758, 5948};
constexpr int64_t kFitsToShipTypeAttr = 1380;   // a subsystem's one hull
constexpr int64_t kRigSizeAttr = 1547;
constexpr int64_t kChargeSizeAttr = 128;
constexpr int64_t kCapacityAttr = 38;
// Absorbs rounding in the stored doubles: a charge 5e-10 over the capacity goes in, one 2e-9 over
// doesn't.
constexpr double kVolumeSlack = 1e-9;

// Null means the type has no entry, which differs from an entry with an empty map;
// charge_fits_module relies on that difference. The pointer leads into `data`, so it must not
// outlive it.
const IdMap<double>* attrs_of(const FittingData& data, int64_t type_id) {
    auto it = data.type_attrs.find(type_id);
    return it == data.type_attrs.end() ? nullptr : &it->second;
}

std::optional<double> attr_in(const IdMap<double>& attrs, int64_t attribute_id) {
    auto it = attrs.find(attribute_id);
    if (it == attrs.end()) return std::nullopt;
    return it->second;
}

// Without the attribute the subsystem isn't tied to a hull. The stored double is truncated so that
// it can be compared with an id.
bool subsystem_fits(const FittingData& data, int64_t ship_type_id, int64_t module_type_id) {
    auto hull = raw_type_attr(data, module_type_id, kFitsToShipTypeAttr);
    return !hull || truncate_to_i64(*hull) == ship_type_id;
}

// Sizes are compared only when both types have one and the hull's is above 0. A rig of size 2 is
// refused on a hull of size 3 but accepted on a hull of size 0.
bool rig_fits(const FittingData& data, int64_t ship_type_id, int64_t module_type_id) {
    auto rig = raw_type_attr(data, module_type_id, kRigSizeAttr);
    auto hull = raw_type_attr(data, ship_type_id, kRigSizeAttr);
    return !rig || !hull || !(*hull > 0) || *rig == *hull;
}

}  // namespace

std::optional<uint64_t> type_attr_uint(const FittingData& data, int64_t type_id, int64_t attribute_id) {
    auto value = raw_type_attr(data, type_id, attribute_id);
    if (!value) return std::nullopt;
    return truncate_to_u64(*value);
}

std::optional<uint8_t> slot_kind_of_type(const FittingData& data, int64_t type_id) {
    // Tested before the effects, so a subsystem gets its rack even when it doesn't list effect
    // 3772.
    if (type_group_of(data, type_id).category_id == kSubsystemCategoryId) return kSubsystemSlot;
    // The type's effects form the outer loop, so their order wins over the table's: effects 13
    // then 11 give a mid slot.
    for (int64_t effect : type_effect_ids(data, type_id))
        for (const SlotEffect& s : kSlotEffects)
            if (s.effect == effect) return s.kind;
    return std::nullopt;
}

std::vector<uint8_t> allowed_module_states(const FittingData& data, int64_t type_id) {
    std::vector<uint8_t> states = {kOffline, kOnline};
    // Both flags are gathered over all effects before a state is added, since an overload effect
    // may come before the active one.
    bool active = false, overload = false;
    for (int64_t id : type_effect_ids(data, type_id)) {
        if (id == kOnlineEffect) continue;
        auto effect = data.effects.find(id);
        // An effect id the data has no record of adds no state.
        if (effect == data.effects.end()) continue;
        const int64_t category = effect->second.category;
        active = active || (category >= 1 && category <= 3);
        overload = overload || category == 5;
    }
    // Overheating only ever raises a running module.
    if (active) states.push_back(kRunning);
    if (active && overload) states.push_back(kOverheated);
    return states;
}

uint8_t default_module_state(const FittingData& data, int64_t type_id) {
    // A cloak running from the start would hide the fit's figures behind its penalties.
    if (type_group_of(data, type_id).group_id == kCloakGroupId) return kOnline;
    const std::vector<uint8_t> states = allowed_module_states(data, type_id);
    return std::ranges::find(states, kRunning) != states.end() ? kRunning : kOnline;
}

// A requested 3 on a module that runs but can't overheat becomes 2, not 1; on a cloak with the
// same states it becomes 1.
uint8_t clamp_module_state(const FittingData& data, int64_t type_id, uint8_t state) {
    const std::vector<uint8_t> states = allowed_module_states(data, type_id);
    return std::ranges::find(states, state) != states.end() ? state : default_module_state(data, type_id);
}

bool module_fits_ship(const FittingData& data, int64_t ship_type_id, int64_t module_type_id) {
    if (!attrs_of(data, module_type_id)) return false;
    const std::vector<int64_t> groups = positive_attr_values(data, module_type_id, kHullGroupAttrs);
    const std::vector<int64_t> types = positive_attr_values(data, module_type_id, kHullTypeAttrs);
    // Values of 0 or below were dropped from both lists, so such an attribute is no restriction.
    // With both lists empty this step passes any hull; otherwise the hull must match by group or
    // by type.
    if (!groups.empty() || !types.empty()) {
        const int64_t hull_group = type_group_of(data, ship_type_id).group_id;
        if (std::ranges::find(groups, hull_group) == groups.end() && std::ranges::find(types, ship_type_id) == types.end())
            return false;
    }
    if (type_group_of(data, module_type_id).category_id == kSubsystemCategoryId)
        return subsystem_fits(data, ship_type_id, module_type_id);
    // The first slot effect decides and ends the loop. Low, mid and high modules have nothing more
    // to check, while rigs and subsystems have their own hull test.
    for (int64_t effect : type_effect_ids(data, module_type_id)) {
        if (effect == 11 || effect == 12 || effect == 13) return true;
        if (effect == 2663) return rig_fits(data, ship_type_id, module_type_id);
        if (effect == 3772) return subsystem_fits(data, ship_type_id, module_type_id);
    }
    // No slot effect was found, so only the hull restrictions counted. Whether the type has a rack
    // at all is for slot_kind_of_type to say.
    return true;
}

bool charge_fits_module(const FittingData& data, int64_t module_type_id, int64_t charge_type_id) {
    const IdMap<double>* module = attrs_of(data, module_type_id);
    const IdMap<double>* charge = attrs_of(data, charge_type_id);
    // A module without attributes names no charge group, so it can take no charge.
    if (!module || !charge || module->empty()) return false;
    const int64_t group = type_group_of(data, charge_type_id).group_id;
    const bool group_taken = std::ranges::any_of(attrs::kChargeGroups, [&](int64_t attr) {
        auto g = attr_in(*module, attr);
        return g && truncate_to_i64(*g) == group;
    });
    if (!group_taken) return false;
    // A charge without attributes has neither a size nor a volume to refuse it by.
    if (charge->empty()) return true;
    auto module_size = attr_in(*module, kChargeSizeAttr), charge_size = attr_in(*charge, kChargeSizeAttr);
    // Compared exactly, and only when both sides have a size.
    if (module_size && charge_size && *module_size != *charge_size) return false;
    auto volume = attr_in(*charge, attrs::kVolume), capacity = attr_in(*module, kCapacityAttr);
    // This is the volume of one charge, not of a full load. The negated comparison lets a
    // difference that is not a number pass.
    return !volume || !capacity || !(*volume - *capacity > kVolumeSlack);
}

std::vector<int64_t> positive_attr_values(const FittingData& data, int64_t type_id,
                                          std::span<const int64_t> attribute_ids) {
    std::vector<int64_t> out;
    const IdMap<double>* attrs = attrs_of(data, type_id);
    if (!attrs) return out;
    for (int64_t attr : attribute_ids) {
        auto value = attr_in(*attrs, attr);
        if (!value) continue;
        // Truncation comes before the sign test, so 0.9 becomes 0 and is dropped. Equal values
        // from different attributes are all kept.
        const int64_t whole = truncate_to_i64(*value);
        if (whole > 0) out.push_back(whole);
    }
    return out;
}

std::optional<std::string_view> fit_item_kind(const FittingData& data, int64_t type_id) {
    auto type = data.type_groups.find(type_id);
    if (type == data.type_groups.end()) return std::nullopt;
    switch (type->second.category_id) {
        case kChargeCategoryId: return "charge";
        case kDroneCategoryId: return "drone";
        case kFighterCategoryId: return "fighter";
        case kImplantCategoryId:
            // Boosters share the implant category, so the group is tested first; what remains
            // counts as an implant only if it has a slot attribute.
            if (type->second.group_id == kBoosterGroupId) return "booster";
            if (raw_type_attr(data, type_id, kImplantSlotAttr)) return "implant";
            return std::nullopt;
        case kModuleCategoryId:
        case kSubsystemCategoryId: {
            // Tested before the slot kind, so a ship mode stays out even if its category or
            // effects would give it a rack.
            if (type->second.group_id == kShipModeGroupId) return std::nullopt;
            auto kind = slot_kind_of_type(data, type_id);
            if (!kind) return std::nullopt;
            return slot_kind_word(*kind);
        }
        default: return std::nullopt;
    }
}

uint64_t fighter_squadron_size(const FittingData& data, int64_t type_id) {
    // The default covers a missing attribute and the maximum covers a stored 0 or negative: -3
    // reads as 0 and is raised to 1.
    return std::max<uint64_t>(type_attr_uint(data, type_id, kSquadronSizeAttr).value_or(1), 1);
}

}  // namespace vantrel::domain
