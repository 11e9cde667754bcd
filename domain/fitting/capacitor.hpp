// Whether a fit's capacitor holds with every active module cycling: the
// capacitor events of an evaluated fit (costs, boosters, energy siphons) plus
// those a combat scene brings, run on a time line against the recharge curve.
// cap_stability_compute gives the editor's "Capacitor" figures and the fit
// summary's two capacitor values; simulate_capacitor is the time line itself.
#pragma once
#include "domain/fitting/dogma.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace vantrel::domain {

// One source of capacitor use or gain.
struct CapEvent {
    bool has_charges = false;   // uses up charges and must reload
    uint32_t cycles = 0;        // activations per load, with has_charges
    double reload_s = 0;        // with has_charges
    double need = 0;            // GJ per activation: positive costs, negative gives
    double cycle_s = 0;         // between activations
    bool on_demand = false;     // held back until needed (capacitor boosters)
    bool forced = false;        // applies whatever the level (incoming neutralisers); never runs the fit dry itself
    bool operator==(const CapEvent&) const = default;
};

// Exactly one of stable_pct and lasts_s is present.
struct CapSummary {
    std::optional<double> stable_pct;   // the lowest level, percent of capacity
    std::optional<double> lasts_s;      // from full until an activation can't be paid
    double capacity = 0;                // GJ
    double recharge_s = 0;
    double use_rate = 0;                // GJ/s drained on average, reload pauses included
    double peak_recharge = 0;           // GJ/s at the best point of the recharge curve
    bool operator==(const CapSummary&) const = default;
};

struct CapRun {
    bool runs_dry = false;
    double value = 0;   // seconds until dry, else the stable percentage
    bool operator==(const CapRun&) const = default;
};

// The fit's events (every active module with a cycle, in model order), then
// `extra` (a scene's), simulated on the ship's capacity and recharge time.
CapSummary cap_stability_compute(const FittingData& data, const DogmaModel& model, std::span<const CapEvent> extra);

// From a full capacitor. A capacity that is not a positive finite number, or a
// recharge time that is not finite, runs dry at 0 s; a recharge time of 0 or
// less means no recharge at all. Ends stable once a 600 s window's low point is
// no lower than the previous window's (within 0.0001 of the capacity), or
// after 1,000,000 activations or six hours.
CapRun simulate_capacitor(double capacity, double recharge_ms, std::span<const CapEvent> events);

}  // namespace vantrel::domain
