/*
 * Raises, changes and reports alarms held in the shared watch state. raise_local_alarm sounds,
 * lists the alarm with a first intel line and starts a detached worker, which later finds it again
 * by id and either completes it or removes it. In between, the player or a jump may have changed
 * the list, so nothing keeps a pointer into it once the guard is released. Sound, clipboard,
 * notices and name lookups run outside the guard, on values copied out while it was held.
 */
#include "app/localwatch/local_alarms.hpp"

#include "app/localwatch/alarm_sounds.hpp"
#include "app/localwatch/own_rows.hpp"
#include "app/localwatch/watch_config.hpp"
#include "app/localwatch/watch_desk.hpp"
#include "app/localwatch/watch_state.hpp"
#include "app/server/workers.hpp"
#include "core/storage/logger.hpp"
#include "platform/clipboard.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

namespace vantrel::app {

namespace json = boost::json;

namespace {

constexpr std::string_view kLog = "vantrel::localwatch";
constexpr double kDropClearedAfter = 600;
constexpr double kYoungTestAlarm = 60;
// Seconds after raising in which a jump may still move an alarm: one raised at 100 can move up to
// and including 115.
constexpr double kJumpWindow = 15;

using domain::localwatch::Hostile;
using domain::localwatch::intel_line_text;
using domain::localwatch::tally_summary_text;

// What the worker is handed: copies it owns.
struct AlarmJob {
    uint64_t alarm_id = 0;
    AlarmRaise raised;
    std::vector<size_t> alarm_rows;   // positions in raised.reading.rows that count toward an alarm
    Hostile hostile;
    bool toast = false;
    bool silent = false;
};

std::vector<std::string> name_texts(const std::vector<ResolvedName>& names) {
    std::vector<std::string> out;
    out.reserve(names.size());
    for (const auto& n : names) out.push_back(n.name);
    return out;
}

// Call with the guard held, and drop the pointer before releasing it. Null means the alarm was
// replaced, dropped or taken back in the meantime.
LocalAlarm* alarm_by_id(LocalWatchState& state, uint64_t id) {
    for (auto& a : state.alarms)
        if (a.id == id) return &a;
    return nullptr;
}

// Second half of an alarm, on its own thread: reads the names in the counted rows, recounts
// without the pilot's own row, then looks up names and publishes the result. The slow steps come
// after the sound, so the player is warned first.
void alarm_worker(const AlarmJob& job) {
    const AlarmRaise& r = job.raised;
    const AlarmReading& reading = r.reading;
    std::vector<LocalRow> asked;
    for (size_t p : job.alarm_rows) asked.push_back(reading.rows[p]);
    const auto texts = read_row_texts(reading.picture, reading.name_column, asked);

    const auto recount = domain::localwatch::lookout_reading(reading.rows, texts, job.alarm_rows, r.pilot_name,
                                                             reading.excluded_row, job.hostile, r.tally);
    if (recount.own_mark) remember_own_mark(r.pilot_id, *recount.own_mark);
    // A test alarm keeps the tally it was raised with, whatever the recount says, and for the same
    // reason is not taken back below.
    const Reading tally = r.test ? r.tally : recount.tally;

    // Finding the own row isn't enough to take the alarm back: with one hostile left in the
    // recount it stands, with the corrected tally.
    if (recount.own_mark && !r.test && tally.hostile == 0) {
        core::log_info(kLog, "local watch: alarm on {} was their own row ({}): taken back", r.pilot_name,
                       domain::localwatch::mark_name(*recount.own_mark));
        bool open_left = false;
        {
            LocalWatchGuard state;
            std::erase_if(state->alarms, [&](const LocalAlarm& a) { return a.id == job.alarm_id; });
            open_left = any_alarm_open(*state);
        }
        // Another pilot's alarm may still be open, and its sound has to go on.
        if (!open_left) stop_alarm_sound();
        return;
    }

    std::vector<ResolvedName> names = resolve_local_names(recount.others);
    std::string system_name = r.system_name;
    {
        // Asked again because jump_repoint may have moved the alarm while the names were being
        // looked up; the intel line has to name the system it belongs to now.
        LocalWatchGuard state;
        if (const LocalAlarm* a = alarm_by_id(*state, job.alarm_id)) system_name = a->system_name;
    }
    const std::string line = intel_line_text(system_name, name_texts(names), tally.hostile);
    {
        LocalWatchGuard state;
        // If the alarm has left the list there is nothing to update, yet the line is still copied
        // and shown below.
        if (LocalAlarm* a = alarm_by_id(*state, job.alarm_id)) {
            a->report = line;
            a->names = std::move(names);
            a->tally = tally;
        }
    }
    // This is the flag from the moment of raising, so a "got it" pressed since then doesn't hold
    // back the copy or the notice.
    if (job.silent) return;
    const bool copied = platform::copy_to_clipboard(line);
    if (!job.toast) return;
    std::string body = fmt::format("Local {} → {}: {} ({}).", r.members_before, tally.total, tally_summary_text(tally),
                                   r.pilot_name);
    if (copied) body += " Copied for intel: " + line;
    watch_toast("Vantrel · " + alarm_heading(r.test, r.lookout, tally, system_name), body);
}

}  // namespace

std::string alarm_heading(bool test, bool lookout, const Reading& tally, std::string_view system_name) {
    return fmt::format("{}{}{} in {}", test ? "TEST · " : "", lookout ? "LOOKOUT · " : "", alarm_colour(tally),
                       system_name);
}

// The order matters: sound first, then the list entry, then the worker, which needs the entry's id
// to find it. If no thread starts, the exception leaves an alarm that is already listed and has
// sounded.
void raise_local_alarm(AlarmRaise raise) {
    const double now = watch_now();
    bool silent = false;
    {
        LocalWatchGuard state;
        silent = state->quiet_until > now;
    }
    const Config config = local_watch_config_load();
    if (!silent) {
        if (raise.lookout)
            play_sound(config.lookout_sound, config.lookout_volume);
        else
            play_sound(config.sound, config.volume);
    }

    AlarmJob job;
    job.hostile = config.hostile;
    job.toast = config.toast;
    job.silent = silent;
    // Positions rather than copies, because the worker needs them to match the recount against the
    // full list of rows.
    for (size_t i = 0; i < raise.reading.rows.size(); ++i)
        if (domain::localwatch::counts_as_hostile(raise.reading.rows[i].mark, config.hostile)) job.alarm_rows.push_back(i);

    LocalAlarm alarm;
    alarm.pilot_name = raise.pilot_name;
    alarm.system_name = raise.system_name;
    // A line without names, so that there is something to copy until the worker has finished.
    alarm.report = intel_line_text(raise.system_name, {}, raise.tally.hostile);
    alarm.raised_at = now;
    alarm.pilot_id = raise.pilot_id;
    alarm.system_id = raise.system_id;
    alarm.tally = raise.tally;
    alarm.members_before = raise.members_before;
    alarm.silent = silent;
    alarm.jump_suspect = raise.jump_suspect;
    alarm.test = raise.test;
    alarm.lookout = raise.lookout;
    {
        LocalWatchGuard state;
        state->last_sound_at = now;
        // The id must be set before the alarm is copied into the list and before the job takes it;
        // ids count upwards and aren't reused.
        alarm.id = ++state->last_alarm_id;
        // Age counts from raising, not from clearing: an alarm raised at 1000 and cleared at 1500
        // is dropped by the first alarm raised at 1600 or later.
        std::erase_if(state->alarms, [&](const LocalAlarm& a) {
            return (a.pilot_id == alarm.pilot_id && a.system_id == alarm.system_id) ||
                   (a.cleared && now - a.raised_at >= kDropClearedAfter);
        });
        state->alarms.push_back(alarm);
    }
    job.alarm_id = alarm.id;
    job.raised = std::move(raise);
    if (!spawn_detached("local alarm", [job = std::move(job)] { alarm_worker(job); }))
        throw std::runtime_error("local alarm: no thread could be started");
}

void local_clear(bool clear_toast, uint64_t system_id) {
    const double now = watch_now();
    std::optional<std::string> cleared_in;
    bool open_left = false, quiet = false;
    {
        LocalWatchGuard state;
        for (LocalAlarm& a : state->alarms) {
            // Alarms already cleared are skipped, so repeated clear readings don't bring the
            // notice again.
            if (a.cleared || a.system_id != system_id) continue;
            // Without this, the next clear reading of the system would end a test before the
            // player has seen it.
            if (a.test && now - a.raised_at < kYoungTestAlarm) continue;
            a.cleared = true;
            cleared_in = a.system_name;
        }
        open_left = any_alarm_open(*state);
        quiet = !(state->quiet_until < now);
    }
    // Nothing changed, so neither the sound nor the player is touched.
    if (!cleared_in) return;
    if (!open_left) stop_alarm_sound();
    if (clear_toast && !quiet) watch_toast("Vantrel · Local clear", "No hostiles left in " + *cleared_in + ".");
}

void jump_repoint(uint64_t pilot_id, uint64_t system_id, std::string_view system_name) {
    const double now = watch_now();
    std::optional<std::string> copy;
    {
        LocalWatchGuard state;
        // New alarms are appended, so walking backwards meets the newest first; the break leaves
        // older ones where they are.
        for (auto it = state->alarms.rbegin(); it != state->alarms.rend(); ++it) {
            LocalAlarm& a = *it;
            if (!a.jump_suspect || a.pilot_id != pilot_id || a.system_id == system_id || now - a.raised_at > kJumpWindow)
                continue;
            a.system_id = system_id;
            a.system_name = system_name;
            // Uses the names found so far. If the worker hasn't stored them yet the line has none,
            // and the worker writes it again with the new system name.
            a.report = intel_line_text(system_name, name_texts(a.names), a.tally.hostile);
            // Only an open alarm's line goes to the clipboard: a silent one must
            // not overwrite what the player copied since.
            if (a.open()) copy = a.report;
            break;
        }
    }
    if (copy) platform::copy_to_clipboard(*copy);
}

void ack_local_alert(std::optional<uint64_t> id) {
    bool open_left = false;
    {
        LocalWatchGuard state;
        std::optional<uint64_t> target = id;
        // The newest alarm is picked under the same guard that silences it, so an alarm raised in
        // between can't be silenced by mistake.
        if (!target)
            if (const LocalAlarm* a = newest_open_alarm(*state)) target = a->id;
        if (target)
            for (LocalAlarm& a : state->alarms)
                if (a.id == *target) a.silent = true;
        open_left = any_alarm_open(*state);
    }
    if (!open_left) stop_alarm_sound();
}

void quiet_local_alerts(double minutes) {
    const double now = watch_now();
    {
        LocalWatchGuard state;
        // Ten minutes asked for at 1000 last until 1600; a new call replaces the earlier end, even
        // with a sooner one.
        state->quiet_until = now + minutes * 60;
        // These stay silent after the quiet time ends; only alarms raised later can sound.
        for (LocalAlarm& a : state->alarms) a.silent = true;
    }
    stop_alarm_sound();
}

// The temporary guard lives to the end of the statement, which covers the write. Alarms silenced
// by the quiet stay silent.
void unquiet_local_alerts() { LocalWatchGuard()->quiet_until = 0; }

json::value current_local_alert() {
    LocalWatchGuard state;
    const LocalAlarm* a = newest_open_alarm(*state);
    if (!a) return nullptr;
    // Includes the alarm being shown, hence the minus one below: three open alarms read "2 more
    // alarms after this".
    const auto open = std::ranges::count_if(state->alarms, [](const LocalAlarm& x) { return x.open(); });
    std::string text = fmt::format("Local {} → {} · {} · {}", a->members_before, a->tally.total,
                                   tally_summary_text(a->tally), a->pilot_name);
    if (open == 2)
        text += " · 1 more alarm after this";
    else if (open > 2)
        text += fmt::format(" · {} more alarms after this", open - 1);
    json::object o;
    o["id"] = a->id;
    o["title"] = alarm_heading(a->test, a->lookout, a->tally, a->system_name);
    o["text"] = std::move(text);
    o["report"] = a->report;
    o["at"] = a->raised_at;
    return o;
}

Result<std::string> copy_intel_line() {
    std::string line, pilot;
    {
        LocalWatchGuard state;
        const LocalAlarm* a = newest_open_alarm(*state);
        // With none open, the last in the list is the newest, so an acknowledged or cleared alarm
        // can still be copied.
        if (!a && !state->alarms.empty()) a = &state->alarms.back();
        if (!a || a->report.empty()) return std::unexpected(Error{std::string(kNoIntelLineText)});
        line = a->report;
        pilot = a->pilot_name;
    }
    if (!platform::copy_to_clipboard(line)) return std::unexpected(Error{std::string(kCouldntCopyText)});
    const auto clients = watch_clients();
    // Bringing the client forward is an extra: with no matching window the call still succeeds
    // with the line.
    if (const auto window = platform::game_clients::find_window_by_title(clients, pilot)) watch_focus(*window);
    return line;
}

}  // namespace vantrel::app
