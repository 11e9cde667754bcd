// The hauling rule: whether buying an item at another trade hub, paying a
// courier to bring it here and selling it (to the best bid or as a listing)
// clears the minimum return, and with how many units. The hauling scan calls it.
#pragma once
#include "domain/trade/trade_hubs.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace vantrel::domain::trade {

inline constexpr double kHaulMinReturn = 0.05;

struct HaulRow {
    std::string name;
    int64_t type_id = 0;
    double buy_price = 0;         // ISK per unit at the other hub
    double sell_price = 0;        // the best bid here, or the price to list at
    double courier_per_unit = 0;
    double profit_per_unit = 0;
    double units = 0;             // whole
    double profit = 0;
    double return_fraction = 0;   // profit per unit over buy price plus courier
    double volume = 0;            // m³ of all the units
    bool listed = false;          // list a sell order; false: sell to the best bid
    TradeHub buy_hub;
    int32_t jumps = 0;
    bool operator==(const HaulRow&) const = default;
};

// One item's figures at both hubs.
struct HaulItem {
    double buy_price = 0;       // the other hub's 5th-percentile ask
    double on_sale_there = 0;   // units the other hub has on sale
    double best_bid = 0;        // here
    double lowest_ask = 0;      // here
    double average_price = 0;   // here, 30 days volume-weighted
    double daily_units = 0;     // traded here per day
    double unit_volume = 0;     // m³
};

struct HaulTerms {
    double broker_pct = 0;
    double sales_tax_pct = 0;
    double per_jump = 0;        // ISK a courier asks per jump
    double load_m3 = 0;         // a contract's m³
    double collateral = 0;      // a contract's ISK of goods
    int32_t jumps = 0;
    double share = 0;           // of the daily volume here
    double min_return = kHaulMinReturn;
};

// The row without its hub and jumps, or nothing when the item doesn't pay.
std::optional<HaulRow> score_haul_row(const HaulItem& item, const HaulTerms& terms);

}  // namespace vantrel::domain::trade
