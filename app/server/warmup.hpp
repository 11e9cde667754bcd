// The start-up warm-up: at every server start, on the blocking pool, the star map
// is checked (and downloaded when missing), then the shared lookups that pages
// otherwise build on first use are built in a fixed order and the time is logged
// as "warm-up {ms} ms". The server start calls spawn_startup_warmup; the features
// fill their lookup slot when they start.
#pragma once
#include <cstddef>
#include <functional>

namespace vantrel::app {

// The lookups, built in this order.
enum class WarmupLookup { MarketTypes, Systems, RouteGraph, FittingData };
inline constexpr size_t kWarmupLookups = 4;
// Fills (or with an empty function clears) a slot; gives back what it held.
std::function<void()> set_warmup_lookup(WarmupLookup slot, std::function<void()> build);

// The warm-up on the calling thread.
void startup_warmup_task();
// Runs it on the blocking pool; nobody waits for it.
void spawn_startup_warmup();

}  // namespace vantrel::app
