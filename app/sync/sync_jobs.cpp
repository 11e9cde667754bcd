/*
 * Runs the sync jobs by name, logs their problems without repeating them, and starts scans when
 * the characters file gains a pilot. The state between runs sits in three objects, each with its
 * own mutex: the last problem text per job, the last look at the characters file, and the
 * registered scan starters. On a tracker run, check_new_characters compares the file with the last
 * look, then calls the starters and brings the listed jobs forward. Starters have to be registered
 * before that look, as a pilot is reported as added only once.
 */
#include "app/sync/sync_jobs.hpp"

#include "app/sync/finance_sync.hpp"
#include "app/sync/mining_sync.hpp"
#include "app/sync/networth.hpp"
#include "app/server/jobs.hpp"
#include "app/wormhole/tracker.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"
#include "core/storage/logger.hpp"

#include <array>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

namespace vantrel::app {

namespace {

// Holds each job's last joined problem text, empty after a run without problems. The std::less<>
// comparison lets a string_view be looked up without building a string.
struct ProblemLog {
    std::mutex mu;
    std::map<std::string, std::string, std::less<>> last;
};

ProblemLog& problem_log() {
    static ProblemLog* log = new ProblemLog;   // jobs may still run while statics go
    return *log;
}

// What the last look at the characters file saw. Until `checked` is set, `count` is no baseline,
// so its 0 must not be compared with.
struct CharacterWatch {
    std::mutex mu;
    bool checked = false;
    bool present = false;
    std::filesystem::file_time_type written{};
    size_t count = 0;
};

CharacterWatch& character_watch() {
    static CharacterWatch* watch = new CharacterWatch;
    return *watch;
}

// One slot per scan, indexed by the enum's value, so the enum's order is the start order and Count
// gives the size.
struct PilotScans {
    std::mutex mu;
    std::array<std::function<void()>, static_cast<size_t>(NewPilotScan::Count)> start;
};

PilotScans& pilot_scans() {
    static PilotScans* scans = new PilotScans;
    return *scans;
}

void start_pilot_scans() {
    std::array<std::function<void()>, static_cast<size_t>(NewPilotScan::Count)> starters;
    {
        auto& s = pilot_scans();
        std::scoped_lock lock(s.mu);
        // The starters are copied under the lock and called after it is released, so a slow one
        // holds up no registration and one that calls set_new_pilot_scan can't deadlock.
        starters = s.start;
    }
    // One starter that fails must not keep the others from starting.
    for (size_t i = 0; i < starters.size(); ++i) {
        if (!starters[i]) continue;
        try {
            starters[i]();
        } catch (const std::exception& e) {
            core::log_error(kSyncLogTarget, "a scan for the new character failed to start: {}", e.what());
        } catch (...) {
            core::log_error(kSyncLogTarget, "a scan for the new character failed to start");
        }
    }
}

}  // namespace

void note_job_problems(std::string_view name, std::span<const std::string> problems) {
    std::string joined;
    for (const auto& p : problems) {
        if (!joined.empty()) joined.push_back(' ');
        joined += p;
    }
    auto& log = problem_log();
    std::scoped_lock lock(log.mu);
    auto it = log.last.find(name);
    // Runs giving "a", "a", nothing, "a" log the first and the last: the empty run is stored as
    // well, which makes the last one a change.
    const bool changed = it == log.last.end() || it->second != joined;
    if (!joined.empty() && changed) core::log_warn(kSyncLogTarget, "{}: {}", name, joined);
    if (it == log.last.end())
        log.last.emplace(std::string(name), std::move(joined));
    else
        it->second = std::move(joined);
}

size_t character_count() {
    auto store = core::load_characters();
    if (!store) return 0;
    return core::list_characters(*store).size();
}

void check_new_characters() {
    const std::filesystem::path file = core::config()->characters_file;
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(file, ec);
    const bool present = !ec;

    bool added = false;
    {
        auto& w = character_watch();
        std::scoped_lock lock(w.mu);
        // The file is parsed only when its write time or its presence has changed; a file that is
        // still missing also ends the look here.
        if (w.checked && w.present == present && (!present || w.written == written)) return;
        const size_t count = character_count();
        // Going from 2 pilots to 3 starts the scans; going from 3 to 2 only updates the stored
        // count.
        added = w.checked && count > w.count;
        w.checked = true;
        w.present = present;
        w.written = present ? written : std::filesystem::file_time_type{};
        w.count = count;
    }
    // The watch's lock is released by now, so the starters and jobs run without holding up another
    // look.
    if (!added) return;
    core::log_info(kSyncLogTarget, "{}", kCharacterAddedText);
    start_pilot_scans();
    // The hourly syncs' last runs may have come before the pilot: their pages
    // would stay empty for up to an hour.
    for (std::string_view job : kJobsRunForANewPilot) (void)run_job_soon(job);
}

void set_new_pilot_scan(NewPilotScan scan, std::function<void()> start) {
    auto& s = pilot_scans();
    std::scoped_lock lock(s.mu);
    // at() throws std::out_of_range for Count or any value beyond it.
    s.start.at(static_cast<size_t>(scan)) = std::move(start);
}

void run_sync_job(std::string_view name) {
    if (name == "finance-sync") {
        note_job_problems(name, finance_sync());
    } else if (name == "mining-sync") {
        note_job_problems(name, mining_sync());
    } else if (name == "tracker") {
        // The watch comes first, so a new pilot's scans are started before the location run
        // begins.
        check_new_characters();
        live_location_record();
    }
}

void reset_sync_jobs_for_tests() {
    {
        auto& log = problem_log();
        std::scoped_lock lock(log.mu);
        log.last.clear();
    }
    {
        auto& w = character_watch();
        std::scoped_lock lock(w.mu);
        w.checked = false;
        w.present = false;
        w.written = {};
        w.count = 0;
    }
    auto& s = pilot_scans();
    std::scoped_lock lock(s.mu);
    for (auto& f : s.start) f = nullptr;
}

}  // namespace vantrel::app
