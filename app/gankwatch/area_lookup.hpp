// The gank watch's home and area: home_system (the system the player builds in,
// when no centre is set) and watch_area (the area of the settings on the current
// universe map). The live feed, the history sweep, the targets, the alerts and
// the page call them.
#pragma once
#include "base/result.hpp"
#include "domain/gankwatch/gank_records.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kNoStarMapText = "The star map isn't loaded yet (universe.db is missing).";

// The industry home's system when one is set; else the NPC station's system of
// the most recently started manufacturing job. Nothing when neither is known.
std::optional<int64_t> home_system();

// The area, or "The star map isn't loaded yet (universe.db is missing).", "Set
// the area (Around) ..." or "No system called {}.".
Result<domain::WatchArea> watch_area(const domain::Cfg& cfg);

// The centre is set, or a home is known: the feed and the alerts have a place to watch.
bool gank_centre_known(const domain::Cfg& cfg);

}  // namespace vantrel::app
