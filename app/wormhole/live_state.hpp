// The location tracker's process-wide state (`LiveState`): per pilot its ESI
// client, poll times, last reading and back-off, and the live copy of the chain
// links, all behind one lock. It doesn't exist until the tracker's first run
// makes it. The tracker writes it; the links store replaces its links; the
// Map page, the system panel, the d-scan store, the previews, the agent
// finder and the Places screen read it through LiveStateGuard or the two readers below.
#pragma once
#include "core/esi/esi_client.hpp"
#include "domain/wormhole/links.hpp"
#include "domain/wormhole/tracking.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

namespace vantrel::app {

using domain::wormhole::PilotLocation;

// What is known of one tracked pilot.
struct PilotLive {
    std::string name;                      // refreshed on every run
    std::string error;                     // of the last failed poll; cleared when a location is read
    std::optional<PilotLocation> location; // the last reading, kept while the pilot is offline
    bool online = false;                   // the last online answer
    bool operator==(const PilotLive&) const = default;
};

struct RetryState {
    uint32_t failures = 0;   // failed polls in a row
    double retry_at = 0;     // the pilot is not polled before this
    bool operator==(const RetryState&) const = default;
};

// All maps are keyed by pilot id, except `links`.
struct LiveState {
    std::unordered_map<int64_t, core::EsiClient> clients;   // built once and kept
    std::unordered_map<int64_t, double> online_polled_at;   // of the last successful online poll
    std::unordered_map<int64_t, double> ship_polled_at;     // of the last ship request
    std::unordered_map<int64_t, PilotLive> pilots;
    std::unordered_map<int64_t, RetryState> retry;
    domain::wormhole::LinkMap links;                        // live copy of wh_links
};

// Holds the state's one lock from construction to destruction (or unlock()).
// Keep it for short reads and copies only: never across a network request.
class LiveStateGuard {
public:
    LiveStateGuard();
    LiveStateGuard(const LiveStateGuard&) = delete;
    LiveStateGuard& operator=(const LiveStateGuard&) = delete;

    // Null until the tracker's first run.
    LiveState* get() const;
    LiveState* operator->() const { return get(); }
    // Makes the state with these links when there is none yet; gives the state.
    LiveState& create(domain::wormhole::LinkMap links);

    void unlock() { hold_.unlock(); }
    void lock() { hold_.lock(); }

private:
    std::unique_lock<std::mutex> hold_;
};

// The ids of the pilots last seen online; empty while there is no state.
std::set<int64_t> snapshot_character_locations();

// Where the tracker last saw a pilot that is online, and when (Unix seconds).
struct TrackedPosition {
    int64_t system_id = 0;
    double seen_at = 0;
    bool operator==(const TrackedPosition&) const = default;
};
// Nothing while there is no state, for a pilot it doesn't follow, one without
// a reading, one offline, or a reading without a system.
std::optional<TrackedPosition> character_location(int64_t character_id);

// The solar system of the pilot being flown, as far as the tracker knows it:
// the main's when it is online with a system, else that of the first pilot in
// the characters file's order that is. Nothing while there is no state or no
// such pilot. Never asks ESI.
std::optional<int64_t> tracked_pilot_location();

// Tests: no state, as at start-up.
void reset_live_state_for_tests();

}  // namespace vantrel::app
