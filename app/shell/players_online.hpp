// The count of players on the game's server that the top bar shows: read from a
// short-lived copy of ESI's /status, which one background thread at a time
// refreshes when the copy is missing or expired. The shell (app/shell/page_frame) asks
// players_online for every page; a page never waits for ESI.
#pragma once
#include <boost/json/value.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kServerStatusKey = "esi:status";
inline constexpr double kServerStatusLifetime = 60;   // seconds

// The "players" member of the stored status while it is fresh and a whole number
// that fits 64 bits. No fresh copy: starts the refresh (unless one runs) and
// gives nothing.
std::optional<int64_t> players_online();

// True from a refresh's start to its end.
bool status_refresh_running();

// The refresh itself (players_online starts it on a thread of its own after
// setting the running flag): GET /status without a pilot, its reply kept for 60
// seconds; a failure is dropped, and so is the whole refresh once the shutdown
// was requested. Clears the flag whatever happens.
void esi_status_refresh_thread();

// The stored copy of the status in the time-limited cache (static_cache.db, key
// "esi:status"): its JSON while fresh, nothing when missing, expired or unreadable.
std::optional<boost::json::value> cached_server_status();
void store_server_status(const boost::json::value& status, double lifetime_seconds);

// Starts a thread the process owns (spawn_detached); false when none started. The
// refresh starts through this, so a test can stand in a starter that fails.
using ThreadStarter = std::function<bool(std::string_view what, std::function<void()> work)>;
ThreadStarter set_status_thread_starter(ThreadStarter starter);   // gives back the previous one

}  // namespace vantrel::app
