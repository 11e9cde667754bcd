// The market worker: the one background thread at a time that runs the flip
// scan and stores its outcome in the market state, and what starts it (the
// `flip-scan` job, an added pilot, a new trade hub, a new trader, saved fees,
// Rescan). The flip routes, the fee form and the job table call these.
#pragma once
#include "app/market/market_state.hpp"

#include <expected>
#include <functional>
#include <string>

namespace vantrel::app {

// Starts a scan on a thread of its own unless one runs; never waits for it. A
// thread that cannot start leaves the state idle with kScanStoppedText as the error.
void ensure_market_worker();

// The `flip-scan` job: ensure_market_worker when at least one pilot is stored.
void run_flip_scan_job();

// Registers the worker with the job table, the new-pilot watch, the trade hub
// choice and the pilot actions that change the trader.
void install_market_worker();

// Tests: what the worker runs in place of the flip scan (empty: the flip scan).
using FlipScanWork = std::function<std::expected<MarketScan, std::string>()>;
void set_flip_scan_work_for_tests(FlipScanWork work);

}  // namespace vantrel::app
