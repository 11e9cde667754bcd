// "Simulate a neutral": the settings section's button asks for one test alarm
// on the Local the watch is reading for the pilot in front. The request is one
// process-wide flag; the pilot read takes it (once) on its next trusted reading
// of the pilot in front and raises the alarm with one pretend neutral added.
// The route /localwatch/simulate calls simulate_neutral.
#pragma once
#include "app/pagekit/handler_frame.hpp"

#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kNoClientInFrontText = "No EVE client in front. Switch to a pilot in null-sec.";

// Refused without a pilot in front ("No EVE client in front. …") or while it
// isn't watched ("Local watch isn't watching right now ({reason}). …");
// otherwise the flag is set and the answer is "Simulating a neutral in
// {system} on {pilot}'s Local. Press Got it to stop it.".
ActionOutcome simulate_neutral();

// True once per request: the pilot read's side of the flag.
bool take_simulated_neutral();

// Tests: no request waiting.
void reset_simulated_neutral_for_tests();

}  // namespace vantrel::app
