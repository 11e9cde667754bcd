// The gank watch's clock: the wall time its stamps, windows and back-off waits
// are taken from, and the sleeps between its requests (the zKillboard retry
// pause, the feed's and the sweep's pauses). Tests put a fake in its place so
// waits run at once and times are fixed.
#pragma once
#include <functional>

namespace vantrel::app {

struct GankClock {
    std::function<double()> now;          // Unix seconds with the fraction; 0 before 1970
    std::function<void(double)> sleep;    // seconds; the real one ends early when the program stops
};

double gank_now();
void gank_sleep(double seconds);

// Replaces the clock (an empty member keeps the real one); gives back the one before.
GankClock set_gank_clock(GankClock clock);

}  // namespace vantrel::app
