// Pairs every sale of the wallet transactions with the purchases that supplied
// it, first in, first out, preferring the seller's own purchases; and the
// per-type trading totals over a window. The finance summary, the trade ledger
// reader and the staple suggestions call it.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel::domain {

// One wallet transaction; `date` as ESI gives it (YYYY-MM-DDTHH:MM:SSZ).
struct Trade {
    std::string date;
    int64_t character_id = 0;
    int64_t type_id = 0;
    int64_t quantity = 0;
    double unit_price = 0;
    bool is_buy = false;
};

struct MatchedSale {
    std::string date;
    int64_t character_id = 0;
    int64_t type_id = 0;
    int64_t quantity = 0;
    double unit_price = 0;
    double gain = 0;         // quantity × unit_price − cost
    double cost = 0;         // what the matched purchase units cost
    int64_t unmatched = 0;   // units no purchase was left for
    bool operator==(const MatchedSale&) const = default;
};

struct TradeTypeSummary {
    bool has_cost = false;    // units were bought inside the window
    double average_cost = 0;  // ISK per unit bought; read only when has_cost
    int64_t bought_units = 0;
    int64_t sold_units = 0;
    double profit = 0;
    int64_t sales = 0;
    bool operator==(const TradeTypeSummary&) const = default;
};

// One MatchedSale per sale, in input order. Trades come ordered by date.
std::vector<MatchedSale> fifo_match_sales(std::span<const Trade> trades);

// True when the day (the date's first 10 characters) is not before `since`,
// comparing over the shorter of the two; an empty `since` holds every day.
bool day_in_window(std::string_view date, std::string_view since);

// Per type, what was bought and sold from `since` on. Purchases before the window
// still supply the cost of sales inside it.
std::unordered_map<int64_t, TradeTypeSummary> match_trade_batches(std::span<const Trade> trades,
                                                                  std::string_view since);

}  // namespace vantrel::domain
