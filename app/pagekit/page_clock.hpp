// The clocks of the page snapshot cache and the background renderer: wall time
// (core's unix_now_f64), a monotonic clock for render times, and the sleep
// between waiting renders, which the program's stop cuts short. Tests put their
// own in place so ages and waits run without waiting.
#pragma once
#include <functional>

namespace vantrel::app {

struct PageClock {
    std::function<double()> unix_now;    // seconds since 1970, with the fraction
    std::function<double()> monotonic;   // seconds from any fixed origin
    std::function<void(double)> sleep;   // seconds
};

// Replaces the clock; an empty member keeps the real one. Gives back the previous clock.
PageClock set_page_clock(PageClock clock);

double page_now();
double page_monotonic();
void page_sleep(double seconds);
// page_now() in whole milliseconds, 0 before 1970, saturating above the 64-bit range.
unsigned long long page_now_ms();

}  // namespace vantrel::app
