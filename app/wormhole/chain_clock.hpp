// The wall clock of the chain map's stores and tracker: every operation reads
// it once, as Unix seconds with the fraction, and uses that one time
// throughout. Tests put their own in place so poll intervals, back-offs and
// link lives run without waiting.
#pragma once
#include <functional>

namespace vantrel::app {

double chain_now();

// An empty function puts the real clock back. Gives back the previous clock.
std::function<double()> set_chain_clock(std::function<double()> clock);

}  // namespace vantrel::app
