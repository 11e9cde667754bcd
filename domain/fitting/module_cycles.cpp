/*
 * Reads timing and charge attributes from a fit's model and turns them into cycle lengths, cycles
 * per load and the share of time spent cycling. Times are divided by 1000 on reading, so
 * reload_factor can combine the reload time from charge_capacity with a cycle length from
 * module_cycle_time.
 */
#include "domain/fitting/module_cycles.hpp"

#include "domain/fitting/dogma_eval.hpp"
#include "domain/fitting/figure_attrs.hpp"

#include <cmath>
#include <limits>

namespace vantrel::domain {

namespace {

constexpr int64_t kDurationAttr = 73;
constexpr int64_t kRateOfFireAttr = 51;
constexpr int64_t kReactivationDelayAttr = 669;
constexpr int64_t kCapacityAttr = 38;
constexpr int64_t kChargesPerCycleAttr = 56;
constexpr int64_t kReloadTimeAttr = 1795;
constexpr int64_t kNeverUsedUpAttr = 786;
// Lifts a quotient such as 1.2 / 0.4 = 2.9999999999999996 to the whole number it means.
constexpr double kQuotientSlack = 0.000001;

}  // namespace

std::optional<double> module_cycle_time(const DogmaModel& model, size_t item) {
    double ms = dogma_attribute_value(model, item, kDurationAttr);
    // Written as !(ms > 0) so that a value that is not a number also falls through to the second
    // attribute.
    if (!(ms > 0)) ms = dogma_attribute_value(model, item, kRateOfFireAttr);
    if (!(ms > 0)) return std::nullopt;
    double delay = dogma_attribute_value(model, item, kReactivationDelayAttr);
    if (delay > 0) ms += delay;
    double s = ms / 1000;
    if (!(s > 0)) return std::nullopt;
    return s;
}

std::optional<ChargeCapacity> charge_capacity(const FittingData& data, const DogmaModel& model, size_t module_item) {
    auto charge = loaded_charge(model, module_item);
    if (!charge) return std::nullopt;
    // The attribute's presence on the type decides, whatever its value.
    if (auto attrs = data.type_attrs.find(model.items[*charge].type_id);
        attrs != data.type_attrs.end() && attrs->second.contains(kNeverUsedUpAttr))
        return std::nullopt;
    double volume = dogma_attribute_value(model, *charge, attrs::kVolume);
    double capacity = dogma_attribute_value(model, module_item, kCapacityAttr);
    double per_cycle = dogma_attribute_value(model, module_item, kChargesPerCycleAttr);
    double reload_s = dogma_attribute_value(model, module_item, kReloadTimeAttr) / 1000;
    if (!(volume > 0) || !(capacity > 0) || !(reload_s > 0)) return std::nullopt;
    double per_load = std::floor(capacity / volume + kQuotientSlack);
    // Only full cycles count: capacity 1.2 and volume 0.4 load 3 charges, which at 2 per cycle
    // last 1 cycle.
    double cycles = std::floor(per_load / (per_cycle > 1 ? per_cycle : 1));
    if (!(cycles >= 1)) return std::nullopt;   // zero, or not a number
    constexpr double kMaxCycles = std::numeric_limits<uint32_t>::max();
    // Capped first, since converting a double beyond the range of uint32_t is undefined.
    return ChargeCapacity{cycles >= kMaxCycles ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(cycles),
                          reload_s};
}

double reload_factor(const std::optional<ChargeCapacity>& capacity, double cycle_s) {
    if (!capacity || !(cycle_s > 0)) return 1;
    // With 10 cycles of 5 s and a 10 s reload, this is 50 / 60, about 0.83.
    double cycling = capacity->cycles * cycle_s;
    return cycling / (capacity->reload_s + cycling);
}

}  // namespace vantrel::domain
