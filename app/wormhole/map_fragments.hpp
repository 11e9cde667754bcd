// The universe map's small list builders for pages: wormhole-type cells with
// their Library link and destination class (the system panel's statics), and
// "{system} {count}" texts for per-system counts (the gank watch). Each gives
// one escaped piece per item, in order.
#pragma once
#include "domain/wormhole/universe_map.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantrel::app {

// What the system panel's sections put between their parts: a line break and
// the indent of the page's markup.
inline constexpr std::string_view kPanelBreak = "\n        ";

// Wormhole code (or site name) to its destination class; none for a type
// whose far side is unknown.
using SiteClasses = std::unordered_map<std::string, std::optional<int32_t>, domain::wormhole::CodeHash, std::equal_to<>>;

// Per name: the Library's link for it in section "wh" (the escaped name while
// there is none), then, when `classes` has the name, a blank and its class's
// label in security-class form ("high-sec", "C3"); the exit side adds nothing.
std::vector<std::string> wormhole_site_cells(std::span<const std::string> names, const SiteClasses& classes);

// The map's name of the system, else its id in decimal (also without a map).
std::string system_name_or_id(const domain::wormhole::UniverseMap* map, int64_t system);

// "{system} {count}" for at most the first `limit` pairs: the escaped system
// name, or its id when the map doesn't know it.
std::vector<std::string> system_counts_text(std::span<const std::pair<int64_t, int64_t>> counts,
                                            const domain::wormhole::UniverseMap& map, size_t limit);

}  // namespace vantrel::app
