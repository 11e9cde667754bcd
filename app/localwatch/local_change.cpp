/*
 * Decides what a settled reading of Local means for one pilot in one system, and acts on it.
 * decide_stable_reading compares the reading with the last tally kept for that pilot and system,
 * then logs the change, raises or clears alarms, moves an alarm after a jump and publishes the
 * status. Its memory between readings is the PilotReadState, keyed by pilot or by pilot and
 * system. A change that looks like an unconfirmed jump is held back for a while, with that memory
 * left as it was.
 */
#include "app/localwatch/local_change.hpp"

#include "app/localwatch/kept_pictures.hpp"
#include "app/localwatch/local_alarms.hpp"
#include "app/localwatch/watch_desk.hpp"
#include "core/storage/logger.hpp"
#include "domain/localwatch/alarm_decision.hpp"
#include "domain/localwatch/local_faults.hpp"
#include "domain/localwatch/watch_rules.hpp"

#include <fmt/format.h>

#include <vector>

namespace vantrel::app {

namespace {

using domain::localwatch::AlarmKind;

constexpr std::string_view kLog = "vantrel::localwatch";

// Clears the reason, so a problem shown from an earlier read disappears once a reading has
// settled.
void publish_watching(const StableReading& r) {
    PilotStatus status = r.status;
    status.reason.clear();
    status.tally = r.reading;
    status.partial = r.partial;
    publish_pilot_status(r.lookout, status.pilot_id, std::move(status));
}

// Subtracts the smaller from the larger because unsigned values would wrap: 3 and 5 give 2 either
// way round.
uint32_t distance(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

}  // namespace

std::string reading_debug_text(const Reading& r) {
    return fmt::format("Reading {{ total: {}, hostile: {}, none: {}, grey: {}, orange: {}, red: {} }}", r.total,
                       r.hostile, r.none, r.grey, r.orange, r.red);
}

void log_local_event(std::string change, std::string system_name, uint32_t members_before, uint32_t members,
                     bool alarmed) {
    const double now = watch_now();
    LocalWatchGuard state;
    add_local_event(*state, LocalEvent{std::move(system_name), std::move(change), now, members_before, members, alarmed});
}

void keep_alarm_picture(const Picture& local, const Reading& reading, std::span<const LocalRow> rows) {
    std::vector<domain::localwatch::MarkKind> marks;
    for (const LocalRow& row : rows) marks.push_back(row.mark);
    core::log_info(kLog, "local watch alarm: {} rows {}", reading_debug_text(reading),
                   domain::localwatch::mark_names_list(marks));
    keep_local_picture("alarm", local.pixels, local.width, local.height, kKeepAlarmPictures, watch_now());
}

void decide_stable_reading(PilotReadState& state, const Config& config, const domain::wormhole::UniverseMap* map,
                           const StableReading& r) {
    const uint64_t p = r.status.pilot_id;
    const uint64_t s = r.system_id;
    const PilotSystem key{p, s};
    const double now = watch_now();

    const auto last = state.last_stable_system.find(p);
    // A pilot's first stable reading has no last system and so doesn't count as a jump.
    const bool jumped = last != state.last_stable_system.end() && last->second != s;
    state.last_stable_system[p] = s;

    std::optional<Reading> prev;
    if (jumped) {
        // The decision kept from an earlier visit must not influence this one. The old tally is
        // left unread too, so prev stays empty and no change is logged against it.
        state.alarm_decisions.erase(key);
    } else if (const auto it = state.stable_tallies.find(key); it != state.stable_tallies.end()) {
        prev = it->second;
    }

    // Copied before the call below, which works on the map's entry itself; the hold further down
    // needs the old value to undo that.
    std::optional<AlarmDecision> before;
    if (const auto it = state.alarm_decisions.find(key); it != state.alarm_decisions.end()) before = it->second;
    AlarmKind kind = decide_local_alarm(state.alarm_decisions[key], r.reading, now, config.rules.change_while_hostile,
                                        config.rules.any_change, r.partial);
    // A system just jumped into rings for what is there, unless the pilot's alarm
    // of a moment ago already told of it (it follows the jump, see jump_repoint).
    if (jumped && !prev)
        kind = r.reading.hostile > 0 && !alarmed_recently(p) ? AlarmKind::hostile_arrival : AlarmKind::none;

    // A total that moves by two or more at once, such as 12 to 14, may be another system's Local,
    // read before the pilot's location caught up. Without an earlier tally there is nothing to
    // suspect.
    const bool jump_suspect = prev && distance(prev->total, r.reading.total) >= 2;
    if (kind != AlarmKind::none && jump_suspect && map &&
        domain::localwatch::empire_space_next_door(*map, static_cast<int64_t>(s))) {
        double since = now;
        // A hold for this system keeps its first start time, so repeated readings can't prolong
        // it; one for another system is replaced.
        if (const auto hold = state.jump_hold.find(p); hold != state.jump_hold.end() && hold->second.system_id == s)
            since = hold->second.since;
        else
            state.jump_hold[p] = JumpHold{s, now};
        if (now - since < kJumpHold) {
            // Judged afresh against the old baseline until the location shows the jump or the hold ends.
            if (before)
                state.alarm_decisions[key] = *before;
            else
                state.alarm_decisions.erase(key);
            // Leaves before the tally is stored, so the next reading is compared with the same old
            // baseline and the change is still seen as new. Nothing is logged, rung or cleared
            // meanwhile.
            publish_watching(r);
            return;
        }
        core::log_info(kLog, "local watch: jump not confirmed in {} s, ringing", kJumpHold);
    }
    // Reached whenever the reading isn't held back, so a later suspicion starts with a full hold.
    state.jump_hold.erase(p);
    state.stable_tallies[key] = r.reading;

    const std::string& system_name = r.status.system_name;
    if (prev && *prev != r.reading)
        log_local_event(domain::localwatch::describe_tally_change(*prev, r.reading), system_name, prev->total,
                        r.reading.total, kind != AlarmKind::none);

    if (kind != AlarmKind::none) {
        keep_alarm_picture(*r.local, r.reading, r.rows);
        AlarmRaise raise;
        raise.pilot_id = p;
        raise.pilot_name = r.status.pilot_name;
        raise.system_id = s;
        raise.system_name = system_name;
        // With no earlier tally the current total stands in, so the notice shows the same number
        // on both sides of the arrow.
        raise.members_before = prev ? prev->total : r.reading.total;
        raise.tally = r.reading;
        raise.reading = AlarmReading{{r.rows.begin(), r.rows.end()}, *r.member_list, r.geometry.mark_right, r.own_row};
        raise.jump_suspect = jump_suspect;
        raise.lookout = r.lookout;
        raise_local_alarm(std::move(raise));
    } else if (r.reading.hostile == 0 && !r.partial) {
        // A partial reading may have missed a hostile, so it can't clear the system.
        local_clear(config.clear_toast, s);
    }
    // Comes after the raise, whose alarm already has this system and is passed over; what moves is
    // a suspect alarm still listed under the system the pilot left.
    jump_repoint(p, s, system_name);
    publish_watching(r);
}

}  // namespace vantrel::app
