// The clock and the sleeps of the ESI engine. Every wait of the client (retries,
// limit pauses) and every "now" it compares expiries with go through here, so
// tests can swap in a fake clock and run retry schedules instantly.
#pragma once
#include <functional>

namespace vantrel::core {

struct EsiClock {
    std::function<double()> now;            // Unix seconds with the fraction; 0 before 1970
    std::function<void(double)> sleep;      // blocks the calling thread for that many seconds
};

double esi_now();
void esi_sleep(double seconds);

// Replaces the clock; an empty member keeps the real one for that member.
// Returns the clock in use before. Safe to call while other threads read it.
EsiClock set_esi_clock(EsiClock clock);

}  // namespace vantrel::core
