// The "Ice watch" panel of the Mining screen: the next belt back with its live
// countdown, the start form, the running timers, the watch's settings and the
// systems where the pilots mined ice lately. The Mining screen places it.
#pragma once
#include <optional>
#include <string>

namespace vantrel::app {

// Reads only (no lock, nothing saved). Never fails: a part that can't be read is empty.
std::string render_ice_watch_page();

// "0.3" for 0.25, "0.5" for 0.45, "-0.1" for -0.05: halves away from zero on the
// value × 10, with no floor for a barely positive status (the Market page's
// security_text lifts those to 0.1).
std::string ice_security_text(double security);
// Hours to two decimals, halves away from zero, no trailing zeros: "5", "1.5", "0.25".
std::string respawn_hours_text(int64_t minutes);

}  // namespace vantrel::app
