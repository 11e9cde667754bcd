// The one universe map the whole dashboard shares, read from universe.db and
// published read-only: load_universe_map hands out the current map, looks at
// the file at most once a minute (every 10 s while there is none) and swaps in
// a new map only once a changed file has been quiet for 30 s. The chain map,
// the gank and Local watches, the industry and ice pages, the places and home
// pages and the previews call it.
#pragma once
#include "domain/wormhole/universe_map.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace vantrel::app {

using domain::wormhole::UniverseMap;

inline constexpr double kUniverseCheckInterval = 60;       // seconds, while a map is published
inline constexpr double kUniverseFirstCheckInterval = 10;  // while none is
inline constexpr double kUniverseQuietTime = 30;           // a file written this recently is left alone

// What decides a reload: the static data's build and the file's modification
// time (Unix seconds), each none when it can't be read.
struct UniverseStamp {
    std::optional<int64_t> build;
    std::optional<double> modified;
    bool operator==(const UniverseStamp&) const = default;
};
UniverseStamp universe_stamp();

// The current map, or nothing while none could be loaded (no universe.db, no
// systems, an unknown static-data version). Never fails and never creates the
// file. A map handed out is never changed and stays valid while it is held,
// across any number of reloads.
std::shared_ptr<const UniverseMap> load_universe_map();

// The wall clock the checks read (Unix seconds); an empty function puts the
// real one back. Gives back the previous clock.
std::function<double()> set_universe_map_clock(std::function<double()> clock);
// Forgets the published map and the saved stamp, as at start-up.
void reset_universe_map_for_tests();

}  // namespace vantrel::app
