// Which items of the hub's book are worth a closer look: the flips whose margin
// after fees, one price step inside the best bid and ask, reaches a floor, and
// the deals where a sell order is cheaper than the best bid after sales tax.
// The flip scan calls them before it reads any history; pure.
#pragma once
#include "domain/trade/sell_speed.hpp"
#include "domain/trade/trading_fees.hpp"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace vantrel::domain {

using TypeBooks = std::unordered_map<int64_t, trade::TypeBook>;

// The margin in percent of buying one step over `buy` and selling one step
// under `sell`, after the broker fee on both sides and the sales tax on the sale.
double stepped_margin_pct(double buy, double sell, double broker_pct, double sales_tax_pct);

// Books with a bid below a finite ask of at least `min_price`, whose stepped
// margin is at least `min_margin_pct`; in no particular order.
std::vector<trade::TypeBook> flip_candidates(const TypeBooks& books, double broker_pct, double sales_tax_pct,
                                             double min_margin_pct, double min_price);

// Books with a bid whose finite ask of at least `min_price` lies below the bid
// less sales tax; in no particular order.
std::vector<trade::TypeBook> deal_candidates(const TypeBooks& books, const TradingFees& fees, double min_price);

}  // namespace vantrel::domain
