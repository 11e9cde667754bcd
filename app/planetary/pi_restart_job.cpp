/*
 * Gathers all reminders of one pass into at most two desktop notices, one listing stopped colonies
 * and one listing colonies about to stop, however many there are. The domain rules pick the
 * reminders from the colonies and the marks of earlier notices; this code words them, shows them
 * and saves the marks. The restart lock is held from load to save, so another holder of it can't
 * change the state in between.
 */
#include "app/planetary/pi_restart_job.hpp"

#include "app/pagekit/page_clock.hpp"
#include "app/planetary/pi_settings.hpp"
#include "app/planetary/pi_state.hpp"
#include "app/server/workers.hpp"
#include "app/records/settings_values.hpp"
#include "core/storage/logger.hpp"
#include "domain/planetary/colony_rules.hpp"
#include "platform/toast.hpp"

#include <boost/json/value.hpp>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace vantrel::app {

namespace {

constexpr std::string_view kLogTarget = "vantrel::planetary";

std::string colonies_word(size_t n) { return n == 1 ? "colony" : "colonies"; }

// A notice that throws is lost alone: the marks are saved all the same, so it is
// not shown again.
void show_safely(const NoticeShow& show, const std::string& title, const std::string& body) {
    try {
        show(title, body, platform::kToastReminderSound);
    } catch (const std::exception& e) {
        core::log_warn(kLogTarget, "a PI restart notice failed: {}", e.what());
    } catch (...) {
        core::log_warn(kLogTarget, "a PI restart notice failed");
    }
}

}  // namespace

void pi_restart_pass(const NoticeShow& show) {
    std::scoped_lock lock(pi_restart_lock());
    auto loaded = pi_restart_state_for_edit();
    if (!loaded) return;
    RestartState& state = *loaded;
    if (state.colonies.empty() && state.toasted.empty()) return;

    const double lead = domain::restart_lead_seconds(stored_restart_lead_hours());
    const double now = std::max(0.0, page_now());   // a clock before 1970 reads 0
    const auto reminders =
        domain::pi_restart_reminders(std::span<const Colony>(state.colonies), now, lead, state.toasted);

    std::vector<std::string> stopped, due;
    for (const domain::Reminder& r : reminders) {
        // A reminder carries a position, not a copy, so state.colonies must keep its order and
        // size between the reminder call and this loop.
        const Colony& c = state.colonies[r.position];
        if (r.stopped) {
            stopped.push_back(fmt::format("{} {}", c.pilot, c.planet));
        } else {
            // The time left is the stop time less now: a stop 5,400 seconds ahead is formatted
            // from 5,400. Without a stop time it is formatted from 0.
            due.push_back(fmt::format("{} {} in {}", c.pilot, c.planet,
                                      domain::format_duration_minutes(c.first_stop.value_or(now) - now)));
        }
    }
    if (!stopped.empty())
        show_safely(show, fmt::format("PI stopped: {} {}", stopped.size(), colonies_word(stopped.size())),
                    fmt::format("Restart the extractors: {}.", fmt::join(stopped, ", ")));
    if (!due.empty())
        show_safely(show, fmt::format("PI restart due: {} {}", due.size(), colonies_word(due.size())),
                    fmt::format("Extractors stop: {}.", fmt::join(due, ", ")));
    // Saving comes after the notices, so a pass cut short before this line leaves its marks
    // unsaved. It runs even when neither list has an entry.
    pi_restart_state_save(state);
}

void run_planetary_job(std::string_view name) {
    // Notice programs still running at the end are left to the system; those that
    // have ended by then are reaped, whichever feature started them.
    static std::once_flag reap_at_end;
    // Registered on the first call for any job name, and once however often jobs run.
    std::call_once(reap_at_end, [] { at_shutdown("reaping desktop notices", [] { (void)platform::reap_toasts(); }); });
    if (name == "pi-restart") pi_restart_pass(platform::show_toast);
}

}  // namespace vantrel::app
