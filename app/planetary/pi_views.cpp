/*
 * Runs PI scans on a background worker and keeps the finished report of each view in a shared map.
 * A request goes through start_pi_view_worker, which lets one worker run at a time and turns
 * further requests into a single rerun flag. The worker scans the views in order, stores each
 * report or its error, clears the running mark and then starts a refresh if the flag was set. Page
 * code reads the same state through shared pointers to const reports, so a report in use survives
 * being replaced.
 */
#include "app/planetary/pi_views.hpp"

#include "app/planetary/pi_scan.hpp"
#include "app/planetary/pi_settings.hpp"
#include "app/planetary/pi_templates.hpp"
#include "app/planetary/scan_readers.hpp"
#include "app/server/jobs.hpp"
#include "app/server/workers.hpp"
#include "app/starmap/star_map.hpp"
#include "app/sync/sync_jobs.hpp"
#include "base/json_read.hpp"
#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "core/storage/logger.hpp"

#include <atomic>
#include <exception>
#include <utility>

namespace vantrel::app {

namespace {

constexpr std::string_view kLogTarget = "vantrel::planetary";

// Set under the views lock while a worker runs, and taken by that worker after it has cleared the
// running mark. Many requests during one run lead to one refresh.
std::atomic<bool>& rerun_requested() {
    static std::atomic<bool> flag{false};
    return flag;
}

// Replaceable scan and thread-start functions. Callers copy them out under the lock and call them
// after it is released.
struct Seams {
    std::mutex mu;
    PiScanFn scan;
    PiThreadStart start;
};

Seams& seams() {
    static Seams* s = new Seams;
    return *s;
}

PiScanFn current_scan() {
    std::scoped_lock lock(seams().mu);
    if (seams().scan) return seams().scan;
    return [](const PiView& view) { return pi_scan_run(view); };
}

PiThreadStart current_start() {
    std::scoped_lock lock(seams().mu);
    if (seams().start) return seams().start;
    return [](std::function<void()> body) { return spawn_detached("PI view worker", std::move(body)); };
}

// A scan that throws is one failed view: the worker goes on with the next.
Result<PiReport> scan_contained(const PiScanFn& scan, const PiView& view) {
    try {
        return scan(view);
    } catch (const std::exception& e) {
        core::log_error(kLogTarget, "the PI scan of \"{}\" failed: {}", pi_view_key(view), e.what());
    } catch (...) {
        core::log_error(kLogTarget, "the PI scan of \"{}\" failed", pi_view_key(view));
    }
    return fail(std::string(kPiScanStoppedText));
}

// A failed scan only sets the error text, so the last good report for that view stays in place.
void store_outcome(const PiView& view, Result<PiReport> outcome) {
    // Held through the template write as well. The mutex is not recursive, so pi_templates_write
    // must never take this lock itself.
    std::scoped_lock lock(pi_shared_lock());
    PiShared& shared = pi_shared();
    if (!outcome) {
        shared.error = outcome.error().text;
        return;
    }
    PiReport report = std::move(*outcome);
    // Only the view without a chosen system writes templates by itself. A write failure is kept in
    // the report, which is stored all the same.
    if (!view) {
        auto written = pi_templates_write(report.templates);
        if (written) {
            report.templates_written = std::move(*written);
        } else {
            report.template_error = written.error().text;
        }
    }
    shared.views[pi_view_key(view)] = std::make_shared<const PiReport>(std::move(report));
}

}  // namespace

// Never destroyed, like the state it guards, so a detached worker can still lock it while the
// process exits.
std::mutex& pi_shared_lock() {
    static std::mutex* mu = new std::mutex;
    return *mu;
}

PiShared& pi_shared() {
    static PiShared* shared = new PiShared;
    return *shared;
}

// Lowercased so that spellings differing only in case share one entry.
std::string pi_view_key(const PiView& view) { return view ? lower_name(*view) : std::string(); }

void pi_status_set(std::string_view text) {
    std::scoped_lock lock(pi_shared_lock());
    pi_shared().status = std::string(text);
}

// The shared pointer is copied under the lock, so the caller can read the report without it. Null
// means that no scan has stored this view yet.
std::shared_ptr<const PiReport> pi_view_report(std::string_view key) {
    std::scoped_lock lock(pi_shared_lock());
    const auto& views = pi_shared().views;
    const auto it = views.find(std::string(key));
    return it == views.end() ? nullptr : it->second;
}

void start_pi_view_worker(std::vector<PiView> views) {
    {
        std::scoped_lock lock(pi_shared_lock());
        PiShared& shared = pi_shared();
        if (shared.running) {
            // The list passed in is dropped here; the later refresh builds its own from the
            // settings saved by then.
            rerun_requested().store(true);
            return;
        }
        // Marked as running before the thread starts, under the same lock as the check, so two
        // callers can't both start a worker.
        shared.running = true;
        shared.status = std::string(kPiReadingPlanetsText);
        shared.error.clear();
    }
    bool started = false;
    try {
        // Called without the lock, which the worker needs for itself. If starting fails, the code
        // below takes the running mark back; otherwise later requests would just set the rerun
        // flag.
        started = current_start()([views = std::move(views)] { pi_view_worker(views); });
    } catch (const std::exception& e) {
        core::log_error(kLogTarget, "the PI view worker could not start: {}", e.what());
    }
    if (started) return;
    core::log_error(kLogTarget, "the PI view worker thread could not start");
    std::scoped_lock lock(pi_shared_lock());
    PiShared& shared = pi_shared();
    shared.running = false;
    shared.status.clear();
    shared.error = std::string(kPiScanStoppedText);
}

void pi_view_worker(const std::vector<PiView>& views) {
    const PiScanFn scan = current_scan();
    for (const PiView& view : views) {
        try {
            // Nothing may escape the loop: an exception would skip the step that clears the
            // running mark.
            store_outcome(view, scan_contained(scan, view));
        } catch (...) {
            core::log_error(kLogTarget, "storing the PI view \"{}\" failed", pi_view_key(view));
        }
    }
    {
        std::scoped_lock lock(pi_shared_lock());
        pi_shared().running = false;
        pi_shared().status.clear();
    }
    // The exchange reads and clears the flag in one step, and it comes after the running mark is
    // cleared so that the new start is not turned away.
    if (rerun_requested().exchange(false)) spawn_pi_view_refresh();
}

void spawn_pi_view_refresh() {
    const PiSettings settings = pi_settings_load();
    // The view of all systems comes first and is always scanned; the chosen system, if any,
    // follows.
    std::vector<PiView> views{std::nullopt};
    if (auto current = pi_current_view(settings.systems)) views.emplace_back(std::move(*current));
    start_pi_view_worker(std::move(views));
}

// The setting holds a JSON string. Missing, unreadable or no longer listed values give nothing,
// and a match returns the spelling from the list, not the stored one.
std::optional<std::string> pi_current_view(const std::vector<std::string>& systems) {
    auto stored = core::setting_text(core::db_path(), kPiViewSettingKey);
    if (!stored || !*stored) return std::nullopt;
    auto value = parse_json(**stored);
    if (!value || !value->is_string()) return std::nullopt;
    const std::string wanted = std::string(trim_white_space(std::string_view(value->get_string())));
    for (const std::string& system : systems) {
        if (ascii_iequals(system, wanted)) return system;
    }
    return std::nullopt;
}

// Takes the first view in map order that contains the pilot, so it can answer from an older report
// when views were scanned at different times.
std::optional<LastSkills> last_known_skills(int64_t character_id) {
    std::scoped_lock lock(pi_shared_lock());
    for (const auto& [key, report] : pi_shared().views) {
        for (const PiPilot& p : report->pilots) {
            if (p.character_id == character_id)
                return LastSkills{p.command_center_level, p.colony_limit, p.customs_level};
        }
    }
    return std::nullopt;
}

void install_pi_view_refresh() {
    set_job_work("pi-scan", spawn_pi_view_refresh);
    set_new_pilot_scan(NewPilotScan::PlanetaryView, spawn_pi_view_refresh);
    (void)set_star_map_follow_up(StarMapFollowUp::PlanetaryView, spawn_pi_view_refresh);
}

void set_pi_scan_for_tests(PiScanFn scan) {
    std::scoped_lock lock(seams().mu);
    seams().scan = std::move(scan);
}

void set_pi_thread_start_for_tests(PiThreadStart start) {
    std::scoped_lock lock(seams().mu);
    seams().start = std::move(start);
}

// Clears the views and the rerun flag, but leaves the test functions for scanning and starting as
// they are.
void reset_pi_views_for_tests() {
    {
        std::scoped_lock lock(pi_shared_lock());
        pi_shared() = PiShared{};
    }
    rerun_requested().store(false);
}

}  // namespace vantrel::app
