// A few facts per pilot for pages that list every pilot (the home page's pilot
// list), copied from the shared summary cache without waiting for ESI, and the
// one background refresh that keeps those summaries fresh for the next render.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::app {

struct PilotBrief {
    std::optional<double> wallet;
    std::string system;
    std::string ship;
    std::string training;   // "{skill} {level}" of the queue's first entry; empty without one
    int64_t solar_system_id = 0;
    double queue_minutes_left = 0;
    bool online = false;
    bool queue_paused = false;
    bool operator==(const PilotBrief&) const = default;
};

// The briefs of the ids that have a cached summary, of any age. A tracker that
// demands fresh data has every summary rebuilt first; under one that allows
// stale data each entry counts for the page as the route "pilot:{id}". Without
// a tracker, old or missing summaries start one background refresh, unless one
// runs already. Never fails.
std::map<int64_t, PilotBrief> cached_pilot_briefs(const std::vector<int64_t>& ids);

// The body of that refresh: every pilot's summary read again, untracked, and
// kept by the summary cache.
void summary_refresh_thread(const std::vector<int64_t>& stale_ids);

}  // namespace vantrel::app
