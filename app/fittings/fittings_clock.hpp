// The monotonic clock of the fittings feature: the fitting data's once-a-minute
// stamp check, the owned-ships list's age, the recent losses' killmail budget
// and the fit editor's pilot-skills and saved-fittings caches all read it.
// Tests put their own in place so ages pass without waiting.
#pragma once
#include <functional>

namespace vantrel::app {

struct FittingsClock {
    std::function<double()> monotonic;   // seconds from any fixed origin
};

// Replaces the clock; an empty member keeps the real one. Gives back the previous clock.
FittingsClock set_fittings_clock(FittingsClock clock);

double fittings_monotonic();

}  // namespace vantrel::app
