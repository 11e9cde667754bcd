// The gank watch's history sweep: when the watch area or its window is new it
// loads the last `days` days of ganks of every system of the area from
// zKillboard, resuming where an earlier pass stopped; afterwards it re-reads
// the regions' last three hours. Each pass then prunes the kill store, records
// its zKillboard errors for the page and starts a contact marking round. The
// gank-sweep job runs it every 600 s, and a settings change starts one pass on
// a thread of its own.
#pragma once
#include <boost/json/value.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vantrel::app {

inline constexpr int kSystemPages = 10;
inline constexpr int kRegionPages = 5;
inline constexpr size_t kFullPage = 200;
inline constexpr int64_t kRecentSeconds = 10800;
inline constexpr double kPagePause = 1.5;

// How far the history load under way has got, for the page.
struct SweepProgress {
    bool loading = false;
    uint64_t done = 0;    // systems finished before the one being read
    uint64_t total = 0;   // systems of the load
    bool operator==(const SweepProgress&) const = default;
};
SweepProgress sweep_progress();

// One pass; a pass that finds another running returns at once. Blocks for the
// whole pass (minutes, for a new area).
void gank_sweep();

// Starts one pass on a thread of its own without waiting for it; false (with
// its ERROR line) when no thread could be started.
bool spawn_gank_sweep();

// zKillboard's entries as killmails the gank rules read: an entry that carries
// its killmail as it is; one that lists only the id and hash, completed with the
// killmail ESI keeps for good (zKillboard's "zkb" beside its members). An entry
// without a usable hash, or whose killmail can't be read, is left out.
std::vector<boost::json::value> killmails_of_entries(std::span<const boost::json::value> entries);

}  // namespace vantrel::app
