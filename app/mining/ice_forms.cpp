/*
 * Handles the two posted ice forms, each checking its fields in turn and returning at the first
 * refusal with a text for the player. The settings form stores the respawn and lead times; the
 * timer form reads that respawn time to turn "finished so many minutes ago" into the moment a belt
 * is back. Timers are loaded, pruned, changed and saved under the ice lock, so a new timer step
 * belongs between the load and the save.
 */
#include "app/mining/ice_forms.hpp"

#include "app/mining/ice_watch.hpp"
#include "app/readmodel/star_routes.hpp"
#include "app/records/settings_values.hpp"
#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "domain/mining/ice_timers.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <cmath>
#include <mutex>

namespace vantrel::app {

namespace {

std::optional<std::string> field(const FormPairs& pairs, std::string_view name) {
    return first_form_value(pairs, name);
}

// Falls back to the id as text when the star map can't be had or doesn't know the system, so a
// timer still gets a name.
std::string system_name(int64_t system_id) {
    if (auto systems = systems_cache())
        if (auto it = systems->find(system_id); it != systems->end()) return it->second.name;
    return std::to_string(system_id);
}

}  // namespace

std::string belt_name_clean(std::string_view typed) {
    // Made valid UTF-8 first, because the loop below trusts each lead byte to tell the length of
    // its character.
    const std::string text = utf8_lossy(trim_white_space(typed));
    std::string kept;
    size_t chars = 0;
    for (size_t i = 0; i < text.size() && chars < kBeltNameChars;) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // For example 0xC3 lies below 0xE0 and so starts a two-byte character. The limit counts
        // characters, not bytes: 40 characters of three bytes each keep 120 bytes.
        const size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::string_view ch(text.data() + i, std::min(len, text.size() - i));
        i += ch.size();
        // C0 controls, DEL and the C1 controls (U+0080..U+009F, "\xC2\x80".."\xC2\x9F").
        const bool control = (len == 1 && (lead < 0x20 || lead == 0x7F)) ||
                             (len == 2 && lead == 0xC2 && static_cast<unsigned char>(ch[1]) < 0xA0);
        // Dropped characters don't count towards the limit.
        if (control) continue;
        kept += ch;
        ++chars;
    }
    // Tested again here because dropping controls can leave nothing but spaces.
    if (trim_white_space(kept).empty()) return std::string(kIceBeltName);
    return kept;
}

Result<std::string> ice_watch_settings_form(const FormPairs& pairs) {
    bool warn = false;
    // Browsers don't send an unticked box, so a missing field means off. The first "warn" decides
    // if there are several.
    for (const auto& [n, v] : pairs)
        if (n == "warn") {
            warn = v == "on";
            break;
        }
    std::string hours_text = field(pairs, "respawn_h").value_or("5");
    for (char& c : hours_text)
        if (c == ',') c = '.';
    auto hours = parse_decimal_f64_or_special(hours_text);
    if (!hours) return fail(std::string(kRespawnNotNumberText));
    // The range is tested on the double, so no huge figure ever meets an integer.
    const double rounded = std::round(*hours * 60);
    // Tested after rounding to minutes: "0,16" gives 9.6, so 10, and is accepted, while "24,01"
    // gives 1440.6, so 1441, and is refused.
    if (!(std::isfinite(rounded) && rounded >= 10 && rounded <= 1440))
        return fail(fmt::format("Respawn time: {} to 24 h.", ice_duration_text(10)));
    const auto minutes = static_cast<int64_t>(rounded);
    auto lead = parse_decimal_i64(field(pairs, "lead_min").value_or("15"));
    if (!lead) return fail(std::string(kMinutesNotNumberText));
    // The upper bound comes from the respawn time just typed, which is why that is parsed first.
    // For 5 hours the lead may be 1 to 299 minutes.
    if (*lead < 1 || *lead > minutes - 1) return fail(fmt::format("Minutes ahead: 1 to {}.", minutes - 1));
    boost::json::object record{{"warn", warn}, {"lead_min", *lead}, {"respawn_min", minutes}};
    if (auto stored = settings_set(kIceWatchKey, record); !stored) return fail(db_error_text(stored.error()));
    if (warn)
        return fmt::format("Belts back {} after finished; alert {} min before, with sound.", ice_duration_text(minutes),
                           *lead);
    return fmt::format("Belts back {} after finished; alerts off.", ice_duration_text(minutes));
}

Result<std::string> ice_timer_form(const FormPairs& pairs, double now) {
    const auto settings = ice_watch_settings_read(settings_get(kIceWatchKey));
    // 0, also used when the field is missing, stands for a belt named by hand; for any other id
    // the typed name is ignored.
    auto system_id = parse_decimal_i64(field(pairs, "system_id").value_or("0"));
    if (!system_id) return fail(std::string(kPickSystemText));
    // Looked up before the lock: the star map may have to be read from disk.
    const std::string name =
        *system_id != 0 ? system_name(*system_id) : belt_name_clean(field(pairs, "name").value_or(""));

    // Held from the load to the save: two forms handled at once would otherwise each save their
    // own list, and one change would be lost.
    std::scoped_lock hold(ice_lock());
    auto timers = ice_timers_load();
    domain::ice_timer_prune(timers, now);
    // Any other action, or none, starts a timer. One that the pruning above has just dropped can't
    // be cancelled any more and gets the "already gone" text.
    if (field(pairs, "action").value_or("") == "cancel") {
        if (!domain::ice_timer_clear(timers, *system_id, name)) return fail(std::string(kTimerGoneText));
        if (auto saved = ice_timers_save(timers); !saved) return fail(db_error_text(saved.error()));
        return fmt::format("Timer for {} removed.", name);
    }
    int64_t ago = 0;
    // An empty field means that the belt finished just now.
    if (std::string text = field(pairs, "ago").value_or(""); !text.empty()) {
        auto n = parse_decimal_i64(text);
        if (!n) return fail(std::string(kAgoNotNumberText));
        ago = *n;
    }
    if (ago < 0 || ago >= settings.respawn_min)
        return fail(fmt::format("Minutes ago: 0 to {}.", settings.respawn_min - 1));
    // With 20 minutes ago and a respawn time of 300, done_at lies 1200 seconds before now and the
    // belt is back in 280 minutes.
    const double done_at = now - static_cast<double>(ago) * 60;
    domain::ice_timer_set(timers, *system_id, name, done_at, settings.respawn_min);
    if (auto saved = ice_timers_save(timers); !saved) return fail(db_error_text(saved.error()));
    return fmt::format("{}: belt back at {} EVE ({} after it finished).", name,
                       eve_clock_text(done_at + static_cast<double>(settings.respawn_min) * 60),
                       ice_duration_text(settings.respawn_min));
}

}  // namespace vantrel::app
