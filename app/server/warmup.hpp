// The start-up warm-up: at every server start, on the blocking pool, the star map
// is checked (and downloaded when missing), then the shared lookups that pages
// otherwise build on first use are built in a fixed order and the time is logged
// as "warm-up {ms} ms". The server start calls spawn_startup_warmup with the
// programs' star map check (app/bin/wiring); the features fill their lookup slot
// when they start.
#pragma once
#include <cstddef>
#include <functional>

namespace vantrel::app {

// The lookups, built in this order.
enum class WarmupLookup { MarketTypes, Systems, RouteGraph, FittingData };
inline constexpr size_t kWarmupLookups = 4;
// Fills (or with an empty function clears) a slot; gives back what it held.
std::function<void()> set_warmup_lookup(WarmupLookup slot, std::function<void()> build);

// The warm-up on the calling thread. `check_star_map` makes sure the static data
// is there (it reports through the status line); without it the warm-up builds
// the lookups only when the star map is already installed.
void startup_warmup_task(const std::function<void()>& check_star_map);
// Runs it on the blocking pool; nobody waits for it.
void spawn_startup_warmup(std::function<void()> check_star_map);

}  // namespace vantrel::app
