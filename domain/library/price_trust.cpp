/*
 * Weighs the items at bid and at average prices, and gives a value per volume only when the two
 * sums are close.
 */
#include "domain/library/price_trust.hpp"

#include "domain/library/entry_forms.hpp"

#include <cmath>

namespace vantrel::domain::library {

namespace {

constexpr double kLowestRatio = 0.6;
constexpr double kHighestRatio = 1.4;

// A missing price counts as 0. A missing bid is refused by every_item_bid; a missing average only
// shrinks the average value and so raises the ratio.
double price_of(const std::unordered_map<int64_t, double>& prices, int64_t type_id) {
    auto p = prices.find(type_id);
    return p == prices.end() ? 0 : p->second;
}

bool every_item_bid(const LibraryFacts& facts, std::span<const TypeQuantity> items) {
    for (const TypeQuantity& item : items) {
        auto bid = facts.bids.find(item.type_id);
        if (bid == facts.bids.end() || !(bid->second > 0)) return false;
    }
    return true;
}

}  // namespace

boost::json::value trusted_isk_per_m3(CheckContext& ctx, std::span<const TypeQuantity> items, double volume,
                                      std::string_view name) {
    const LibraryFacts& facts = ctx.facts;
    double bid_value = 0, average_value = 0;
    for (const TypeQuantity& item : items) {
        bid_value += static_cast<double>(item.quantity) * price_of(facts.bids, item.type_id);
        average_value += static_cast<double>(item.quantity) * price_of(facts.averages, item.type_id);
    }
    // average_value > 0 comes before the divisions and also turns away an empty item list, which
    // every_item_bid accepts. A bid value of 90 against 100 passes at 0.9; 50 fails at 0.5.
    const bool trusted = !facts.bids.empty() && every_item_bid(facts, items) && average_value > 0 &&
                         bid_value / average_value >= kLowestRatio && bid_value / average_value <= kHighestRatio;
    if (!trusted) {
        leave_out(ctx, kPriceNotTrusted, name);
        return "";
    }
    const double v = bid_value / volume;
    if (v < 10) return std::round(v * 10) / 10;
    return saturating_int(std::round(v));
}

}  // namespace vantrel::domain::library
