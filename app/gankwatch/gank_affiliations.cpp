/*
 * Splits the asked ids into those the cache can answer and those to fetch, then posts the rest to
 * ESI in batches and stores what comes back. The cache is shared by all threads; its lock covers
 * only the reading and writing of entries and is not held during a request.
 */
#include "app/gankwatch/gank_affiliations.hpp"

#include "base/json_util.hpp"
#include "base/siphash.hpp"
#include "core/esi/esi_clock.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/esi/request_tracker.hpp"

#include <boost/json/array.hpp>

#include <algorithm>
#include <mutex>
#include <vector>

namespace vantrel::app {

namespace {

struct CachedAffiliation {
    // The time the fetching call began, so an entry never counts as fresher than it is.
    double read_at = 0;
    Affiliation affiliation;
};

struct AffiliationCache {
    std::mutex lock;
    std::unordered_map<int64_t, CachedAffiliation> entries;
};

AffiliationCache& affiliation_cache() {
    static auto* cache = new AffiliationCache;   // outlives threads still asking at exit
    return *cache;
}

void note_cached_use(const CachedAffiliation& e, int64_t id, double now) {
    // Outside a tracked page there is nothing to tell. Otherwise the use is noted with the end of
    // the entry's life: read at 1000, it runs out at 4600.
    if (!core::track_is_active()) return;
    core::track_note_reply("gank:corps", siphash13_words(0, 0, uint64_t(id), uint64_t(e.affiliation.corporation_id)),
                           e.read_at + kAffiliationLifeSeconds, now);
}

}  // namespace

std::unordered_map<int64_t, Affiliation> gank_affiliations_refresh(std::span<const int64_t> character_ids) {
    const double now = core::esi_now();
    std::unordered_map<int64_t, Affiliation> out;
    std::vector<int64_t> to_fetch;
    // The tracker is told after the cache lock is let go: its own lock is taken
    // by pages that may then ask this cache.
    std::vector<std::pair<int64_t, CachedAffiliation>> used;
    {
        auto& cache = affiliation_cache();
        std::lock_guard lock(cache.lock);
        const bool stale_ok = core::track_allows_stale();
        for (int64_t id : character_ids) {
            auto it = cache.entries.find(id);
            // An entry aged 3599 seconds serves, one aged 3600 is fetched again unless stale data
            // is allowed. `used` takes copies, since the entries may change once the lock is gone.
            if (it != cache.entries.end() && (now - it->second.read_at < kAffiliationLifeSeconds || stale_ok)) {
                out[id] = it->second.affiliation;
                used.emplace_back(id, it->second);
            } else if (std::ranges::find(to_fetch, id) == to_fetch.end()) {
                to_fetch.push_back(id);
            }
        }
    }
    for (const auto& [id, entry] : used) note_cached_use(entry, id, now);
    if (to_fetch.empty()) return out;
    auto client = core::esi_client_public();
    if (!client) return out;
    // 2500 ids go out as 1000, 1000 and 500.
    for (size_t start = 0; start < to_fetch.size(); start += kAffiliationIdsPerRequest) {
        const size_t end = std::min(to_fetch.size(), start + kAffiliationIdsPerRequest);
        boost::json::array body;
        for (size_t i = start; i < end; ++i) body.push_back(to_fetch[i]);
        auto reply = core::esi_post_json(*client, "/characters/affiliation", body);
        // A failed batch leaves its ids absent from the result, and the next batches are still
        // tried.
        if (!reply || !*reply || !(*reply)->is_array()) continue;
        auto& cache = affiliation_cache();
        std::lock_guard lock(cache.lock);
        for (const auto& element : (*reply)->as_array()) {
            const int64_t id = json_i64_or_zero(element, "character_id");
            // A pilot in no alliance has no such member in the reply and gets 0.
            const Affiliation a{json_i64_or_zero(element, "corporation_id"), json_i64_or_zero(element, "alliance_id")};
            cache.entries[id] = {now, a};
            out[id] = a;
        }
    }
    return out;
}

void reset_affiliation_cache_for_tests() {
    auto& cache = affiliation_cache();
    std::lock_guard lock(cache.lock);
    cache.entries.clear();
}

}  // namespace vantrel::app
