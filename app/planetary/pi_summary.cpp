/*
 * Builds the home page's planet card from two sources: the shared all-systems report, for its time
 * only, and the saved restart record, for the colonies. One pass over the colonies sorts them into
 * stopped, due and neither, and the notice text is made from those totals.
 */
#include "app/planetary/pi_summary.hpp"

#include "app/pagekit/home_summaries.hpp"
#include "app/pagekit/page_clock.hpp"
#include "app/planetary/pi_settings.hpp"
#include "app/planetary/pi_state.hpp"
#include "app/planetary/pi_views.hpp"
#include "domain/planetary/colony_rules.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <mutex>
#include <set>

namespace vantrel::app {

namespace {

// When the all-systems report was made, if there is one.
std::optional<double> all_systems_scanned_at() {
    // The views are shared, so the lock is held until the time has been copied out.
    std::scoped_lock lock(pi_shared_lock());
    const auto& views = pi_shared().views;
    if (auto it = views.find(""); it != views.end()) return it->second->scanned_at;
    return std::nullopt;
}

}  // namespace

PiSummary pi_summary() {
    PiSummary out;
    if (const auto at = all_systems_scanned_at()) {
        out.has_report = true;
        out.scanned_at = *at;
    }
    const RestartState state = pi_restart_state_load();
    out.colonies = state.colonies.size();
    const double now = std::max(0.0, page_now());
    const double lead = domain::restart_lead_seconds(stored_restart_lead_hours());

    uint64_t collected = 0;
    double earliest = 0;
    std::set<std::string> pilots;
    for (const Colony& c : state.colonies) {
        if (!c.first_stop) continue;
        const double stop = *c.first_stop;
        // With a lead of 14400 seconds, a colony that stops in 10800 is due and one that stops in
        // 18000 is passed over. One stopping exactly now counts as stopped, and one exactly at the
        // lead is still due.
        if (now >= stop) {
            ++out.stopped;
        } else if (stop - now > lead) {
            continue;
        }
        // The first collected colony sets the value outright; a plain minimum would stay at the
        // initial 0.
        earliest = collected == 0 ? stop : std::min(earliest, stop);
        ++collected;
        pilots.insert(c.pilot);
    }
    if (collected == 0) return out;
    // The title counts both groups: with 3 collected and 1 stopped, due is 2 and the title says 3.
    out.due = collected - out.stopped;
    const std::string names = fmt::format("{}", fmt::join(pilots, ", "));
    PiNotice notice;
    notice.title = fmt::format("Restart {} colon{}", collected, collected == 1 ? "y" : "ies");
    notice.detail = now >= earliest ? fmt::format("{} stopped · {}", out.stopped, names)
                                    : fmt::format("first ends in {} · {}",
                                                  domain::format_duration_minutes(earliest - now), names);
    out.notice = std::move(notice);
    return out;
}

void install_pi_summary() {
    // Every page's shell asks: only the report's time, not the colonies' records.
    set_scan_finished_reader(ScanAge::Planets, all_systems_scanned_at);
}

}  // namespace vantrel::app
