// How the scan watch measures time between its steps: whole seconds of the
// monotonic clock, so "at least 10 seconds" holds from the tenth second on
// whatever the fraction. Header-only.
#pragma once
#include <cmath>

namespace vantrel::app {

// Whole seconds from `then` to `now`; 0 when the clock went back.
inline double whole_seconds(double now, double then) { return now > then ? std::floor(now - then) : 0; }

}  // namespace vantrel::app
