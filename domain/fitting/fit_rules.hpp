// The static fitting rules: what the game's raw type attributes and effects say
// about a type, without the engine. Which slot kind a module takes, the states
// it can be in and the one it starts in, whether it fits a hull, whether a
// charge goes in it, what kind of item a type is for the item browser, and a
// fighter's squadron size. The edit operations, the problem list, the item
// browser and the fit text import all decide by these. None of them fails: a
// type the data doesn't know fits no hull, takes no charge, has no slot kind
// and has the states offline and online.
#pragma once
#include "domain/fitting/fitting_data.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vantrel::domain {

// Slot kinds (rack_of_slot_kind gives the document's rack).
inline constexpr uint8_t kLowSlot = 0;
inline constexpr uint8_t kMidSlot = 1;
inline constexpr uint8_t kHighSlot = 2;
inline constexpr uint8_t kRigSlot = 3;
inline constexpr uint8_t kSubsystemSlot = 4;

// Module states.
inline constexpr uint8_t kOffline = 0;
inline constexpr uint8_t kOnline = 1;
inline constexpr uint8_t kRunning = 2;
inline constexpr uint8_t kOverheated = 3;

// Categories and groups the rules tell apart.
inline constexpr int64_t kShipCategoryId = 6;
inline constexpr int64_t kModuleCategoryId = 7;
inline constexpr int64_t kChargeCategoryId = 8;
inline constexpr int64_t kSkillCategoryId = 16;
inline constexpr int64_t kDroneCategoryId = 18;
inline constexpr int64_t kImplantCategoryId = 20;   // boosters too
inline constexpr int64_t kSubsystemCategoryId = 32;
inline constexpr int64_t kFighterCategoryId = 87;
inline constexpr int64_t kBoosterGroupId = 303;
inline constexpr int64_t kCloakGroupId = 330;
inline constexpr int64_t kShipModeGroupId = 1306;

// Effects that make a module a turret or a launcher, counted against the hardpoints.
inline constexpr int64_t kTurretEffectId = 42;
inline constexpr int64_t kLauncherEffectId = 40;

// Raw attributes the rules read.
inline constexpr int64_t kImplantSlotAttr = 331;
inline constexpr int64_t kBoosterSlotAttr = 1087;
inline constexpr int64_t kSubsystemSlotAttr = 1366;
inline constexpr int64_t kSquadronSizeAttr = 2215;

// The type's own value of an attribute as an unsigned whole number (below 0
// gives 0, toward zero, beyond the range its largest value); nothing when the
// type or the attribute is not in the data.
std::optional<uint64_t> type_attr_uint(const FittingData& data, int64_t type_id, int64_t attribute_id);

// Category 32 is a subsystem; otherwise the first slot effect in the type's
// effect order: 11 low, 13 mid, 12 high, 2663 rig, 3772 subsystem. Nothing for a
// type that fits no rack.
std::optional<uint8_t> slot_kind_of_type(const FittingData& data, int64_t type_id);

// Ascending: offline and online always; running when an effect other than 16
// is active (category 1, 2 or 3); overheated besides when one has category 5.
std::vector<uint8_t> allowed_module_states(const FittingData& data, int64_t type_id);
// A newly fitted module: online for a cloak, else running when it can run,
// else online.
uint8_t default_module_state(const FittingData& data, int64_t type_id);
// `state` when the type has it, else default_module_state.
uint8_t clamp_module_state(const FittingData& data, int64_t type_id, uint8_t state);

// The hull restrictions (the hull-group and hull-type attributes), a
// subsystem's hull (1380) and a rig's size (1547).
bool module_fits_ship(const FittingData& data, int64_t ship_type_id, int64_t module_type_id);
// The charge's group among the module's charge groups, the same charge size
// when both have one, and its volume within the module's capacity (to a
// billionth of a cubic metre).
bool charge_fits_module(const FittingData& data, int64_t module_type_id, int64_t charge_type_id);

// In list order, each listed attribute the type has, truncated to a whole
// number, kept when above 0.
std::vector<int64_t> positive_attr_values(const FittingData& data, int64_t type_id,
                                          std::span<const int64_t> attribute_ids);

// "charge", "drone", "fighter", "booster", "implant", or a module's slot-kind
// word ("low", "mid", "high", "rig", "subsystem"); nothing for a ship mode, a
// type without a slot kind and anything else.
std::optional<std::string_view> fit_item_kind(const FittingData& data, int64_t type_id);

// Fighters per squadron: attribute 2215, at least 1; 1 without it.
uint64_t fighter_squadron_size(const FittingData& data, int64_t type_id);

}  // namespace vantrel::domain
