// The flip finder's process-wide state: the scan's progress line, the last
// failure, the last good result and whether a scan runs, behind one lock. The
// result is shared and never changed, so readers copy only a pointer. The market
// worker writes it; the flip scan and the history readers set the progress line;
// the flips screen, the market summary and the ticket queues read it.
#pragma once
#include "domain/trade/flip_rows.hpp"
#include "domain/trade/trade_hubs.hpp"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantrel::app {

// Type id to (best buy price, best sell price) at the hub station.
using HubBestPrices = std::unordered_map<int64_t, std::pair<double, double>>;

struct MarketScan {
    std::string trader_name;                        // whose skills gave the fees; empty when none
    std::vector<domain::FlipCandidate> candidates;  // highest profit per day first
    std::vector<domain::Deal> deals;                // highest units × profit per unit first
    std::vector<std::string> notes;                 // the fee report's, empty ones left out
    HubBestPrices hub_prices;
    domain::TradeHub hub;
    std::set<int64_t> my_buy_types;                 // types the pilots have a buy order on at the hub
    double scanned_at = 0;                          // seconds since 1970
    double elapsed_secs = 0;
    uint64_t region_orders = 0;
    uint64_t hub_types = 0;
    uint64_t candidate_count = 0;                   // flip candidates whose history was read
};

inline constexpr std::string_view kWorkingOutFeesText = "Working out your fees…";
inline constexpr std::string_view kScanStoppedText = "The scan stopped unexpectedly.";
// "Finished in {seconds to the nearest whole one}s."
std::string scan_finished_text(double elapsed_secs);

// What a reader copies out under the lock.
struct MarketView {
    std::string status;
    std::string error;
    std::shared_ptr<const MarketScan> last_scan;    // null until a scan succeeded
    bool running = false;
};
MarketView market_view();

// Replaces the progress line.
void set_market_status(std::string_view text);

// ---- the worker's steps ----

// Sets `running` with the starting status and an empty error, unless a scan runs
// already: then false and nothing changes.
bool claim_market_scan();
// The scan's outcomes; each clears `running`. Only success replaces the result.
void finish_market_scan(std::shared_ptr<const MarketScan> scan);
void fail_market_scan(std::string error);
// Drops the fee notes of the last result: they told who the trader was, and the
// pilots' roles have changed since. The next scan brings the new ones.
void forget_market_scan_notes();

// Tests: the state as at start-up.
void reset_market_state_for_tests();

}  // namespace vantrel::app
