// The loyalty-point scan's process-wide state: the last snapshot, the running
// scan's progress and the last failure, and the starter that runs one scan at a
// time on an owned thread. The LP page, the home page's LP line, the Rescan
// form, the lp-scan job and the scans that follow fees, hubs and new pilots use it.
#pragma once
#include "domain/lp/lp_offers.hpp"
#include "domain/trade/trade_hubs.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kLpStartProgressText = "Reading your LP balances\u2026";
inline constexpr std::string_view kLpScanStoppedText = "The LP scan stopped unexpectedly.";

struct LpCorporation {
    std::string name;
    std::string faction;
    std::string warning;
    std::optional<std::string> nearest_store;
    std::optional<uint32_t> origin_jumps;
    int64_t station_id = 0;
    std::optional<uint32_t> hub_jumps;
    int64_t offers = 0;
};

struct LpSnapshot {
    std::vector<domain::lp::LpBalance> balances;
    std::vector<domain::lp::LpOfferLine> offers;
    std::string trader;
    std::string origin = "home";
    std::vector<std::string> warnings;
    std::map<int64_t, LpCorporation> corporations;
    domain::TradeHub hub;
    double scanned_at = 0;
    double duration = 0;
    double share = 0.1;
    double fee = 0;
};

struct LpState {
    std::string progress;
    std::string error;
    std::optional<LpSnapshot> snapshot;
    bool running = false;
};

// The state and its lock. Hold the lock for every read and write.
std::mutex& lp_state_lock();
LpState& lp_state();

// Starts one scan unless one runs. A thread that can't start leaves the state
// idle with "The LP scan stopped unexpectedly." and the old snapshot.
void ensure_lp_worker();
void lp_progress_set(std::string_view text);
// The scan thread's body: runs the scan and stores its outcome; never throws.
void run_lp_refresh();

// Registers ensure_lp_worker with the lp-scan job, the fee and hub forms, the
// star map's first install and the new-pilot watch.
void install_lp_worker();

// Tests: the scan run instead of the real one (empty restores it), and the
// state as at start-up.
using LpScanWork = std::function<std::expected<LpSnapshot, std::string>()>;
void set_lp_scan_work_for_tests(LpScanWork work);
void reset_lp_state_for_tests();

}  // namespace vantrel::app
