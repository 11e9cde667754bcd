// The Local watch's live panel on the gank-watch screen: the three feature
// cards (gank alert, mark gankers, Local watch), where the player's pilots
// are, and, while anything is watched, a row per watched pilot and what
// changed in Local in the last hour. The screen shows it inside
// <div id="lw-live">, whose inside the page's script replaces every 2 s with
// GET /localwatch/panel. Every name, system, reason and log text is escaped.
#pragma once
#include "app/localwatch/watch_state.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kInFrontCaption = "IN FRONT · Local found from its EVE settings";
inline constexpr std::string_view kLookoutCaption = "LOOKOUT · watched 5 times a second";
inline constexpr std::string_view kNoClientRunningText = "No EVE client running";
inline constexpr std::string_view kNoPilotOnlineText =
    "No pilot online. Gank watch switches by itself from where your pilots are.";
inline constexpr size_t kChangeLogRows = 30;
inline constexpr double kChangeLogSpan = 3600;   // seconds

enum class SpaceKind { high_low, null, wormhole };
std::string_view space_label(SpaceKind space);

struct PilotPlace {
    std::string name;     // empty for a pilot the characters file doesn't name
    std::string system;
    SpaceKind space = SpaceKind::null;
    bool operator==(const PilotPlace&) const = default;
};

// Every online pilot in a system of the universe map, by name then system
// (byte order); none without the map.
std::vector<PilotPlace> pilot_place_rows();

// One watched pilot's table row.
std::string render_watch_row(const PilotStatus& status, std::string_view caption);
// One change-log row, its time the UTC time of day of `at`.
std::string render_change_log_rows(const LocalEvent& event);

// The panel; never fails. The shared state is locked four times, each only to copy.
std::string render_local_watch();

}  // namespace vantrel::app
