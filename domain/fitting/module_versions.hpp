// The other versions of a module (its Tech II, faction, storyline, deadspace
// and officer variants, all varying one parent type), the Tech II one among
// them, and a type's price from a price table: what the fit editor hands the
// upgrade searches, the overload help and the item lab.
#pragma once
#include "domain/fitting/fitting_data.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel::domain {

inline constexpr int64_t kTechTwoMetaGroup = 2;

// The type's parent, or the type itself when it varies none.
int64_t variation_parent(const FittingData& data, int64_t type_id);

// The parent followed by its variations in stored order, the type asked about
// left out; empty when the parent has no variations.
std::vector<int64_t> other_versions(const FittingData& data, int64_t type_id);

// The type itself when it is Tech II, else the first of its other versions
// that is; nothing when none is.
std::optional<int64_t> tech_two_version(const FittingData& data, int64_t type_id);

// The price a table of per-type price records holds for the type, without the
// record's other members (the hub price table's "ESI average" flag).
template <class PriceTable>
std::optional<double> price_of(const PriceTable& prices, int64_t type_id) {
    auto it = prices.find(type_id);
    if (it == prices.end()) return std::nullopt;
    return it->second.price;
}

}  // namespace vantrel::domain
