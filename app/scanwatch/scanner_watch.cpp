/*
 * Runs the background loop that looks at the scanner windows of the game clients and passes on
 * what became sure. A round sleeps, then a pass matches clients to stored characters by name and
 * visits each match. A visit looks at the probe list first and the d-scan second, because a held
 * probe look also holds back the d-scan. What is remembered between passes sits in `states`, one
 * entry per character. Reading takes time, so the pilot's system is checked again afterwards,
 * before anything is stored or a count published.
 */
#include "app/scanwatch/scanner_watch.hpp"

#include "app/scanwatch/scan_clock.hpp"
#include "app/scanwatch/scan_snapshot.hpp"
#include "app/wormhole/dscan_store.hpp"
#include "app/wormhole/live_state.hpp"
#include "app/wormhole/scanner_results.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/logger.hpp"
#include "platform/toast.hpp"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <exception>
#include <system_error>
#include <thread>

namespace vantrel::app {

namespace {

constexpr std::string_view kLog = "vantrel::scanwatch";
constexpr int kLowestPriority = 19;

using domain::scan::confirmed_all_missing;
using domain::scan::confirmed_count;
using domain::scan::none_confirmed;
using domain::scanwatch::DscanChange;

// A location the tracker polled less than 45 s ago (wall clock).
std::optional<TrackedPosition> fresh_location(int64_t character_id) {
    auto at = character_location(character_id);
    // The age must be under the limit: a location polled at 100 still serves at 144.9 and is
    // refused at 145.
    if (!at || !(watch_now() - at->seen_at < kLocationFreshness)) return std::nullopt;
    return at;
}

bool still_in(int64_t character_id, int64_t system_id) {
    const auto at = fresh_location(character_id);
    return at && at->system_id == system_id;
}

// A look held back waits for a location polled at least 10 s after it, so the
// list on screen is known to belong to the system the pilot is in.
bool held_look_confirmed(int64_t character_id, double first_look) {
    // A known location will do here, fresh or not, if it was polled late enough: after a first
    // look at 100, one seen at 109 keeps the hold and one seen at 110 ends it.
    const auto at = character_location(character_id);
    return at && !(at->seen_at < first_look + kHeldLookConfirmation);
}

bool readable_size(const std::optional<ClientSize>& size) {
    return size && size->width > kTooSmallSide && size->height > kTooSmallSide;
}

int64_t sure_count(const CharacterScanState& state) { return static_cast<int64_t>(confirmed_count(state.probe)); }

// Call it only inside a catch block: the bare throw raises the exception being handled again to
// sort it by type, and with none being handled it ends the process.
void log_pass_failure() {
    try {
        throw;
    } catch (const std::exception& e) {
        core::log_error(kLog, "scanner watch: a pass failed: {}", e.what());
    } catch (...) {
        core::log_error(kLog, "scanner watch: a pass failed");
    }
}

void run_scanner_watch() {
    pthread_setname_np(pthread_self(), "scanner-watch");
    // The readings are background work: whatever the game and the desktop need comes first.
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kLowestPriority);
    // Kept outside the loop because it carries the states from round to round. It is built inside
    // the try, since an exception leaving the thread's function would end the whole process.
    std::optional<ScannerWatch> watch;
    for (;;) {
        try {
            if (!watch) watch.emplace();
            watch->round();
        } catch (...) {
            log_pass_failure();
            watch_sleep(kFailedScanPassPause);
        }
    }
}

}  // namespace

ScanWatchWork real_scan_watch_work() {
    return ScanWatchWork{
        [](const Picture& p, double scale) { return read_probe_scanner(p, scale); },
        [](const Picture& p, double scale) { return read_dscan_window(p, scale); },
        [](int64_t system_id, std::span<const Site> signatures, bool complete) {
            return signatures_apply_scan(system_id, signatures, complete, platform::show_toast);
        },
        [](int64_t system_id, int64_t character_id, const DscanReading& scan, std::optional<int64_t> previous) {
            return save_dscan(system_id, character_id, scan, previous);
        },
    };
}

std::map<std::string, int64_t, std::less<>> character_ids_by_name(std::span<const core::Character> characters) {
    std::map<std::string, int64_t, std::less<>> out;
    for (const core::Character& c : characters) out[c.name] = c.character_id;
    return out;
}

ScannerWatch::ScannerWatch(ScanWatchWork work) : work_(std::move(work)) {}

void ScannerWatch::round() {
    // The pause comes first, so the loop also idles while the watch is off. Turning it off forgets
    // the states, so turning it on again starts each pilot afresh.
    watch_sleep(kScanPassPause);
    if (!scanner_watch_on()) {
        states.clear();
        return;
    }
    // After a throw the next pass comes 63 s later, 60 here and 3 at the start of the next round,
    // and finds no half-changed state.
    try {
        pass();
    } catch (...) {
        log_pass_failure();
        states.clear();
        watch_sleep(kFailedScanPassPause);
    }
}

void ScannerWatch::pass() {
    const auto clients = watch_clients();
    if (clients.empty()) {
        states.clear();
        return;
    }
    // Loaded on each pass, so a character added meanwhile is found. If loading fails, no client is
    // visited but the states stay.
    std::map<std::string, int64_t, std::less<>> ids;
    if (auto store = core::load_characters()) ids = character_ids_by_name(core::list_characters(*store));
    for (const GameClient& client : clients) {
        const auto id = ids.find(client.pilot);
        if (id != ids.end()) visit(client, id->second);
    }
}

void ScannerWatch::visit(const GameClient& client, int64_t character_id) {
    const auto at = fresh_location(character_id);
    if (!at) {
        // A pilot no longer followed (logged off) starts afresh; one whose
        // location is only late keeps what it has.
        if (!character_location(character_id)) states.erase(character_id);
        return;
    }
    const double now = watch_mono();
    auto found = states.find(character_id);
    if (found == states.end()) found = states.emplace(character_id, new_scan_state(at->system_id, now)).first;
    CharacterScanState& state = found->second;
    const bool moved = state.system_id != at->system_id;
    // A move and an expired tally both empty the probe side; only a move also clears the d-scan
    // side and restarts the arrival quiet. The cleared hash and the recheck make the next look
    // read even an unchanged picture.
    if (moved || whole_seconds(now, state.tally_started) > kTallyLifetime) {
        if (moved) {
            state.system_id = at->system_id;
            state.arrived = now;
            domain::scanwatch::dscan_tracker_leave_system(state.dscan);
            state.dscan_picture_hash = 0;
            state.saved_dscan_id.reset();
        }
        state.first_look.reset();
        state.probe = {};
        state.tally_started = now;
        state.probe_picture_hash = 0;
        state.probe_recheck = true;
    }

    // While in use, the d-scan is looked at on each pass; otherwise only together with a due probe
    // look.
    const bool dscan_active = !state.dscan.pending.empty() ||
                              (state.last_dscan_change && whole_seconds(now, *state.last_dscan_change) < kDscanActiveSpell);
    // Due at the first look, on a recheck or 10 s after the last look. With the d-scan in use each
    // pass will do, provided the last read didn't fail and something is confirmed.
    bool probe_due = !state.last_probe_look || state.probe_recheck;
    if (!probe_due) probe_due = whole_seconds(now, *state.last_probe_look) >= kProbeLookGap;
    if (!probe_due) probe_due = dscan_active && !state.probe_read_failed && !none_confirmed(state.probe);
    if (!(probe_due || dscan_active) || whole_seconds(now, state.arrived) < kArrivalQuiet) return;

    ProbeLook look;
    if (probe_due) look = probe_look(client, character_id, state);
    dscan_look(client, character_id, state);
    if (!probe_due) return;

    // The clock is read again so that the gap runs from the end of the looks, however long the
    // recognition took.
    state.last_probe_look = watch_mono();
    ScanWatchRow row{client.pilot, "", state.system_id, watch_now(), 0, state.dscan_seen};
    if (look.status) {
        // Without a reading the recheck is dropped, so the next try keeps the ordinary timing, and
        // the hold ends, which frees the d-scan from the next pass on.
        state.probe_recheck = false;
        state.first_look.reset();
        row.status = *look.status;
        scan_watch_publish(character_id, std::move(row));
        return;
    }
    const auto later = fresh_location(character_id);
    if (!later || later->system_id != at->system_id) return;
    row.signatures = look.signatures;
    scan_watch_publish(character_id, std::move(row));
}

ScannerWatch::ProbeLook ScannerWatch::probe_look(const GameClient& client, int64_t character_id,
                                                 CharacterScanState& state) {
    if (client.minimised) return {kWindowMinimisedText};
    const auto size = watch_client_size(client.window);
    if (!readable_size(size)) return {kWindowTooSmallText};
    const auto place = scanner_window_placement(state, character_id, kProbeScannerWindow);
    if (!place) return {kProbeNotSavedText};
    const ScannerCapture capture = scanner_capture(*place, *size);
    const auto picture = watch_screen_copy(client.window, static_cast<int32_t>(capture.left),
                                           static_cast<int32_t>(capture.top), capture.width, capture.height);
    if (!picture) return {kProbeNotInSightText};

    const uint64_t fingerprint = picture_fingerprint(*picture);
    if (fingerprint == state.probe_picture_hash && !state.probe_recheck) return {std::nullopt, sure_count(state)};
    const auto reading = work_.read_probe(*picture, capture.scale_x);
    if (!reading) {
        // Clearing the hash lets the same picture be tried again at the next look, and the flag
        // keeps an active d-scan from making that happen on each pass.
        state.probe_read_failed = true;
        state.probe_picture_hash = 0;
        return {kProbeNotInSightText};
    }
    state.probe_read_failed = false;
    state.probe_picture_hash = fingerprint;
    return store_probe_reading(character_id, state, *reading);
}

ScannerWatch::ProbeLook ScannerWatch::store_probe_reading(int64_t character_id, CharacterScanState& state,
                                                          const ProbeReading& reading) {
    if (!still_in(character_id, state.system_id)) return {};
    // A list that doesn't fit the tally may still be the last system's: the
    // window shows it until the player scans again.
    const bool unsure_while_settled = none_confirmed(state.probe) && !reading.signatures.empty() &&
                                      whole_seconds(watch_mono(), state.arrived) > kHoldBackAfterArrival;
    // Holding back sets the recheck, so the next pass reads the list again even if the picture is
    // unchanged. Once the location confirms the look, `first_look` stays set, so further doubtful
    // readings go through at once until one fits the tally and clears it.
    if (unsure_while_settled || confirmed_all_missing(state.probe, reading.signatures)) {
        if (!state.first_look) state.first_look = watch_now();
        if (!held_look_confirmed(character_id, *state.first_look)) {
            state.probe_recheck = true;
            return {std::nullopt, sure_count(state)};
        }
    } else {
        state.first_look.reset();
    }

    if (const auto change = domain::scanwatch::probe_tally_merge(state.probe, reading)) {
        if (const Status stored = work_.apply_scan(state.system_id, change->signatures, change->whole); !stored)
            core::log_warn(kLog, "scanner watch: {}", stored.error().text);
    }
    state.probe_recheck = domain::scan::memory_unsettled(state.probe);
    return {std::nullopt, sure_count(state)};
}

void ScannerWatch::dscan_look(const GameClient& client, int64_t character_id, CharacterScanState& state) {
    // A held probe look puts the system in doubt, and a d-scan stored now could land in the wrong
    // one.
    if (state.first_look && !held_look_confirmed(character_id, *state.first_look)) return;
    std::optional<Picture> picture;
    ScannerCapture capture;
    if (const auto size = watch_client_size(client.window); readable_size(size) && !client.minimised)
        if (const auto place = scanner_window_placement(state, character_id, kDscanWindow)) {
            capture = scanner_capture(*place, *size);
            picture = watch_screen_copy(client.window, static_cast<int32_t>(capture.left),
                                        static_cast<int32_t>(capture.top), capture.width, capture.height);
        }
    if (!picture) {
        state.dscan_seen = false;
        return;
    }

    const uint64_t fingerprint = picture_fingerprint(*picture);
    // An unchanged picture is read again only while something is pending. The hash is stored
    // before the reading, so with nothing pending an unreadable picture is left alone until it
    // changes.
    if (fingerprint == state.dscan_picture_hash && state.dscan.pending.empty()) return;
    state.dscan_picture_hash = fingerprint;
    const auto reading = work_.read_dscan(*picture, capture.scale_x);
    state.dscan_seen = reading.has_value();
    if (!reading) return;
    // A cone narrower than a half sphere shows only part of what is there.
    const bool known = domain::scan::dscan_is_repeat(state.dscan.history, reading->objects);
    // `narrow` is unset when the angle wasn't read; that compares unequal to true, so such a scan
    // is still used.
    if (known || reading->narrow == true) return;

    const auto update = domain::scanwatch::dscan_update_if_changed(state.dscan, *reading);
    if (!still_in(character_id, state.system_id) || update.change == DscanChange::unchanged) return;
    state.last_dscan_change = watch_mono();
    // Only a reading that extends the last scan is saved with that scan's id; a different one goes
    // in without a previous id.
    const auto previous = update.change == DscanChange::extended ? state.saved_dscan_id : std::nullopt;
    if (const auto saved = work_.save_dscan(state.system_id, character_id, *update.reading, previous))
        state.saved_dscan_id = *saved;
    else
        core::log_warn(kLog, "scanner watch: {}", saved.error().text);
}

void spawn_scanner_watch() {
    // The exchange lets a single caller through, even if two arrive together.
    static std::atomic<bool> started{false};
    if (started.exchange(true)) return;
    try {
        std::thread(run_scanner_watch).detach();
    } catch (const std::system_error&) {
        // The scan watch stays off until the program starts again.
    }
}

}  // namespace vantrel::app
