// The hauling scan: the trade hub's busiest items (from the history the flip
// scan caches) priced at the four other hubs through Fuzzwork, kept when buying
// there, paying a courier and selling here clears 5 %. One scan thread at a
// time, with its progress and last result in the process-wide hauling state.
// The haul-scan job, Rescan, the fee and hub forms and a new pilot start it;
// the Hauling tab and the home page read the state.
#pragma once
#include "domain/trade/haul_row.hpp"
#include "domain/trade/trade_hubs.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kScanningOtherHubsText = "Scanning the other hubs…";
inline constexpr std::string_view kHaulStoppedText = "The hauling scan stopped unexpectedly.";
inline constexpr std::string_view kHubFuzzworkFailedText = "Fuzzwork didn't answer. Try again in a minute.";
inline constexpr std::string_view kReadingItemSizesText = "Reading item sizes…";

inline constexpr double kHaulWaitSeconds = 30;
inline constexpr double kHaulWaitLimitSeconds = 1200;
inline constexpr double kHaulLeastDailyUnits = 5;
inline constexpr size_t kHaulMostItems = 1000;

// "No {hub} market history cached yet. Run the Flip finder scan first."
std::string no_hub_history_text(std::string_view hub_name);
// "Waiting for the Flip finder scan to cache {hub} market history…"
std::string waiting_for_history_text(std::string_view hub_name);

struct HaulScan {
    std::vector<domain::trade::HaulRow> rows;   // most profit first
    std::vector<std::string> skipped;           // "Rens (no high-sec route)"
    domain::TradeHub hub;                       // the rows sell into it
    double scanned_at = 0;                      // seconds since 1970
    size_t checked = 0;                         // items priced
};

// What a reader copies out under the hauling lock.
struct HaulView {
    std::string status;
    std::string error;
    std::shared_ptr<const HaulScan> last;   // null before the first success
    bool running = false;
};
HaulView haul_view();

void set_haul_status_text(std::string_view text);

// The scan itself, on the scan thread: waits (30 s at a time, 20 minutes at
// most) for the flip scan to cache history, starting it once.
std::expected<HaulScan, std::string> haul_flip_candidates();

// Starts one scan on a thread of its own unless one runs; never waits. Each
// start scans afresh; a thread that can't start leaves kHaulStoppedText.
void ensure_haul_scan();

// Registers the starter with the haul-scan job, the fee and hub forms and Rescan
// (through the flip routes) and the new-pilot watch.
void install_hauling();

// The scan's waits: a monotonic clock in seconds and a sleep that answers false
// when the program's stop cut it short. Empty members keep the real ones.
struct HaulClock {
    std::function<double()> monotonic;
    std::function<bool(double)> sleep;
};
HaulClock set_haul_clock(HaulClock clock);

// Tests: what the scan thread runs in place of haul_flip_candidates (empty: the scan).
using HaulScanWork = std::function<std::expected<HaulScan, std::string>()>;
void set_haul_scan_work_for_tests(HaulScanWork work);
// Tests: the state as at start-up.
void reset_haul_state_for_tests();

}  // namespace vantrel::app
