/*
 * Fills the kill store from zKillboard and then runs the marking tick, one pass at a time under
 * sweep_lock. A pass takes one of two ways: load_history walks the area system by system while the
 * saved state isn't marked as loaded for this area's key, and recheck_regions afterwards reads
 * only recent kills by region. Both hand their pages to store_page, which completes, filters and
 * stores the kills. Load progress is kept twice: in the saved state, so a later pass can resume,
 * and in a memory slot that the page reads.
 */
#include "app/gankwatch/history_sweep.hpp"

#include "app/gankwatch/area_lookup.hpp"
#include "app/gankwatch/contact_marking.hpp"
#include "app/gankwatch/gank_clock.hpp"
#include "app/gankwatch/gank_state.hpp"
#include "app/gankwatch/kill_store.hpp"
#include "app/gankwatch/watch_hooks.hpp"
#include "app/gankwatch/zkill_client.hpp"
#include "app/server/workers.hpp"
#include "base/json_util.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/esi/static_cache.hpp"
#include "domain/gankwatch/killmail_rules.hpp"

#include <boost/json/object.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>

namespace vantrel::app {

namespace json = boost::json;

namespace {

std::mutex& sweep_lock() {
    static auto* lock = new std::mutex;   // a pass on an owned thread may still run at exit
    return *lock;
}

// Has its own lock because a pass holds sweep_lock for its whole run; a page asking for the
// progress would otherwise wait until the sweep ended.
struct ProgressSlot {
    std::mutex lock;
    SweepProgress progress;
};

ProgressSlot& progress_slot() {
    static auto* p = new ProgressSlot;
    return *p;
}

void set_progress(SweepProgress p) {
    std::lock_guard hold(progress_slot().lock);
    progress_slot().progress = p;
}

// Clears only the flag and leaves the last figures, so readers must check loading before they use
// done and total.
void end_loading() {
    std::lock_guard hold(progress_slot().lock);
    progress_slot().progress.loading = false;
}

// A failed save is logged and the pass goes on; kills already stored don't depend on it.
void save_or_warn(const std::function<bool(domain::State&)>& change) {
    auto saved = gank_state_update(change);
    if (!saved) log_state_not_saved(saved.error());
}

// Entries come in two shapes with the kill's details included: nested under "esi", or with
// killmail_time at the top level. Anything else has to be fetched.
bool carries_killmail(const json::value& entry) {
    const json::value* esi = json_member(entry, "esi");
    return (esi && esi->is_object()) || json_member(entry, "killmail_time");
}

// A page's entries, pages other than arrays (and "not found") being empty.
std::vector<json::value> entries_of(const std::optional<json::value>& page) {
    if (!page || !page->is_array()) return {};
    return {page->get_array().begin(), page->get_array().end()};
}

// The kills of one page stored; gives (entries on the page, kills kept).
std::pair<size_t, size_t> store_page(const std::optional<json::value>& page, const domain::WatchArea& area,
                                     std::string_view window_start) {
    const auto entries = entries_of(page);
    const auto killmails = killmails_of_entries(entries);
    // Drops kills outside the area or the window. The gap between entries and kept kills tells
    // load_history when to stop paging.
    const auto kept = gank_kills_from_killmails(killmails, area, window_start);
    (void)insert_gank_kills(kept);
    return {entries.size(), kept.size()};
}

std::string zkill_problem(const Error& e) { return "zKillboard: " + e.text; }

// Loads each system's history in id order from where the last load of this key
// stopped; true once every system is done.
bool load_history(const std::string& api, const domain::WatchArea& area, std::string_view window_start,
                  std::vector<std::string>& errors) {
    std::vector<int64_t> systems(area.area.begin(), area.area.end());
    // The resume point is only a count, so it means the same systems next time only if the order
    // is the same on every run.
    std::ranges::sort(systems);
    const domain::State resume = gank_state_load();
    // With 5 systems saved as done out of 12, loading resumes at index 5, the sixth system.
    // Another area key starts from 0, and the min keeps a saved count from going past the list.
    size_t done = resume.loading_key == area.key ? static_cast<size_t>(std::min<uint64_t>(resume.loading_done, systems.size())) : 0;
    for (; done < systems.size(); ++done) {
        set_progress({true, done, systems.size()});
        for (int page = 1; page <= kSystemPages; ++page) {
            auto got = zkill_get(fmt::format("{}/systemID/{}/ganked/page/{}/", api, systems[done], page));
            if (!got) {
                // The system in progress isn't counted as done, so the next pass reads it again
                // from page 1.
                errors.push_back(zkill_problem(got.error()));
                end_loading();
                return false;
            }
            gank_sleep(kPagePause);
            const auto [held, kept] = store_page(*got, area, window_start);
            // A short page is the last; so is one that reached past the window
            // or held kills that are no ganks of the area.
            if (held < kFullPage || kept < held) break;
        }
        // Saved after each system, so an interrupted load repeats at most one of them.
        save_or_warn([&](domain::State& s) {
            s.loading_key = area.key;
            s.loading_done = done + 1;
            return true;
        });
    }
    end_loading();
    // Marking this key as loaded is what switches later passes to recheck_regions. A changed area
    // has a different key and so triggers a new load.
    save_or_warn([&](domain::State& s) {
        s.loaded = area.key;
        return true;
    });
    return true;
}

// Here only a short page ends the paging: a region also holds kills outside the area, so fewer
// kept than held is normal. The first failed request ends the whole re-check.
void recheck_regions(const std::string& api, const domain::WatchArea& area, std::string_view window_start,
                     std::vector<std::string>& errors) {
    for (int64_t region : area.regions) {
        for (int page = 1; page <= kRegionPages; ++page) {
            auto got = zkill_get(
                fmt::format("{}/regionID/{}/highsec/pastSeconds/{}/page/{}/", api, region, kRecentSeconds, page));
            if (!got) {
                errors.push_back(zkill_problem(got.error()));
                return;
            }
            const auto [held, kept] = store_page(*got, area, window_start);
            gank_sleep(kPagePause);
            if (held < kFullPage) break;
        }
    }
}

void sweep_once() {
    const domain::Cfg cfg = gank_cfg_load();
    if (!cfg.enabled) {
        (void)gank_watch_tick(false);
        return;
    }
    // Leaves before anything is written, so the saved sweep time and errors stay as they were.
    if (!gank_pilot_in_empire_space()) return;
    auto area = watch_area(cfg);
    if (!area) {
        save_or_warn([&](domain::State& s) {
            // Replaces the error list but not sweep_at, as no sweep took place.
            s.errors = {area.error().text};
            return true;
        });
        return;
    }
    const std::string window_start = window_start_text(cfg.days);
    std::vector<std::string> errors;
    auto state = gank_state_read_current();
    if (!state) return;

    if (auto api = zkill_api_base(); !api) {
        errors.push_back(zkill_problem(api.error()));
    } else if (state->loaded != area->key) {
        (void)load_history(*api, *area, window_start, errors);
    } else {
        recheck_regions(*api, *area, window_start, errors);
    }
    prune_gank_kills(window_start);
    // The error list is written even when empty, which clears the problems of an earlier pass.
    save_or_warn([&](domain::State& s) {
        s.sweep_at = format_unix_time(gank_now());
        s.errors = errors;
        s.errors_at = s.sweep_at;
        return true;
    });
    (void)gank_watch_tick(false);
}

}  // namespace

SweepProgress sweep_progress() {
    std::lock_guard hold(progress_slot().lock);
    return progress_slot().progress;
}

// A call that finds a pass running returns at once instead of queueing, so the job and
// spawn_gank_sweep can't run two passes side by side.
void gank_sweep() {
    std::unique_lock running(sweep_lock(), std::try_to_lock);
    if (!running.owns_lock()) return;
    sweep_once();
}

bool spawn_gank_sweep() { return spawn_detached("gank_watch_poll_thread", gank_sweep); }

// Keeps the order of the entries and leaves out those that can't be completed, so the result may
// be shorter than the input.
std::vector<json::value> killmails_of_entries(std::span<const json::value> entries) {
    std::vector<json::value> out;
    // Built for the first entry that needs them.
    std::optional<core::EsiResult<core::EsiClient>> client;
    std::optional<core::StaticCache> cache;
    for (const json::value& entry : entries) {
        if (carries_killmail(entry)) {
            out.push_back(entry);
            continue;
        }
        const auto route = domain::killmail_route(entry);
        if (!route) continue;
        if (!client) client = core::esi_client_public();
        // A client that couldn't be made isn't tried again in this call, but entries that carry
        // their own details still get through.
        if (!*client) continue;
        if (!cache) cache = core::open_static_cache();
        auto killmail = core::static_fetch(*cache, **client, *route);
        if (!killmail || !killmail->is_object()) continue;
        json::object completed = killmail->get_object();
        // The fetched killmail takes the entry's place, so zKillboard's own block has to be copied
        // over or it would be lost.
        if (const json::value* zkb = json_member(entry, "zkb")) completed["zkb"] = *zkb;
        out.emplace_back(std::move(completed));
    }
    return out;
}

}  // namespace vantrel::app
