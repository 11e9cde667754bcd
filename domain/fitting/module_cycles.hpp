// Which modules and drones count as online and active, how long a module's
// cycle is, how many cycles a loaded charge lasts with the reload after it, and
// what share of time a module spends cycling: the small rules the fit figures,
// the capacitor simulation, the weapon profiles and the command bursts all read
// a fit's model by. Nothing here changes the model.
#pragma once
#include "domain/fitting/dogma.hpp"

#include <cstdint>
#include <optional>

namespace vantrel::domain {

// For a module whose loaded charge is used up.
struct ChargeCapacity {
    uint32_t cycles = 1;   // activations per load, at least 1
    double reload_s = 0;
    bool operator==(const ChargeCapacity&) const = default;
};

// A module is online from state 1 and active (cycling) from state 2; a drone
// is active while in space (state 2).
inline bool is_online_module(const DogmaModel& model, size_t item) {
    return model.items[item].kind == ItemKind::Module && model.items[item].state >= 1;
}
inline bool is_active_module(const DogmaModel& model, size_t item) {
    return model.items[item].kind == ItemKind::Module && model.items[item].state >= 2;
}
inline bool is_active_drone(const DogmaModel& model, size_t item) {
    return model.items[item].kind == ItemKind::Drone && model.items[item].state >= 2;
}

// In seconds: the duration (73, else the rate of fire 51) plus a reactivation
// delay (669) above 0; nothing when the module has no cycle.
std::optional<double> module_cycle_time(const DogmaModel& model, size_t item);

// Nothing without a loaded charge, for a charge whose type carries attribute
// 786 (never used up), or when volume, capacity or reload time is not above 0.
std::optional<ChargeCapacity> charge_capacity(const FittingData& data, const DogmaModel& model, size_t module_item);

// The share of time spent cycling rather than reloading; 1 without a capacity
// or a cycle above 0.
double reload_factor(const std::optional<ChargeCapacity>& capacity, double cycle_s);

}  // namespace vantrel::domain
