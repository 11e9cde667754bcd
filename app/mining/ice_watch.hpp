// What the ice watch keeps and the round that raises its notices: the settings
// (respawn and lead minutes, notices on or off), the stored timers, the lock every
// change of them holds, the EVE clock and duration texts, and ice_watch_tick, the
// ice-watch job's round. The ice panel, its forms and the job runner call these.
#pragma once
#include "base/result.hpp"
#include "domain/mining/ice_timers.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kIceWatchKey = "ice_watch";
inline constexpr std::string_view kIceWatchStateKey = "ice_watch_state";

struct IceWatchSettings {
    int64_t respawn_min = 300;
    int64_t lead_min = 15;
    bool warn = true;
    bool operator==(const IceWatchSettings&) const = default;
};

// Respawn held to 10..1440 first, then the lead to 0..respawn − 1; anything
// unusable takes its default.
IceWatchSettings ice_watch_settings_read(const boost::json::value& stored);

// Strict: one element that doesn't read empties the list (the next save writes
// the list as it then stands).
std::vector<domain::IceTimer> ice_timers_load();
// Writes only "timers"; ids and minutes as JSON integers.
Status ice_timers_save(const std::vector<domain::IceTimer>& timers);

// Held from load to save by every change of the timers.
std::mutex& ice_lock();

// "HH:MM" of the UTC time of day.
std::string eve_clock_text(double unix_seconds);
// "5 h", "1 h 30 min", "45 min".
std::string ice_duration_text(int64_t minutes);

using IceNotice = std::function<void(std::string_view title, std::string_view body, std::string_view sound)>;

// One round at `now`: prune, raise the due notices (unless notices are off) and
// save when anything changed; a failed save is dropped, so the notice comes again.
void ice_watch_tick(double now, const IceNotice& show);

}  // namespace vantrel::app
