// Which single-module swaps the fit editor offers first as quick tips: the
// value of a swap for the money, and the order by it. The upgrades tab sorts
// the single swaps with sort_by_tip_value before it shows the first five.
#pragma once
#include "domain/fitting/upgrades.hpp"

#include <vector>

namespace vantrel::domain {

// A priced swap is worth its score per ISK, counting every price below
// 100,000 ISK as 100,000 so that cheap modules don't swamp the list; an
// unpriced one as if it cost 1,000,000,000,000, so it comes after priced ones
// of any sensible score.
double swap_tip_value(const SingleSwap& swap);

// Highest value first over the total order of doubles; equal values keep
// their order.
void sort_by_tip_value(std::vector<SingleSwap>& swaps);

}  // namespace vantrel::domain
