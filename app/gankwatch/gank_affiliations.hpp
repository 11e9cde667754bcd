// The current corporation and alliance of pilots, from ESI's affiliation lookup
// with an hour-long process-wide cache. The gank watch's own-groups check and,
// outside the watch, the market pages (one pilot per corporation) call it.
#pragma once
#include "domain/gankwatch/ganker_ranking.hpp"

#include <cstdint>
#include <span>
#include <unordered_map>

namespace vantrel::app {

// A pilot's current corporation and alliance, as the ganker rules read them.
using Affiliation = domain::Affiliation;

// How long an affiliation read from ESI serves without asking again.
inline constexpr double kAffiliationLifeSeconds = 3600;
// ESI takes at most this many ids in one affiliation request.
inline constexpr size_t kAffiliationIdsPerRequest = 1000;

// Every asked id known from the cache (older entries too while the page may
// show stale data) or from ESI; ids ESI didn't answer are absent. Never fails.
std::unordered_map<int64_t, Affiliation> gank_affiliations_refresh(std::span<const int64_t> character_ids);

// For tests: forgets every cached affiliation.
void reset_affiliation_cache_for_tests();

}  // namespace vantrel::app
