// The player's flip filters and what they do to the flip scan's candidates:
// their limits, the sizing of one candidate into a buy order, and the passing
// rules with the ranking by ISK a day. The Flips tab and the ticket's buy queue
// call them; pure.
#pragma once
#include "domain/trade/flip_rows.hpp"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::domain {

struct FlipFilters {
    std::string cat;
    double min_margin = 5;
    double max_margin = 40;      // 0: no cap
    double min_vol = 25;
    double max_price = 0;        // millions of ISK; 0: no limit
    double share = 10;
    double min_day = 0.5;        // millions of ISK
    bool hide_bait = true;
    bool hide_junk = true;
    bool hide_falling = true;
    bool hide_mine = true;
    double stock_days = 3;
    double wallet_cap = 10;      // percent of the wallet; 0: no cap
    bool operator==(const FlipFilters&) const = default;
};

// A candidate sized into a buy order.
struct FlipRow {
    FlipCandidate candidate;
    double your_per_day = 0;
    double isk_per_day = 0;
    int64_t units = 0;
    double capital = 0;
    double profit_total = 0;
};

// Every number held within its limits, a value that is not finite becoming the
// lower limit; `cat` cut to 100 characters.
FlipFilters sanitize_flip_filters(FlipFilters filters);

FlipRow size_flip_order(const FlipCandidate& candidate, const FlipFilters& filters, bool wallet_known,
                        double wallet);

// The candidates that pass, sized, by ISK a day highest first (ties keep their order).
std::vector<FlipRow> filter_flip_rows(const std::vector<FlipCandidate>& candidates, const FlipFilters& filters,
                                      bool wallet_known, double wallet, const std::set<int64_t>& bought,
                                      std::string_view search);

}  // namespace vantrel::domain
