// The home page's Trading lines from the two market scans' last results: the
// best flips of the flip scan and the best haul of the hauling scan, each with
// its scan's time. The home page calls both; the shell's scan-age line reads
// the flip scan's time through install_market_summary.
#pragma once
#include "app/market/market_state.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kTradingGroup = "Trading";

struct SummaryLine {
    double value = 0;     // ISK
    std::string title;
    std::string detail;
    std::string place;    // the hub the line is about
    std::string link;
    std::string group;
    bool flag = false;    // a flip line; false on the haul line
    bool operator==(const SummaryLine&) const = default;
};

struct MarketSummary {
    std::optional<double> scanned_at;   // none without a flip scan
    std::vector<SummaryLine> lines;
};

struct HaulSummary {
    std::optional<double> scanned_at;   // none without a hauling result
    std::optional<SummaryLine> line;
};

// The n best flips by profit per day that aren't likely bait and make a profit.
MarketSummary market_summary(size_t n);

// One flip line per candidate, in their order, naming the scan's hub.
std::vector<SummaryLine> market_summary_lines(const std::vector<domain::FlipCandidate>& chosen,
                                              std::string_view hub_name);

// The most profitable haul (the later of equal ones).
HaulSummary trading_state_summary();

// Lets the shell's scan-age line show when the flip scan last finished.
void install_market_summary();

}  // namespace vantrel::app
