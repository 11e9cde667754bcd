// Where the gank watch looks: the high-security systems within the watch range
// of its centre, the live-alert systems with their distance, the regions they
// lie in, and the key that names one area and history window. The app's area
// lookup calls it with the current universe map; pure and never failing beyond
// its two messages.
#pragma once
#include "base/result.hpp"
#include "domain/gankwatch/gank_records.hpp"
#include "domain/wormhole/universe_map.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::domain {

inline constexpr std::string_view kNoHomeText =
    "Set the area (Around) in the settings below: no home of yours is known yet.";
inline constexpr std::string_view kNoSuchSystemText = "No system called {}.";

inline constexpr int32_t kMostWatchJumps = 30;
inline constexpr int32_t kMostAlertJumps = 10;

// "v2:{centre}:{jumps}:{days}".
std::string area_key(int64_t centre, int32_t jumps, int64_t days);

// The system whose name equals `name` but for the case of A-Z; of two such,
// the lower id. Nothing when none does.
const wormhole::MapSystem* find_system_named(const wormhole::UniverseMap& map, std::string_view name);

// The area of the settings on `map`. A blank centre is the home system, which
// `home` is asked for only then. Distances run over every gate, low- and
// null-security ones too; only systems at 0.45 or more are kept.
Result<WatchArea> watch_area_on(const wormhole::UniverseMap& map, const Cfg& cfg,
                                const std::function<std::optional<int64_t>()>& home);

}  // namespace vantrel::domain
