/*
 * Runs the background thread that decides, pass after pass, which game windows get read. A pass
 * refreshes the settings, lists the clients, reads the pilot in front and then the lookouts, and
 * last looks after open alarms. The reading itself is done by an installed PilotReader, so this
 * code handles only choice, pace and status. What other threads see goes through LocalWatchGuard,
 * which is held for short blocks and not during a read.
 */
#include "app/localwatch/local_watcher.hpp"

#include "app/gankwatch/watch_hooks.hpp"
#include "app/localwatch/alarm_sounds.hpp"
#include "app/localwatch/kept_pictures.hpp"
#include "app/localwatch/watch_state.hpp"
#include "app/wormhole/live_state.hpp"
#include "app/wormhole/universe_map_loader.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/logger.hpp"
#include "domain/localwatch/watch_rules.hpp"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <set>
#include <thread>

namespace vantrel::app {

namespace {

constexpr std::string_view kLog = "vantrel::localwatch";
// Must stay longer than the minimum gap, so that a lookout skipped for being read too recently
// still keeps the pass fast.
constexpr double kLookoutFastWindow = 1;
// Limits each lookout to about four reads a second, however short the passes are.
constexpr double kLookoutMinGap = 0.25;

std::mutex reader_mutex;
PilotReader installed_reader;

PilotReader pilot_reader() {
    std::lock_guard lock(reader_mutex);
    PilotReader r = installed_reader;
    // Missing functions are replaced by ones that do nothing, so the watcher can call both without
    // checking.
    if (!r.read) r.read = [](LocalWatcher&, const PilotReadCall&) { return false; };
    if (!r.forget) r.forget = [](LocalWatcher&, uint64_t) {};
    return r;
}

// The pointer goes into `clients` and is good only as long as that vector is unchanged.
const GameClient* client_of_window(const std::vector<GameClient>& clients, X11Window window) {
    auto it = std::ranges::find(clients, window, &GameClient::window);
    return it == clients.end() ? nullptr : &*it;
}

const GameClient* client_of_pilot(const std::vector<GameClient>& clients, std::string_view pilot) {
    auto it = std::ranges::find(clients, pilot, &GameClient::pilot);
    return it == clients.end() ? nullptr : &*it;
}

// The temporary guard lives to the end of the statement, so the status is replaced under the lock.
void set_in_front(std::optional<PilotStatus> status) { LocalWatchGuard()->in_front = std::move(status); }

// Logs what a failed step threw; the pass carries on after its pause.
void log_failure(std::string_view step) {
    try {
        // Rethrows the exception being handled to learn its type, so this function may only be
        // called from inside a catch block; elsewhere the bare throw ends the program.
        throw;
    } catch (const std::exception& e) {
        core::log_error(kLog, "local watch: {} failed: {}", step, e.what());
    } catch (...) {
        core::log_error(kLog, "local watch: {} failed", step);
    }
}

void run_local_watch() {
    // Linux allows at most 15 characters for a thread name.
    pthread_setname_np(pthread_self(), "local-watch");
    try {
        if (const size_t sealed = seal_kept_pictures(); sealed > 0)
            core::log_info(kLog, "local watch: {} saved pictures encrypted", sealed);
    } catch (...) {
        log_failure("sealing saved pictures");
    }
    // Kept outside the loop so that the chosen window and the read times outlive a failed pass. If
    // the constructor throws, it stays empty and the next round tries again.
    std::optional<LocalWatcher> watcher;
    for (;;) {
        try {
            if (!watcher) watcher.emplace(pilot_reader());
            watcher->pass_and_pause();
        } catch (...) {
            // pass() handles its own failures, so this mainly catches a failed construction. An
            // exception leaving the thread function would end the whole program.
            log_failure("a pass");
            watch_sleep(kFailedPassPace);
        }
    }
}

}  // namespace

// The watcher copies the reader when it is built, so a reader set after that doesn't reach the
// running thread. The previous one is returned, which lets a caller put it back.
PilotReader set_pilot_reader(PilotReader reader) {
    std::lock_guard lock(reader_mutex);
    return std::exchange(installed_reader, std::move(reader));
}

LocalWatcher::LocalWatcher(PilotReader r)
    : config(local_watch_config_load()), config_loaded_at(watch_mono()), reader(std::move(r)) {}

// The two steps have separate try blocks so that alarms still go stale and repeat when reading
// fails. A failure in either sets the failed-pass pace.
double LocalWatcher::pass() {
    double target = kSlowPace;
    try {
        if (const double now = watch_mono(); now - config_loaded_at > kConfigReload) {
            config = local_watch_config_load();
            // Set only after a successful load; if loading throws, the next pass tries again.
            config_loaded_at = now;
        }
        const auto clients = watch_clients();
        forget_closed_pilots(clients);
        target = watch(clients) ? kFastPace : kSlowPace;
    } catch (...) {
        log_failure("a pass");
        target = kFailedPassPace;
    }
    try {
        stale_alarm_check();
        repeat_alarm_sound();
    } catch (...) {
        log_failure("the alarm checks");
        target = kFailedPassPace;
    }
    return target;
}

void LocalWatcher::pass_and_pause() {
    const double start = watch_mono();
    const double target = pass();
    // The time spent in the pass is taken off the pause: a 1 s pace with 0.3 s of work sleeps 0.7
    // s. A pass that overran goes on without sleeping.
    const double left = target - (watch_mono() - start);
    if (left > 0) watch_sleep(left);
}

bool LocalWatcher::watch(const std::vector<GameClient>& clients) {
    const auto foreground = watch_foreground();
    // A game window in the foreground always takes over. With another program in front the last
    // choice stays, so its Local is still watched.
    if (const GameClient* c = foreground ? client_of_window(clients, *foreground) : nullptr) {
        in_front_window = c->window;
        in_front_name = c->pilot;
    } else if (!in_front_window) {
        // The player is elsewhere (the dashboard, another program) and nothing
        // was chosen yet: the first client showing a pilot that can be seen.
        for (const GameClient& candidate : clients)
            if (!candidate.pilot.empty() && !candidate.minimised) {
                in_front_window = candidate.window;
                in_front_name = candidate.pilot;
                break;
            }
    }
    if (!in_front_window) {
        set_in_front(std::nullopt);
        return watch_lookouts(clients, std::nullopt);
    }
    const GameClient* entry = client_of_window(clients, *in_front_window);
    if (!entry) {
        // The chosen window has closed. Window and name are dropped together, and a later pass
        // chooses afresh.
        in_front_window.reset();
        in_front_name.reset();
        set_in_front(std::nullopt);
        return watch_lookouts(clients, std::nullopt);
    }
    const std::string name = in_front_name.value_or(std::string());
    const auto id = pilot_id_for_name(name);
    if (!id) {
        PilotStatus status;
        status.pilot_name = entry->pilot;
        status.reason = kNotYourPilotText;
        set_in_front(std::move(status));
        // No pilot id was read as in front, so none of the lookouts may be skipped as already
        // covered.
        return watch_lookouts(clients, std::nullopt);
    }
    const bool looked = reader.read(*this, PilotReadCall{entry->window, name, *id, entry->minimised, false});
    // Held in its own variable because writing the call after || would skip the lookouts whenever
    // the front pilot was read.
    const bool lookouts = watch_lookouts(clients, id);
    return looked || lookouts;
}

bool LocalWatcher::watch_lookouts(const std::vector<GameClient>& clients, std::optional<uint64_t> in_front) {
    if (config.lookouts.empty()) {
        LocalWatchGuard()->lookout_statuses.clear();
        return false;
    }
    // Copied because the reader receives this watcher by reference, and the loop must not depend
    // on config staying untouched.
    const std::vector<int64_t> lookouts = config.lookouts;
    refresh_pilot_names();
    std::optional<TrackedPosition> front_place;
    if (in_front) front_place = character_location(static_cast<int64_t>(*in_front));
    {
        // The block ends the lock before the loop, where reads can take a while. Statuses of
        // pilots no longer chosen as lookouts are dropped here.
        LocalWatchGuard state;
        std::erase_if(state->lookout_statuses, [&](const auto& entry) {
            return std::ranges::find(lookouts, static_cast<int64_t>(entry.first)) == lookouts.end();
        });
    }
    bool fast = false;
    for (const int64_t raw : lookouts) {
        const auto id = static_cast<uint64_t>(raw);
        const auto named = pilot_names_by_id.find(id);
        if (named == pilot_names_by_id.end()) continue;
        const std::string& name = named->second;
        if (in_front && id == *in_front) {
            set_lookout_status(name, id, kLookoutInFrontText);
            continue;
        }
        const GameClient* client = client_of_pilot(clients, name);
        if (!client) {
            set_lookout_status(name, id, kLookoutNotRunningText);
            continue;
        }
        if (front_place) {
            // Two pilots in the same system share one Local, so the front pilot's reading is
            // enough. If either place is unknown, the lookout is read anyway.
            if (const auto place = character_location(raw); place && place->system_id == front_place->system_id) {
                set_lookout_status(name, id, kLookoutCoveredText);
                continue;
            }
        }
        const double now = watch_mono();
        if (const auto last = lookout_watched_at.find(id); last != lookout_watched_at.end()) {
            // A lookout read 0.1 s ago is skipped below but still asks for the fast pace;
            // otherwise the watch would drop to the slow pace between its reads. One read 0.5 s
            // ago is read again.
            if (now - last->second < kLookoutFastWindow) fast = true;
            if (now - last->second < kLookoutMinGap) continue;
        }
        // Noted before the read, so a read that throws still uses up its turn.
        lookout_watched_at[id] = now;
        fast = true;
        reader.read(*this, PilotReadCall{client->window, name, id, client->minimised, true});
    }
    return fast;
}

void LocalWatcher::refresh_pilot_names() {
    const double now = watch_mono();
    if (pilot_names_at && now - *pilot_names_at <= kPilotNamesRefresh) return;
    pilot_names.clear();
    pilot_names_by_id.clear();
    if (auto store = core::load_characters())
        for (const core::Character& c : core::list_characters(*store))
            pilot_names[c.name] = static_cast<uint64_t>(c.character_id);
    // Built from the first map so that both agree. If two characters share a name, the one listed
    // last keeps it and the other has no entry in either map.
    for (const auto& [name, id] : pilot_names) pilot_names_by_id[id] = name;
    // Also set when the store couldn't be read, so the maps then stay empty until the next refresh
    // is due.
    pilot_names_at = now;
}

std::optional<uint64_t> LocalWatcher::pilot_id_for_name(std::string_view name) {
    refresh_pilot_names();
    const auto it = pilot_names.find(name);
    if (it == pilot_names.end()) return std::nullopt;
    return it->second;
}

// Runs on each pass and calls forget again for every known pilot without a client, so forget must
// bear repetition. The names are those of the last refresh; on the first pass there are none.
void LocalWatcher::forget_closed_pilots(const std::vector<GameClient>& clients) {
    for (const auto& [name, id] : pilot_names)
        if (!client_of_pilot(clients, name)) reader.forget(*this, id);
}

void LocalWatcher::stale_alarm_check() {
    struct Raised {
        uint64_t id, pilot_id, system_id;
        std::string pilot_name;
    };
    const double now = watch_now();
    // The alarms are copied under the lock, and windows and places are then looked up without it.
    // Ids are kept instead of pointers because the list may change before the second lock.
    std::vector<Raised> old;
    {
        LocalWatchGuard state;
        for (const LocalAlarm& a : state->alarms)
            if (!a.cleared && now - a.raised_at > kStaleAlarmAge) old.push_back({a.id, a.pilot_id, a.system_id, a.pilot_name});
    }
    if (old.empty()) return;
    const auto clients = watch_clients();
    std::set<uint64_t> stale;
    for (const Raised& r : old) {
        const auto place = character_location(static_cast<int64_t>(r.pilot_id));
        // An alarm is stale when its pilot is known to be in another system or has no client. An
        // unknown place alone doesn't clear it.
        if ((place && static_cast<uint64_t>(place->system_id) != r.system_id) || !client_of_pilot(clients, r.pilot_name))
            stale.insert(r.id);
    }
    if (stale.empty()) return;
    bool was_open = false, open_now = false;
    {
        LocalWatchGuard state;
        was_open = any_alarm_open(*state);
        for (LocalAlarm& a : state->alarms)
            if (stale.contains(a.id)) a.cleared = true;
        open_now = any_alarm_open(*state);
    }
    // The sound stops only if this step closed the last open alarm; while another is open it goes
    // on.
    if (was_open && !open_now) stop_alarm_sound();
}

void LocalWatcher::repeat_alarm_sound() {
    if (config.repeat_secs == 0) return;
    const double now = watch_now();
    std::optional<bool> lookout;
    {
        LocalWatchGuard state;
        const LocalAlarm* a = newest_open_alarm(*state);
        // With 30 s between repeats and the last sound at 100, nothing happens at 129 and the
        // sound plays at 130. The time is stored under the same lock, ahead of playing.
        if (a && now >= state->quiet_until && now - state->last_sound_at >= config.repeat_secs) {
            state->last_sound_at = now;
            lookout = a->lookout;
        }
    }
    if (!lookout) return;
    // Loaded again so that a newly saved sound or volume counts at once, outside the lock. The
    // interval above still comes from the watcher's own copy.
    const Config c = local_watch_config_load();
    if (*lookout)
        play_sound(c.lookout_sound, c.lookout_volume);
    else
        play_sound(c.sound, c.volume);
}

void start_local_watch_thread() {
    static std::atomic<bool> started{false};
    // Only the first call starts a thread. The flag stays set even if that start fails.
    if (started.exchange(true)) return;
    try {
        std::thread(run_local_watch).detach();
    } catch (const std::system_error&) {
        // The watch stays off until the program starts again.
    }
}

// True as soon as one located pilot is in empire space. Without a map, or with places unknown or
// not on it, the answer is false.
bool any_pilot_in_empire_space() {
    const auto map = load_universe_map();
    if (!map) return false;
    for (const int64_t id : snapshot_character_locations()) {
        const auto place = character_location(id);
        if (!place) continue;
        if (const auto* system = map->system(place->system_id); system && domain::localwatch::is_empire_space(*system))
            return true;
    }
    return false;
}

void install_local_watch() { set_empire_space_check(any_pilot_in_empire_space); }

}  // namespace vantrel::app
