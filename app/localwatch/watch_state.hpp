// The Local watch's one shared record, `LocalWatchState`: the alarms raised,
// the log of Local's changes, what the panel shows of the pilot in front and of
// each lookout, and the quiet time, all behind one lock that is held only to
// copy or update a little (never across a capture, text recognition, ESI, a
// process or a sound, and never with another lock). The watch thread, the
// pilot read and the alarm workers write it; the panel, the alarm routes and
// the previews read it, also through the small questions below.
#pragma once
#include "app/localwatch/local_names.hpp"
#include "domain/localwatch/local_tally.hpp"

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::app {

using domain::localwatch::Reading;

struct LocalAlarm {
    std::string pilot_name;   // the watched pilot whose Local raised it
    std::string system_name;
    std::string report;       // the intel line the clipboard gets
    std::vector<ResolvedName> names;   // filled in by the alarm worker
    uint64_t id = 0;          // 1, 2, ... within a run
    double raised_at = 0;     // Unix seconds
    uint64_t pilot_id = 0;
    uint64_t system_id = 0;
    Reading tally;
    uint32_t members_before = 0;
    bool silent = false;        // acknowledged or quieted, or raised while quiet
    bool cleared = false;       // Local clear again, the pilot left, or its client closed
    bool jump_suspect = false;  // the member count moved by two or more at once
    bool test = false;          // "Simulate a neutral"
    bool lookout = false;       // raised reading a lookout

    // Neither silent nor cleared: it sounds and shows.
    bool open() const { return !silent && !cleared; }
    bool operator==(const LocalAlarm&) const = default;
};

struct PilotStatus {
    std::string pilot_name;
    std::string system_name;   // empty when not known
    std::string reason;        // why the pilot isn't watched; empty while watching
    uint64_t pilot_id = 0;     // 0 for a pilot that isn't one of the stored characters
    double security = 0;
    Reading tally;
    double read_at = 0;        // when the reading behind the status began
    bool partial = false;      // the list goes on below the window
    bool reason_alone = false; // the reason is a fault for the player to fix

    bool operator==(const PilotStatus&) const = default;
};

struct LocalEvent {
    std::string system_name;
    std::string change;   // describe_tally_change
    double at = 0;
    uint32_t members_before = 0;
    uint32_t members = 0;
    bool alarmed = false;

    bool operator==(const LocalEvent&) const = default;
};

inline constexpr size_t kLocalEventLimit = 300;

struct LocalWatchState {
    std::vector<LocalAlarm> alarms;    // oldest first
    std::deque<LocalEvent> events;     // newest first, at most kLocalEventLimit
    std::optional<PilotStatus> in_front;
    std::map<uint64_t, PilotStatus> lookout_statuses;   // by character id
    double quiet_until = 0;            // 0: not quiet
    double last_sound_at = 0;
    uint64_t last_alarm_id = 0;
};

// Holds the lock from construction to destruction. An exception thrown while
// it is held leaves the state as it was left, for the next holder to use.
class LocalWatchGuard {
public:
    LocalWatchGuard();
    LocalWatchGuard(const LocalWatchGuard&) = delete;
    LocalWatchGuard& operator=(const LocalWatchGuard&) = delete;

    LocalWatchState* operator->() const { return state_; }
    LocalWatchState& operator*() const { return *state_; }

private:
    std::unique_lock<std::mutex> hold_;
    LocalWatchState* state_;
};

// Inserts at the front; the oldest past kLocalEventLimit goes.
void add_local_event(LocalWatchState& state, LocalEvent event);

// The newest open alarm, from the end of the list; null when none is open.
const LocalAlarm* newest_open_alarm(const LocalWatchState& state);
bool any_alarm_open(const LocalWatchState& state);

// "Red" with red members in the tally, else "Hostile" with orange ones, else "Neutral".
std::string_view alarm_colour(const Reading& tally);

double local_watch_quiet_until();

// A copy of the in-front pilot's status; none while the watch has set none.
std::optional<PilotStatus> in_front_status();

// The open alarms, newest first: (pilot name, "{colour} in {system}").
std::vector<std::pair<std::string, std::string>> local_alerts_for_previews();

// Some alarm of that pilot, cleared and silent ones too, raised less than 10 s ago.
bool alarmed_recently(uint64_t character_id);

// The lookout's status becomes just its name, id and the reason.
void set_lookout_status(std::string_view pilot_name, uint64_t character_id, std::string_view reason);

// A pilot read's status: a lookout's goes into `lookout_statuses`, the
// in-front pilot's replaces `in_front`.
void publish_pilot_status(bool lookout, uint64_t character_id, PilotStatus status);

// Tests: the state as at start-up.
void reset_local_watch_for_tests();

}  // namespace vantrel::app
