/*
 * Connects the alarm bar, the live panel and the settings buttons to the watch. A handler reads
 * the form fields it needs, calls into the watch and turns the result into JSON, HTML or a
 * redirect. Short state changes answer directly, while slower work is handed to Reply::blocking as
 * a function to run. The panel, copy, check and simulation replies catch their own exceptions, so
 * a failure there still ends in an answer.
 */
#include "app/localwatch/local_watch_routes.hpp"

#include "app/localwatch/alarm_sounds.hpp"
#include "app/localwatch/gank_watch_screen.hpp"
#include "app/localwatch/local_alarms.hpp"
#include "app/localwatch/local_simulation.hpp"
#include "app/localwatch/local_watch_panel.hpp"
#include "app/localwatch/watch_config.hpp"
#include "app/localwatch/watch_desk.hpp"
#include "app/localwatch/watch_state.hpp"
#include "app/pagekit/handler_frame.hpp"
#include "base/json_text.hpp"
#include "core/storage/logger.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <cmath>
#include <exception>
#include <limits>

namespace vantrel::app {

namespace json = boost::json;

namespace {

constexpr std::string_view kLog = "vantrel::localwatch";

// The pairs are walked by reference, so the returned view points into `pairs` and must not be kept
// longer than they are. With a repeated name the first pair wins.
std::optional<std::string_view> first_field(const FormPairs& pairs, std::string_view name) {
    for (const auto& [n, v] : pairs)
        if (n == name) return v;
    return std::nullopt;
}

Response state_reply() {
    json::object o;
    o["alarm"] = current_local_alert();
    o["quiet_min"] = quiet_minutes_left(local_watch_quiet_until(), watch_now());
    return text_response(200, kApplicationJson, json_text(o));
}

Response copy_reply() {
    try {
        auto line = copy_intel_line();
        if (!line) return json_reply(false, line.error().text, false);
        return json_reply(true, fmt::format("Copied: {}. Paste it in your intel channel.", *line), false);
    } catch (const std::exception& e) {
        // The exception's own text goes to the page as the message; the fixed sentence below
        // serves for anything thrown that isn't a std::exception.
        return json_reply(false, e.what(), false);
    } catch (...) {
        return json_reply(false, "The copy failed.", false);
    }
}

Response check_reply() {
    std::optional<std::vector<LocalCheckRow>> rows;
    try {
        rows = check_all_locals_on_own_thread();
    } catch (...) {
        // Empty rows, as opposed to an empty list, are what local_check_json turns into
        // "failed":true. The status stays 200 either way, so the page has to look at that field.
        rows.reset();
    }
    return text_response(200, kApplicationJson, local_check_json(rows));
}

// A panel that can't be drawn answers an empty body: the page keeps the last one.
Response panel_reply() {
    std::string html;
    try {
        html = render_local_watch();
    } catch (const std::exception& e) {
        core::log_error(kLog, "/localwatch/panel failed: {}", e.what());
    } catch (...) {
        core::log_error(kLog, "/localwatch/panel failed");
    }
    return html_response(std::move(html));
}

Response simulate_reply() {
    try {
        const ActionOutcome outcome = simulate_neutral();
        return json_reply(outcome.ok, outcome.message, false);
    } catch (const std::exception& e) {
        return json_reply(false, e.what(), false);
    } catch (...) {
        return json_reply(false, "The simulation couldn't start.", false);
    }
}

}  // namespace

std::string local_check_json(const std::optional<std::vector<LocalCheckRow>>& rows) {
    json::object o;
    // This reference points into `o` and may dangle once another key is added. That is why
    // "failed" is set only in the branch that pushes no rows.
    json::array& out = o["rows"].emplace_array();
    if (rows)
        for (const LocalCheckRow& r : *rows) out.push_back(json::array{json::string(r.name), json::string(r.text), r.good});
    else
        o["failed"] = true;
    return json_text(o);
}

uint32_t quiet_minutes_left(double quiet_until, double now) {
    const double left = quiet_until - now;
    // Written as a negation so that a NaN difference also counts as not quiet.
    if (!(left > 0)) return 0;
    // Rounded up so that the last started minute still shows: 61 seconds left give 2, 5 seconds
    // give 1.
    const double minutes = std::ceil(left / 60);
    // Checked before the cast, because converting a double that doesn't fit into uint32_t is
    // undefined. An endless quiet time therefore reads as the largest number.
    if (minutes >= static_cast<double>(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(minutes);
}

// Only the first pair of that name is tried: if it is unreadable or above `max`, a later one with
// a good number doesn't count.
std::optional<uint64_t> first_unsigned_field(const FormPairs& pairs, std::string_view name, uint64_t max) {
    const auto text = first_field(pairs, name);
    if (!text) return std::nullopt;
    const auto n = parse_form_uint(*text);
    if (!n || *n > max) return std::nullopt;
    return *n;
}

void add_local_watch_routes(Router& router, ScreenTable& screens) {
    screens.add("gankers", [](const ScreenRequest&) { return render_gank_watch_screen(); });
    router.get("/localwatch/panel", [](Request, const ServerState&) -> Reply { return Reply::blocking(panel_reply); });
    router.get("/localwatch/state", [](Request, const ServerState&) -> Reply { return state_reply(); });
    router.post("/localwatch/ack", [](Request request, const ServerState&) -> Reply {
        auto pairs = read_form_pairs_input(request);
        if (!pairs) return std::move(pairs.error());
        // A missing or unreadable id is passed on as no id, not refused with an error.
        ack_local_alert(first_unsigned_field(*pairs, "id", std::numeric_limits<uint64_t>::max()));
        return json_reply(true, kGotItText, false);
    });
    router.post("/localwatch/quiet", [](Request, const ServerState&) -> Reply {
        // kQuietText spells out the 10 minutes, so it has to change together with kQuietMinutes.
        quiet_local_alerts(kQuietMinutes);
        return json_reply(true, kQuietText, false);
    });
    router.post("/localwatch/unquiet", [](Request, const ServerState&) -> Reply {
        unquiet_local_alerts();
        return json_reply(true, kListeningText, false);
    });
    router.post("/localwatch/copy", [](Request, const ServerState&) -> Reply { return Reply::blocking(copy_reply); });
    router.post("/localwatch/simulate", [](Request, const ServerState&) -> Reply { return Reply::blocking(simulate_reply); });
    router.post("/localwatch/check", [](Request, const ServerState&) -> Reply { return Reply::blocking(check_reply); });
    // The stored settings are read for the sound: database work, so a blocking task.
    router.post("/localwatch/test", [](Request request, const ServerState&) -> Reply {
        auto pairs = read_form_pairs_input(request);
        if (!pairs) return std::move(pairs.error());
        // Copied into a string of its own, since the form pairs are gone when the blocking task
        // runs. A missing field becomes an empty name.
        std::string sound(first_field(*pairs, "sound").value_or(""));
        std::optional<uint8_t> volume;
        // The limit of 255 keeps the cast from wrapping: "300" leaves the volume unset where it
        // would otherwise become 44.
        if (auto v = first_unsigned_field(*pairs, "volume", 255)) volume = static_cast<uint8_t>(*v);
        return Reply::blocking([sound = std::move(sound), volume] {
            test_alert_sound(sound, volume);
            return json_reply(true, kTestSoundText, false);
        });
    });
    router.post("/localwatch/settings", [](Request request, const ServerState&) -> Reply {
        auto pairs = read_form_pairs_input(request);
        if (!pairs) return std::move(pairs.error());
        return save_then_redirect(
            "/gankers",
            [pairs = std::move(*pairs)] {
                // This runs later than the handler, so it owns the pairs by move. A refused save
                // gets the same "Not saved: " prefix as the general failure text below.
                ActionOutcome outcome = local_watch_config_save(pairs);
                if (!outcome.ok) outcome.message = std::string(kNotSavedPrefix) + outcome.message;
                return outcome;
            },
            std::string(kNotSavedPrefix) + std::string(kSaveFailedText));
    });
}

}  // namespace vantrel::app
