/*
 * Owns the single LocalWatchState and the mutex in front of it. Code reaches the record by
 * constructing a LocalWatchGuard; the helpers that take a state leave the locking to their caller,
 * while the others lock for themselves and give back copies, which stay good after the lock is
 * gone.
 */
#include "app/localwatch/watch_state.hpp"

#include "app/localwatch/watch_desk.hpp"

#include <algorithm>

namespace vantrel::app {

namespace {

constexpr double kRecentAlarm = 10;

// Not recursive: calling a self-locking function such as in_front_status while holding a guard
// would deadlock.
std::mutex state_mutex;

LocalWatchState& shared_state() {
    // Never destroyed: watch threads may use it while the program ends.
    static auto* state = new LocalWatchState();
    return *state;
}

}  // namespace

LocalWatchGuard::LocalWatchGuard() : hold_(state_mutex), state_(&shared_state()) {}

void add_local_event(LocalWatchState& state, LocalEvent event) {
    state.events.push_front(std::move(event));
    while (state.events.size() > kLocalEventLimit) state.events.pop_back();
}

// The pointer goes into `alarms`, so use it only while the guard is held and the vector unchanged.
const LocalAlarm* newest_open_alarm(const LocalWatchState& state) {
    for (auto it = state.alarms.rbegin(); it != state.alarms.rend(); ++it)
        if (it->open()) return &*it;
    return nullptr;
}

bool any_alarm_open(const LocalWatchState& state) { return newest_open_alarm(state) != nullptr; }

std::string_view alarm_colour(const Reading& tally) {
    if (tally.red > 0) return "Red";
    if (tally.orange > 0) return "Hostile";
    return "Neutral";
}

// The temporary guard lives until the full expression ends, so the value is copied under the lock.
double local_watch_quiet_until() { return LocalWatchGuard()->quiet_until; }

std::optional<PilotStatus> in_front_status() { return LocalWatchGuard()->in_front; }

std::vector<std::pair<std::string, std::string>> local_alerts_for_previews() {
    std::vector<std::pair<std::string, std::string>> out;
    LocalWatchGuard state;
    for (auto it = state->alarms.rbegin(); it != state->alarms.rend(); ++it)
        if (it->open()) out.emplace_back(it->pilot_name, std::string(alarm_colour(it->tally)) + " in " + it->system_name);
    return out;
}

bool alarmed_recently(uint64_t character_id) {
    // Read before locking, since watch_now takes the desk's mutex and the two are not to be held
    // together.
    const double now = watch_now();
    LocalWatchGuard state;
    return std::ranges::any_of(state->alarms, [&](const LocalAlarm& a) {
        return a.pilot_id == character_id && now - a.raised_at < kRecentAlarm;
    });
}

void set_lookout_status(std::string_view pilot_name, uint64_t character_id, std::string_view reason) {
    PilotStatus status;
    status.pilot_name = pilot_name;
    status.pilot_id = character_id;
    status.reason = reason;
    LocalWatchGuard state;
    state->lookout_statuses[character_id] = std::move(status);
}

void publish_pilot_status(bool lookout, uint64_t character_id, PilotStatus status) {
    LocalWatchGuard state;
    if (lookout)
        state->lookout_statuses[character_id] = std::move(status);
    else
        state->in_front = std::move(status);
}

void reset_local_watch_for_tests() {
    LocalWatchGuard state;
    *state = LocalWatchState{};
}

}  // namespace vantrel::app
