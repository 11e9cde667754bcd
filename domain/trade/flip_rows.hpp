// The rows of the flip finder: one item of the hub's book with its market
// history turned into at most one flip (buy one step over the realistic bid,
// sell one step under the realistic ask) and any number of deals (sell orders
// worth buying now). The flip scan calls them; pure.
#pragma once
#include "domain/trade/sell_speed.hpp"
#include "domain/trade/trading_fees.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::domain {

struct FlipCandidate {
    std::string name;                  // the type id in decimal when no name is known
    std::optional<std::string> category;
    int64_t type_id = 0;
    double buy_at = 0;                 // whole cents
    double sell_at = 0;                // whole cents
    double profit_per_unit = 0;        // after fees
    double margin_pct = 0;
    double book_margin_pct = 0;        // the same margin on the raw book's prices
    double volume_per_day = 0;
    double units_per_day = 0;
    double profit_per_day = 0;
    double trend_pct = 0;
    double buy_fraction = 0;
    uint32_t buy_orders = 0;
    uint32_t sell_orders = 0;
    bool bait = false;                 // the book looks much better than what the item trades at
    bool operator==(const FlipCandidate&) const = default;
};

inline constexpr std::string_view kInstantDeal = "instant";
inline constexpr std::string_view kUnderpricedDeal = "underpriced";

struct Deal {
    std::string name;
    std::string kind;                  // kInstantDeal or kUnderpricedDeal
    int64_t type_id = 0;
    double price = 0;                  // of the sell order to buy from
    int64_t units = 0;
    double resell_price = 0;           // the best bid (instant) or the relist price (underpriced)
    double profit_per_unit = 0;        // after fees
    double volume_per_day = 0;
    double reference_price = 0;        // the 30-day average (instant) or the fair price (underpriced)
    bool operator==(const Deal&) const = default;
};

// Fewer days of history than these in the 30-day window make no row.
inline constexpr int32_t kFlipLeastDays = 10;
inline constexpr int32_t kDealLeastDays = 15;

// The raw book looks much better than what the item trades at.
bool looks_like_bait(double book_margin_pct, double margin_pct);

// The flip of one book: buy one step over the bid (or over the item's usual low
// when the bid sits under 90 % of it), sell one step under the lesser of the ask
// and the item's usual high. Nothing without enough history, when the two
// references meet or cross, or when it makes no profit after fees. `share` caps
// the units a day at that part of the daily volume.
std::optional<FlipCandidate> flip_candidate_row(const trade::TypeBook& book, const trade::HistoryStats& stats,
                                                const TradingFees& fees, double share, std::string name,
                                                std::optional<std::string> category);

// The sell orders worth buying now, for at most `factor_days` days of volume:
// first those that pay when sold straight into the best bid ("instant"), then
// those more than `discount_pct` under the fair price that pay when relisted
// ("underpriced") unless such cheap orders hold more than a day's volume.
std::vector<Deal> deal_rows(const trade::TypeBook& book, const trade::HistoryStats& stats, const TradingFees& fees,
                            const std::string& name, double discount_pct, double factor_days);

}  // namespace vantrel::domain
