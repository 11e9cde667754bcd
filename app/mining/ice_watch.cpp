/*
 * Keeps the ice belt timers and the watch's settings as two JSON values in the settings store, and
 * raises a notice when a belt is about to return. A round takes the lock, loads and prunes the
 * timers, reads the settings, marks and shows the due ones, and writes the list back if something
 * changed. The load and save functions take no lock themselves, so a caller that changes timers
 * holds ice_lock() across both. Timer times are unix seconds, settings are whole minutes.
 */
#include "app/mining/ice_watch.hpp"

#include "app/records/settings_values.hpp"
#include "base/json_util.hpp"
#include "platform/toast.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace vantrel::app {

namespace json = boost::json;
using domain::IceTimer;

IceWatchSettings ice_watch_settings_read(const json::value& stored) {
    IceWatchSettings s;
    if (!stored.is_object()) {
        // With the defaults 300 and 15 this leaves 15; it keeps the lead below the respawn if
        // either default is changed.
        s.lead_min = std::min(s.lead_min, s.respawn_min - 1);
        return s;
    }
    if (const auto* v = json_member(stored, "respawn_min"))
        if (auto n = json_opt_i64(*v)) s.respawn_min = *n;
    // Clamped before the lead is read, because the lead's upper bound comes from it: a stored
    // respawn of 5 becomes 10, and a stored lead of 15 then becomes 9.
    s.respawn_min = std::clamp<int64_t>(s.respawn_min, 10, 1440);
    if (const auto* v = json_member(stored, "lead_min"))
        if (auto n = json_opt_i64(*v)) s.lead_min = *n;
    s.lead_min = std::clamp<int64_t>(s.lead_min, 0, s.respawn_min - 1);
    if (const auto* v = json_member(stored, "warn"); v && v->is_bool()) s.warn = v->as_bool();
    return s;
}

std::vector<IceTimer> ice_timers_load() {
    const json::value stored = settings_get(kIceWatchStateKey);
    const auto* list = json_member(stored, "timers");
    if (!list || !list->is_array()) return {};
    std::vector<IceTimer> out;
    for (const auto& e : list->get_array()) {
        const auto* id = json_member(e, "system_id");
        const auto* name = json_member(e, "name");
        const auto* done = json_member(e, "done_at");
        const auto* respawn = json_member(e, "respawn_at");
        if (!id || !name || !done || !respawn || !name->is_string()) return {};
        auto sid = json_opt_i64(*id);
        auto d = json_opt_f64(*done), r = json_opt_f64(*respawn);
        if (!sid || !d || !r) return {};
        // The flag may be absent, which reads as not yet warned; a flag that is no boolean rejects
        // the whole list.
        bool warned = false;
        if (const auto* w = json_member(e, "warned")) {
            if (!w->is_bool()) return {};
            warned = w->as_bool();
        }
        out.push_back({*sid, std::string(name->as_string()), *d, *r, warned});
    }
    return out;
}

Status ice_timers_save(const std::vector<IceTimer>& timers) {
    json::array list;
    for (const auto& t : timers)
        list.push_back(json::object{{"system_id", t.system_id},
                                    {"name", t.name},
                                    {"done_at", t.done_at},
                                    {"respawn_at", t.respawn_at},
                                    {"warned", t.warned}});
    return settings_set(kIceWatchStateKey, json::object{{"timers", std::move(list)}});
}

std::mutex& ice_lock() {
    static std::mutex lock;
    return lock;
}

std::string eve_clock_text(double unix_seconds) {
    // fmod keeps the sign of its first argument, so a time before 1970 leaves a negative rest: -60
    // becomes 86,340 and shows as 23:59.
    double r = std::fmod(unix_seconds, 86'400);
    if (r < 0) r += 86'400;
    const auto s = static_cast<int64_t>(r);
    return fmt::format("{:02}:{:02}", s / 3600, (s / 60) % 60);
}

std::string ice_duration_text(int64_t minutes) {
    if (minutes < 60) return fmt::format("{} min", minutes);
    if (minutes % 60 == 0) return fmt::format("{} h", minutes / 60);
    return fmt::format("{} h {} min", minutes / 60, minutes % 60);
}

void ice_watch_tick(double now, const IceNotice& show) {
    // Not recursive, and held while notices are shown, so the show callback must not take
    // ice_lock() itself.
    std::scoped_lock hold(ice_lock());
    auto timers = ice_timers_load();
    bool changed = domain::ice_timer_prune(timers, now);
    const auto settings = ice_watch_settings_read(settings_get(kIceWatchKey));
    // With notices off no timer is marked as warned, but a pruned list is still saved below.
    if (settings.warn)
        for (size_t i : domain::ice_timers_to_warn(timers, now, static_cast<double>(settings.lead_min) * 60)) {
            // A reference, so that the mark lands in the list that gets saved.
            IceTimer& t = timers[i];
            t.warned = true;
            // At most the lead (under a day) ahead, so the count fits easily.
            const auto minutes = static_cast<int64_t>(std::max(std::round((t.respawn_at - now) / 60), 0.0));
            // Minutes are rounded to the nearest: 89 seconds give 1, while 29 seconds give 0 and
            // so the "Ice is back" title. A respawn already past is lifted to 0.
            const std::string title = minutes < 1 ? fmt::format("Ice is back: {}", t.name)
                                                  : fmt::format("Ice back in {} min: {}", minutes, t.name);
            const std::string body = fmt::format("Belt finished {} EVE, respawns {} EVE.", eve_clock_text(t.done_at),
                                                 eve_clock_text(t.respawn_at));
            if (show) show(title, body, platform::kToastReminderSound);
            changed = true;
        }
    if (changed) (void)ice_timers_save(timers);
}

}  // namespace vantrel::app
