// The rules that turn a combat scene into numbers: the buffs a fit's command
// burst charges give and the engine modifiers they become, the modifiers and
// capacitor events of the electronic warfare and assistance other ships put on
// the fit, the fit's own webs and painters on its target, and how much of each
// weapon's damage lands on that target. The editor's scene evaluation calls
// them in order: modifiers go into the EngineFit before its model is built,
// capacitor events into cap_stability_compute.
#pragma once
#include "domain/fitting/capacitor.hpp"
#include "domain/fitting/damage_profiles.hpp"
#include "domain/fitting/dogma.hpp"
#include "domain/fitting/fit_doc.hpp"
#include "domain/fitting/weapon_profiles.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vantrel::domain {

struct BuffValue {
    int64_t buff_id = 0;
    double value = 0;
    bool operator==(const BuffValue&) const = default;
};

// What the incoming part of a scene gives.
struct SceneEffects {
    std::vector<FixedModifier> modifiers;
    std::vector<CapEvent> cap_events;
    double incoming_shield_rep = 0;   // HP/s other ships repair on the fit
    double incoming_armor_rep = 0;
    bool operator==(const SceneEffects&) const = default;
};

// The electronic-warfare kinds that become attribute modifiers.
enum class EwarKind : uint8_t { Web, Painter, Damp, Td, Gd };

enum class IncomingGives : uint8_t { Ewar, CapDrain, CapGain, ShieldRep, ArmorRep };

// One kind of incoming effect, modelled on one module type found by its exact
// name; its static attributes give the strength, scaled by a resistance
// attribute of the fit's own ship.
struct IncomingKind {
    std::string_view key;           // the scene's `on_you` key
    std::string_view label;
    std::string_view module_name;
    std::array<int64_t, 4> source_attrs;
    size_t source_count;
    int64_t ship_attr;
    IncomingGives gives;
    EwarKind ewar;                  // with IncomingGives::Ewar
};

// The ten kinds, in the order they are applied.
std::span<const IncomingKind> incoming_effect_kinds();

// Of the active modules with a loaded charge, in model order: each of the
// charge's four (buff id, value) pairs whose id is above 0, whose value is not
// 0 and whose buff the data knows.
std::vector<BuffValue> burst_buffs(const FittingData& data, const DogmaModel& model);

// One value per known buff (the lowest for a buff marked so, else the highest;
// a NaN never beats a number), then in ascending buff id every modifier of the
// buff as the data stores it, carrying that value.
std::vector<FixedModifier> burst_buff_modifiers(const FittingData& data, std::span<const BuffValue> buffs);

// Post-percent modifiers on the ship's side for one module's strengths, in the
// order of the kind's modified attributes; values past them are ignored, and
// attributes past the values given get none.
std::vector<FixedModifier> environment_modifiers(EwarKind kind, std::span<const double> values);

// Every kind of the table with a count above 0 (at most 20 each, each instance
// its own modifier or event), against the fit's own model built without the
// scene. Keys not in the table, and kinds whose module type the data doesn't
// name exactly, give nothing.
SceneEffects incoming_effects(const FittingData& data, const DogmaModel& model, const OnYou& counts);

// 1 within the optimal, 2^-(beyond / falloff)² past it, 0 past it without a falloff.
double falloff_factor(double optimal, double falloff, double distance);

// The target slowed by the fit's active webs and enlarged by its painters at
// the target's distance, strongest first with the stacking penalty.
TargetProfile ewar_effects_at_range(const FittingData& data, const DogmaModel& model, const TargetProfile& target);

// The expected share of one cycle's damage that lands.
double hit_factor(const WeaponProfile& profile, const TargetProfile& target);

// Damage per second that lands, through the target's resonances and with the
// profiles' reload pauses.
double applied_dps(std::span<const WeaponProfile> profiles, const TargetProfile& target);

}  // namespace vantrel::domain
