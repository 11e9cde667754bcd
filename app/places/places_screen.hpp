// The Places screen (page "routes"): the trade hubs, each pilot's home and jump
// clones and the saved bookmarks, grouped, each with Set destination and Add
// waypoint (and Remove for a bookmark), the route heat from the pilot the
// tracker sees online, and the Fly as and Add a place forms. The screen
// dispatcher renders it; it blocks (characters, settings, ESI, static data).
#pragma once
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kPlacesHeading = "Places";
inline constexpr std::string_view kNoGateRouteText = "no gate route";
inline constexpr std::string_view kHeatOnText =
    "Heat is from the online pilot's system, using ganks this app has recorded.";
inline constexpr std::string_view kHeatOffText = "Route heat appears once a pilot is online in the tracker.";

// The screen's panel; never fails (a pilot whose clones can't be read is left out).
std::string render_places_screen();

}  // namespace vantrel::app
