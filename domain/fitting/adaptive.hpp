// Adaptive resistance modules: each cycle they move resistance from the damage
// types that hurt the ship least to those that hurt it most. The model builder
// settles them for the fit's incoming damage and fixes the settled resistances
// as forced values, so every figure reads what the module ends up with.
#pragma once
#include "domain/fitting/dogma.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace vantrel::domain {

struct AdaptiveEntry {
    size_t item = 0;
    // The module's four resonances, paired in order with the DamageType weights;
    // the ship carries the same four.
    std::array<int64_t, 4> attributes{};
    bool operator==(const AdaptiveEntry&) const = default;
};

// Every running or overheated item, in item order, once per adaptive effect its
// type has (the armor effect first, then the shield one).
std::vector<AdaptiveEntry> adaptive_hardener_entries(const DogmaModel& model);

// Forces the four values on the item and drops the memo of those attributes on
// the item and on the ship; values memoised from the old ones stay. Never
// called while a read is in progress.
void set_forced_attributes(DogmaModel& model, size_t item, const std::array<int64_t, 4>& attributes,
                           const std::array<double, 4>& values);

// Runs each entry's cycles until its resonances repeat within 1e-6 (or 201
// states), forces their mean over the repeating stretch, and goes on to the
// next entry, which sees the values settled before it. Never fails.
void settle_adaptive_hardeners(DogmaModel& model, const std::array<double, 4>& incoming);

}  // namespace vantrel::domain
