#include "app/localwatch/local_simulation.hpp"

#include "app/localwatch/watch_state.hpp"

#include <fmt/format.h>

#include <atomic>

namespace vantrel::app {

namespace {

std::atomic<bool> simulate_requested{false};

}  // namespace

ActionOutcome simulate_neutral() {
    const auto status = in_front_status();
    if (!status) return ActionOutcome::failure(std::string(kNoClientInFrontText));
    if (!status->reason.empty())
        return ActionOutcome::failure(fmt::format(
            "Local watch isn't watching right now ({}). Switch to a pilot in null-sec with Local open.", status->reason));
    simulate_requested.exchange(true);
    return ActionOutcome::success(fmt::format("Simulating a neutral in {} on {}'s Local. Press Got it to stop it.",
                                              status->system_name, status->pilot_name));
}

bool take_simulated_neutral() { return simulate_requested.exchange(false); }

void reset_simulated_neutral_for_tests() { simulate_requested = false; }

}  // namespace vantrel::app
