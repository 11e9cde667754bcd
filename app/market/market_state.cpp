/*
 * Keeps one scan state for the whole process and lets callers touch it only through short
 * functions that hold its mutex. A run starts with a claim and ends with either a finish or a
 * failure, which frees the claim for the next run. Results are swapped in as whole immutable
 * objects, so a reader's pointer stays valid after a newer scan replaces it.
 */
#include "app/market/market_state.hpp"

#include <fmt/format.h>

#include <cmath>
#include <mutex>

namespace vantrel::app {

namespace {

struct MarketState {
    std::mutex mu;
    std::string status;
    std::string error;
    std::shared_ptr<const MarketScan> last_scan;
    bool running = false;
};

MarketState& state() {
    static MarketState* s = new MarketState;   // the worker may still write while statics go
    return *s;
}

}  // namespace

std::string scan_finished_text(double elapsed_secs) {
    return fmt::format("Finished in {}s.", std::llround(elapsed_secs));
}

MarketView market_view() {
    auto& s = state();
    std::scoped_lock lock(s.mu);
    return {s.status, s.error, s.last_scan, s.running};
}

void set_market_status(std::string_view text) {
    std::string copy(text);
    auto& s = state();
    std::scoped_lock lock(s.mu);
    s.status.swap(copy);
}

// The test and the set share one lock, so two callers can't both win. The last result stays
// readable while the new scan runs.
bool claim_market_scan() {
    auto& s = state();
    std::scoped_lock lock(s.mu);
    if (s.running) return false;
    s.running = true;
    s.status = kWorkingOutFeesText;
    s.error.clear();
    return true;
}

// The scan must not be null: its time is read before the lock is taken.
void finish_market_scan(std::shared_ptr<const MarketScan> scan) {
    std::string status = scan_finished_text(scan->elapsed_secs);
    auto& s = state();
    std::scoped_lock lock(s.mu);
    s.running = false;
    s.status = std::move(status);
    s.last_scan.swap(scan);   // the previous result is freed outside the lock
    s.error.clear();
}

// The last good result is kept, so a view can carry an error and an older scan together.
void fail_market_scan(std::string error) {
    auto& s = state();
    std::scoped_lock lock(s.mu);
    s.running = false;
    s.status.clear();
    s.error = std::move(error);
}

void forget_market_scan_notes() {
    auto& s = state();
    std::shared_ptr<const MarketScan> old;
    {
        std::scoped_lock lock(s.mu);
        if (!s.last_scan || s.last_scan->notes.empty()) return;
        old = s.last_scan;
    }
    // The copy is made outside the lock; a scan that finished meanwhile wins.
    auto kept = std::make_shared<MarketScan>(*old);
    kept->notes.clear();
    std::shared_ptr<const MarketScan> replaced = std::move(kept);
    std::scoped_lock lock(s.mu);
    // Holding old keeps that object alive, so an equal pointer proves that no other scan was
    // stored in between.
    if (s.last_scan == old) s.last_scan.swap(replaced);
}

void reset_market_state_for_tests() {
    auto& s = state();
    std::scoped_lock lock(s.mu);
    s.status.clear();
    s.error.clear();
    s.last_scan.reset();
    s.running = false;
}

}  // namespace vantrel::app
