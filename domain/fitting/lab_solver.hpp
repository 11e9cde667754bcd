// What it takes to fly a fit that is over its CPU or power grid: the cheapest
// set of fitting implants that makes it fit, else one fitting module in place
// of a low-slot module (with implants on top where still needed). The item lab
// asks this of each faction's maxed fit; every trial works on a copy.
#pragma once
#include "domain/fitting/lab_records.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace vantrel::domain {

// A candidate implant or fitting module; one without a price is never used.
struct PricedType {
    std::optional<double> price;   // ISK
    int64_t type_id = 0;
    bool operator==(const PricedType&) const = default;
};

// At most one implant per implant slot.
struct ImplantCombo {
    std::vector<int64_t> implants;   // in slot order
    double price = 0;
    bool operator==(const ImplantCombo&) const = default;
};

struct ImplantFit {
    std::vector<int64_t> implants;
    double price = 0;
    EngineFit fit;   // with the implants in place of those in their slots
    bool operator==(const ImplantFit&) const = default;
};

// A type's implant slot (attribute 331, toward zero, not a number 0).
int64_t implant_slot(const FittingData& data, int64_t type_id);

// Every combination of at most one priced candidate per slot above 0, the
// cheapest first; equal prices in the order they were built (slots ascending).
std::vector<ImplantCombo> implant_combos(const FittingData& data, std::span<const PricedType> candidates);

// Removes, keeping the order, every implant whose slot is one of `slots`.
void drop_implants_in_slots(const FittingData& data, std::vector<int64_t>& implants, std::span<const int64_t> slots);

// The first combo, in the given order, with which the fit is within all three
// resources. Implants never change calibration, so a fit over it gets none.
std::optional<ImplantFit> fit_with_implants(const std::shared_ptr<const FittingData>& data, const EngineFit& fit,
                                            std::span<const ImplantCombo> combos);

// Nothing when the fit is within its resources already or nothing found makes
// it fit. Scores are against `plain` for the activity.
std::optional<LabExtra> find_what_it_takes(const std::shared_ptr<const FittingData>& data, const EngineFit& fit,
                                           std::span<const PricedType> implants,
                                           std::span<const PricedType> fitting_modules, uint8_t activity,
                                           const FitStats& plain);

}  // namespace vantrel::domain
