#include "app/character/pilot_briefs.hpp"

#include "app/character/character_summary.hpp"
#include "app/character/parallel_summaries.hpp"
#include "app/pagekit/page_clock.hpp"
#include "app/server/workers.hpp"
#include "core/esi/request_tracker.hpp"

#include <fmt/format.h>

#include <atomic>
#include <bit>
#include <memory>

namespace vantrel::app {
namespace {

// True while a refresh started here runs; at most one does.
std::atomic<bool> summary_refresh_running{false};

// Clears the flag when the last holder lets go: the refresh's end, a throw out
// of it, or a thread that never started.
struct RefreshFlagRelease {
    ~RefreshFlagRelease() { summary_refresh_running.store(false); }
};

PilotBrief brief_of(const CharacterSummary& s) {
    PilotBrief b;
    b.wallet = s.wallet;
    b.system = s.system;
    b.ship = s.ship;
    if (!s.queue.empty()) b.training = fmt::format("{} {}", s.queue.front().skill, s.queue.front().finished_level);
    b.solar_system_id = s.solar_system_id;
    b.queue_minutes_left = s.queue_minutes_left;
    b.online = s.online;
    b.queue_paused = s.queue_paused;
    return b;
}

}  // namespace

void summary_refresh_thread(const std::vector<int64_t>& stale_ids) {
    (void)summaries_in_parallel(stale_ids, core::track_current());
}

std::map<int64_t, PilotBrief> cached_pilot_briefs(const std::vector<int64_t>& ids) {
    if (core::track_mode() == core::TrackMode::DemandFresh) (void)summaries_in_parallel(ids, core::track_current());

    const double now = std::max(page_now(), 0.0);
    const bool note_for_page = core::track_allows_stale();
    std::map<int64_t, PilotBrief> out;
    std::vector<int64_t> stale;
    visit_cached_summaries(ids, [&](int64_t id, const CharacterSummary* s) {
        if (!s) {
            core::track_mark_stale();
            stale.push_back(id);
            return;
        }
        // The entry's build time stands for its body, so a rebuilt summary changes the page's stamp.
        if (note_for_page)
            core::track_note_reply(fmt::format("pilot:{}", id), std::bit_cast<uint64_t>(s->fetched_at),
                                   s->fetched_at + kSummaryFreshSeconds, now);
        if (now - s->fetched_at >= kSummaryFreshSeconds) stale.push_back(id);
        out.insert_or_assign(id, brief_of(*s));
    });

    if (core::track_is_active() || stale.empty() || summary_refresh_running.exchange(true)) return out;
    auto release = std::make_shared<RefreshFlagRelease>();
    (void)spawn_detached("summary refresh",
                         [release = std::move(release), stale = std::move(stale)] { summary_refresh_thread(stale); });
    return out;
}

}  // namespace vantrel::app
