// The gank watch's live panel: a banner that says whether ganking is going on
// near home right now, the alert area's systems with their ganks, CONCORD kills
// and fights of the last hours, CCP's own ship-kill count of the last hour, the
// last background check's problems and how fresh the live feed is. The page
// embeds it and GET /gankers/alerts answers it; the page's script compares its
// data-latest between polls to beep and flash.
#pragma once
#include "app/wormhole/universe_map_loader.hpp"
#include "domain/gankwatch/system_summaries.hpp"

#include <boost/json/value.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vantrel::app {

// What the panel calls recent: the "Ganking now" banner and the red dots.
inline constexpr double kRecentActivitySeconds = 900;
// A live feed quieter than this may be out of date.
inline constexpr double kFeedQuietSeconds = 300;
inline constexpr size_t kWhoShown = 3;
inline constexpr size_t kKillsShown = 8;

// CCP's count of the last hour: one reply for every caller, kept 10 minutes.
inline constexpr std::string_view kSystemKillsKey = "gankwatch:system_kills";
inline constexpr double kSystemKillsLifeSeconds = 600;

inline constexpr std::string_view kAlertOffHtml =
    "<p class=\"muted body\">The live alert is off. Set \"live alert within\" above 0 jumps in the settings "
    "below.</p>";
inline constexpr std::string_view kAlertNoCharacterHtml =
    "<p class=\"muted body\">Add a character on EVE access to use the live alert.</p>";

// The fragment; never fails (every problem is text in it).
std::string render_gank_alerts();

// "just now", "{}m ago" or "{}h {}m ago" of a time text before `now`, minutes
// rounded half away from zero (a future time is "just now"); a text that is no
// time comes back escaped.
std::string format_ago(std::string_view time, double now);

// "{escaped name} ({} jump{} out)"; the name is empty when the map lacks the system.
std::string system_with_jumps(const domain::SystemRow& row, const UniverseMap* map);

// ESI's /universe/system_kills elements by system: an element without an
// integer `system_id` is skipped, a `ship_kills` that is no 32-bit integer
// counts as 0, and a later element for a system replaces an earlier one.
std::unordered_map<int64_t, int32_t> read_system_kills(const boost::json::array& reply);

}  // namespace vantrel::app
