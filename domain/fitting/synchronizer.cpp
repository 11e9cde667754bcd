/*
 * Answers questions about modules and rigs from two sources: the raw type rows, for the slot,
 * faction and swap tests, and an evaluated model, for the values a fitted rig gives.
 * synchronizer_rig_bonuses looks up the faction first, since its counter attribute tells which of
 * the rig's own attributes grow, then reads the effects in one pass and builds the bonuses in a
 * second. rig_removal_sets enumerates subsets of rig positions as bit masks. Nothing here keeps
 * state between calls.
 */
#include "domain/fitting/synchronizer.hpp"

#include "domain/fitting/dogma_eval.hpp"
#include "domain/fitting/fit_rules.hpp"

#include <algorithm>

namespace vantrel::domain {

namespace {

constexpr int64_t kSubsystemEffectId = 3772;
constexpr int64_t kRigSlotEffectId = 2663;
constexpr int64_t kLowSlotEffectId = 11;
// A rig attribute the game never shows as a bonus.
constexpr int64_t kHiddenRigAttr = 6529;
constexpr int64_t kPostPercentOperation = 6;
constexpr size_t kMostRemovableRigs = 8;

}  // namespace

double type_attribute(const FittingData& data, int64_t type_id, int64_t attribute_id) {
    return raw_type_attr(data, type_id, attribute_id).value_or(0);
}

bool is_swappable_module(const FittingData& data, int64_t type_id) {
    if (type_has_effect(data, type_id, kSubsystemEffectId)) return false;
    // Without type records the group can't be told, so the cloak test is skipped and the module
    // counts as swappable.
    if (data.type_groups.empty()) return true;
    auto it = data.type_groups.find(type_id);
    return it == data.type_groups.end() || it->second.group_id != kCloakGroupId;
}

bool is_rig_slot_module(const FittingData& data, int64_t type_id) {
    return type_has_effect(data, type_id, kRigSlotEffectId);
}

bool is_low_slot_module(const FittingData& data, int64_t type_id) {
    return type_has_effect(data, type_id, kLowSlotEffectId);
}

std::optional<SynchronizerFaction> synchronizer_faction(const FittingData& data, int64_t type_id) {
    auto group = data.type_groups.find(type_id);
    if (group == data.type_groups.end() || group->second.group_id != kSynchronizerGroupId) return std::nullopt;
    auto attrs = data.type_attrs.find(type_id);
    if (attrs == data.type_attrs.end()) return std::nullopt;
    for (const SynchronizerFaction& f : kSynchronizerFactions)
        if (attrs->second.contains(f.counter_attr)) return f;
    return std::nullopt;
}

std::vector<RigBonus> synchronizer_rig_bonuses(const DogmaModel& model, size_t item) {
    const FittingData& data = *model.data;
    const int64_t type = model.items[item].type_id;
    const std::optional<SynchronizerFaction> faction = synchronizer_faction(data, type);
    if (!faction) return {};

    // The rig's own attributes that its counter raises, and the ship
    // modifiers in order: a bonus can only be known to scale once every
    // effect has been read.
    std::vector<int64_t> scaling;
    // Pointers into data.effects, which this function only reads, so they stay valid for the
    // second loop.
    std::vector<const Modifier*> candidates;
    for (int64_t effect_id : type_effect_ids(data, type)) {
        auto effect = data.effects.find(effect_id);
        if (effect == data.effects.end()) continue;
        for (const Modifier& m : effect->second.modifiers) {
            if (m.domain == "itemID" && m.modifying_attribute_id == faction->counter_attr)
                scaling.push_back(m.modified_attribute_id);
            else if (m.domain == "shipID" && m.modifying_attribute_id != kHiddenRigAttr)
                candidates.push_back(&m);
        }
    }

    std::vector<RigBonus> out;
    std::vector<int64_t> taken;
    for (const Modifier* m : candidates) {
        // Several modifiers can carry the same rig attribute to different ship attributes; the
        // first one decides the operation and the improvement test, and the rest are dropped.
        if (std::ranges::find(taken, m->modifying_attribute_id) != taken.end()) continue;
        taken.push_back(m->modifying_attribute_id);
        RigBonus bonus{.attribute = m->modifying_attribute_id,
                       .value = dogma_attribute_value(model, item, m->modifying_attribute_id)};
        auto record = data.attrs.find(m->modified_attribute_id);
        // Sign and high_is_good must agree: -10 on an attribute where low is good compares false
        // with false, an Improvement, while -10 where high is good is a Drawback. Zero, another
        // operation or an unknown attribute stays Neutral.
        if (m->operation == kPostPercentOperation && record != data.attrs.end() && bonus.value != 0)
            bonus.effect = record->second.high_is_good == (bonus.value > 0) ? RigBonusEffect::Improvement
                                                                              : RigBonusEffect::Drawback;
        bonus.scales = std::ranges::find(scaling, bonus.attribute) != scaling.end();
        out.push_back(bonus);
    }
    return out;
}

std::vector<std::vector<size_t>> rig_removal_sets(const FittingData& data, const EngineFit& fit, uint64_t rig_slots) {
    std::vector<size_t> rigs;
    for (size_t i = 0; i < fit.modules.size(); ++i)
        if (is_rig_slot_module(data, fit.modules[i].type_id)) rigs.push_back(i);

    std::optional<size_t> synchronizer;
    // Without type records no rig can be recognized as a Synchronizer, so none is forced into the
    // sets.
    if (!data.type_groups.empty()) {
        auto found = std::ranges::find_if(
            rigs, [&](size_t i) { return type_group_of(data, fit.modules[i].type_id).group_id == kSynchronizerGroupId; });
        if (found != rigs.end()) synchronizer = *found;
    }

    const size_t choosable = std::min(rigs.size(), kMostRemovableRigs);
    std::vector<std::vector<size_t>> out;
    // Bit j stands for rigs[j], so mask 5 picks rigs[0] and rigs[2]; the cap of eight keeps this
    // to 256 rounds at most.
    for (uint32_t mask = 0; mask < (1u << choosable); ++mask) {
        std::vector<size_t> set;
        for (size_t j = 0; j < choosable; ++j)
            if (mask & (1u << j)) set.push_back(rigs[j]);
        if (synchronizer && std::ranges::find(set, *synchronizer) == set.end()) continue;
        // The set is a subset of the rigs, so the subtraction can't wrap. With 3 rigs and 3 slots
        // the empty set leaves 3 and is dropped, while one removal leaves 2 and counts.
        if (rigs.size() - set.size() < rig_slots) out.push_back(std::move(set));
    }
    std::ranges::stable_sort(out, {}, &std::vector<size_t>::size);
    return out;
}

}  // namespace vantrel::domain
