/*
 * Ranks single-module swaps by score per ISK, the sort calling the value function for both sides
 * of each comparison.
 */
#include "domain/fitting/swap_tips.hpp"

#include <algorithm>
#include <compare>

namespace vantrel::domain {

namespace {

constexpr double kLowestTipPrice = 100'000;
constexpr double kUnpricedTipPrice = 1'000'000'000'000;

}  // namespace

double swap_tip_value(const SingleSwap& swap) {
    return swap.score / (swap.has_price ? std::max(swap.price, kLowestTipPrice) : kUnpricedTipPrice);
}

void sort_by_tip_value(std::vector<SingleSwap>& swaps) {
    std::ranges::stable_sort(swaps, [](const SingleSwap& a, const SingleSwap& b) {
        // strong_order ranks NaN values too, so the comparison stays a valid strict weak ordering.
        return std::strong_order(swap_tip_value(a), swap_tip_value(b)) == std::strong_ordering::greater;
    });
}

}  // namespace vantrel::domain
