// The invention costing's process-wide state (the last report, the last
// failure, whether a costing runs) behind one lock, and the one worker that
// costs and publishes. The industry scan starts the worker after each good
// scan; the invention tab reads the state.
#pragma once
#include "base/result.hpp"
#include "domain/invention/invention_costing.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kInventionStoppedText = "The invention scan stopped unexpectedly.";

struct InventionStateFields {
    std::string error;                              // empty when there is none
    std::optional<domain::InventionReport> report;  // the last good costing
    bool running = false;
};

// Runs `read` under the invention lock; the workers wait until it returns.
void with_invention_state(const std::function<void(const InventionStateFields&)>& read);

// Starts a costing on an owned thread unless one runs (then nothing changes).
// Called with the industry lock held: it takes the invention lock inside that
// one, never the other way round. A thread that can't start leaves no costing
// running and kInventionStoppedText as the error.
void ensure_invention_worker();

// Hands ensure_invention_worker to the industry scan as its after-scan step.
void install_invention_worker();

// Tests: the state as at start-up, the costing the worker runs (empty: the
// real one) and the thread starter (empty: the owned-thread one).
void reset_invention_state_for_tests();
void set_invention_work_for_tests(std::function<Result<domain::InventionReport>()> work);
void set_invention_thread_starter_for_tests(std::function<bool(std::function<void()>)> start);

}  // namespace vantrel::app
