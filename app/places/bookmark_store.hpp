// Saving places to "My bookmarks": add_bookmark (one place, under the bookmarks
// edit lock, so two saves arriving together both land) and add_place, the body
// of POST /bookmarks/add, which finds the place by a system's name or by where a
// pilot is now. The bookmark routes call these; both block.
#pragma once
#include "base/result.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kBookmarkNeedsAllText = "A bookmark needs a name, a location, and a system.";
inline constexpr std::string_view kTypeSystemOrPilotText = "Type a system name, or pick a pilot who is at the place.";
inline constexpr std::string_view kStarMapNotDownloadedText = "The star map isn't downloaded yet (EVE access).";
inline constexpr std::string_view kNoPilotLocationText = "EVE didn't say where that pilot is.";
inline constexpr std::string_view kDockedSuffix = " (docked)";
inline constexpr std::string_view kUnnamedPlaceText = "Place";

// Stores the place (name trimmed) at the end of the saved list, in place of any
// entry of the same location. A stored list that isn't a JSON array counts as
// empty; a database that can't be read fails and nothing is stored.
Status add_bookmark(std::string_view name, int64_t location_id, int64_t system_id);

// "Added {name}." or the failure's text. Pilot 0 looks the system up by name
// (without regard to case) in the star map; any other pilot is asked of ESI where
// it is, docked or in space. An empty name becomes the system's, with " (docked)"
// for a station or structure.
Result<std::string> add_place(int64_t pilot, std::string_view system, std::string_view name);

}  // namespace vantrel::app
