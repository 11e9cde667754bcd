// Small rules of the Local watch engine with no input or output of their own:
// the words for how Local's counts changed between two readings, and whether
// high- or low-sec lies one jump from a system. The pilot read and the watch
// engine (app/localwatch) call them.
#pragma once
#include "domain/localwatch/local_tally.hpp"
#include "domain/wormhole/universe_map.hpp"

#include <cstdint>
#include <string>

namespace vantrel::domain::localwatch {

// "+1 neutral", "+2 red, -2 friendly": signed differences of neutral (none +
// grey), orange, red and friendly (total - hostile), those that are not 0,
// joined by ", "; "standings changed" when every one is 0.
std::string describe_tally_change(const Reading& before, const Reading& after);

// True when a system other than `system_id` one stargate jump away has
// security above 0.0 and is not wormhole space.
bool empire_space_next_door(const wormhole::UniverseMap& map, int64_t system_id);

// Security above 0.0 and not wormhole space: where the gank watch covers a pilot.
bool is_empire_space(const wormhole::MapSystem& system);

}  // namespace vantrel::domain::localwatch
