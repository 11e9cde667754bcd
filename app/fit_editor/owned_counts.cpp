/*
 * Counts how many of each item type the player's characters own, outside fitted slots and
 * implants, and keeps the result in one process-wide entry. The entry serves while the character
 * list is the same and its lifetime hasn't run out. The lock is held during the ESI reads, so
 * callers arriving together wait for one rebuild instead of each starting their own.
 */
#include "app/fit_editor/owned_counts.hpp"

#include "app/fittings/fittings_clock.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/storage/character_store.hpp"

#include <fmt/format.h>

#include <limits>
#include <mutex>
#include <optional>

namespace vantrel::app {

namespace {

struct Entry {
    std::vector<int64_t> pilots;   // the character ids it was built for, in list order
    double built = 0;              // fittings_monotonic()
    double lifetime = 0;
    OwnedCounts counts;
};

struct OwnedCountsCache {
    std::mutex lock;
    std::optional<Entry> entry;
};

OwnedCountsCache& cache() {
    static auto* c = new OwnedCountsCache;   // a request may still ask while the program ends
    return *c;
}

// An unreadable store gives an empty list. Once it can be read again the ids differ from the
// cached ones, which forces a rebuild.
std::vector<int64_t> character_ids() {
    std::vector<int64_t> ids;
    auto store = core::load_characters();
    if (!store) return ids;
    for (const core::Character& c : core::list_characters(*store)) ids.push_back(c.character_id);
    return ids;
}

// False when the character's assets couldn't be read.
bool add_character_assets(OwnedCounts& counts, int64_t character_id) {
    auto client = core::esi_client_for_character(character_id);
    if (!client) return false;
    auto reply = core::esi_get_paged(*client, fmt::format("/characters/{}/assets", character_id));
    if (!reply) return false;
    count_owned_assets(counts, domain::assets_from_json(*reply));
    return true;
}

}  // namespace

void count_owned_assets(OwnedCounts& counts, const std::vector<domain::AssetItem>& items) {
    for (const domain::AssetItem& item : items) {
        if (item.location_flag.find("Slot") != std::string::npos || item.location_flag == "Implant") continue;
        // A quantity below 2, zero and negative ones included, counts as one item.
        const uint64_t add = item.quantity < 2 ? 1 : static_cast<uint64_t>(item.quantity);
        uint64_t& total = counts[item.type_id];
        // Stops at the largest value instead of wrapping round to a small count.
        total = add > std::numeric_limits<uint64_t>::max() - total ? std::numeric_limits<uint64_t>::max() : total + add;
    }
}

OwnedCounts owned_type_counts() {
    const std::vector<int64_t> ids = character_ids();
    OwnedCountsCache& c = cache();
    std::scoped_lock hold(c.lock);
    if (c.entry && c.entry->pilots == ids && fittings_monotonic() - c.entry->built < c.entry->lifetime)
        return c.entry->counts;

    Entry fresh{ids, 0, kOwnedCountsSeconds, {}};
    // One failed character shortens the lifetime of the whole entry; the counts of the others are
    // kept.
    for (int64_t id : ids)
        if (!add_character_assets(fresh.counts, id)) fresh.lifetime = kOwnedCountsRetrySeconds;
    // Stamped after the reads, so the time they take doesn't use up the lifetime.
    fresh.built = fittings_monotonic();
    c.entry = std::move(fresh);
    return c.entry->counts;
}

void reset_owned_counts_for_tests() {
    std::scoped_lock hold(cache().lock);
    cache().entry.reset();
}

}  // namespace vantrel::app
