// The rules of the game's Synchronizer rigs as the item lab needs them: the
// nine factions and which one a Synchronizer belongs to, the ship bonuses a
// fitted one gives and which of them grow with matching modules, and which
// fitted rigs could come out to make room for one. Also the small tests the
// lab makes on a type's raw rows (an attribute, whether a module may be swapped
// for another version, whether it goes in a rig or a low slot).
#pragma once
#include "domain/fitting/dogma.hpp"
#include "domain/fitting/lab_records.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel::domain {

inline constexpr int64_t kSynchronizerGroupId = 5140;
inline constexpr int64_t kRigSizeAttr = 1547;
inline constexpr int64_t kRigSlotsLeftAttr = 1154;

// In this order: a type carrying two counters belongs to the one listed first.
inline constexpr std::array<SynchronizerFaction, 9> kSynchronizerFactions = {{
    {"Imperial Navy", 6312, 6316},
    {"Caldari Navy", 6313, 6317},
    {"Federation Navy", 6314, 6318},
    {"Republic Fleet", 6315, 6319},
    {"Dark Blood", 6372, 6377},
    {"True Sansha", 6373, 6378},
    {"Dread Guristas", 6374, 6379},
    {"Shadow Serpentis", 6375, 6380},
    {"Domination", 6376, 6381},
}};

// The type's own value of the attribute; 0 when the type or the attribute is missing.
double type_attribute(const FittingData& data, int64_t type_id, int64_t attribute_id);

// Never a module with effect 3772 nor, where the data has type records, a
// cloak (group 330); a type without a record may be swapped.
bool is_swappable_module(const FittingData& data, int64_t type_id);
bool is_rig_slot_module(const FittingData& data, int64_t type_id);   // effect 2663
bool is_low_slot_module(const FittingData& data, int64_t type_id);   // effect 11

// A Synchronizer's faction: the first in table order whose counter attribute
// the type carries (with any value); none for a type of another group.
std::optional<SynchronizerFaction> synchronizer_faction(const FittingData& data, int64_t type_id);

enum class RigBonusEffect : uint8_t { Drawback = 0, Improvement = 1, Neutral = 2 };

// One ship bonus of a fitted Synchronizer.
struct RigBonus {
    int64_t attribute = 0;   // the rig's attribute that carries it
    double value = 0;        // as the model evaluates it
    RigBonusEffect effect = RigBonusEffect::Neutral;
    bool scales = false;     // grows with matching modules
    bool operator==(const RigBonus&) const = default;
};

// The bonuses of the Synchronizer at `item` of the model, one per attribute
// that modifies the ship, in the order of its effects and their modifiers;
// empty for an item that is not a Synchronizer of a faction.
std::vector<RigBonus> synchronizer_rig_bonuses(const DogmaModel& model, size_t item);

// The sets of rig positions (in EngineFit::modules) whose removal leaves a rig
// slot free, fewest rigs first, equal sizes in the order of their bit masks.
// Only the first eight rigs can be chosen; a Synchronizer already fitted is in
// every set.
std::vector<std::vector<size_t>> rig_removal_sets(const FittingData& data, const EngineFit& fit, uint64_t rig_slots);

}  // namespace vantrel::domain
