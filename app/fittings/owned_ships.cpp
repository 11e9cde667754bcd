/*
 * Keeps one list of ships for the whole process, valid for the exact sequence of pilots it was
 * read for. A call copies the list if it is young enough or the page accepts stale data; otherwise
 * it reads the pilots side by side and replaces the entry. The lock is let go between the check
 * and the replacement, so two calls may both read, and the later one's list stays.
 */
#include "app/fittings/owned_ships.hpp"

#include "app/fittings/fittings_clock.hpp"
#include "app/server/workers.hpp"
#include "base/siphash.hpp"
#include "core/esi/esi_clock.hpp"
#include "core/esi/request_tracker.hpp"
#include "core/storage/character_store.hpp"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace vantrel::app {

namespace {

constexpr std::string_view kTrackerLabel = "owned-ships";

struct Entry {
    std::vector<int64_t> key;   // the pilots read, in order
    std::vector<ShipFit> fits;
    double read_at = 0;         // fittings_monotonic()
    double lifetime = 0;
};

struct OwnedShipsCache {
    std::mutex lock;
    std::optional<Entry> entry;
};

OwnedShipsCache& cache() {
    static auto* c = new OwnedShipsCache;   // a page may still ask while the program ends
    return *c;
}

void append_word(std::string& bytes, uint64_t word) {
    char raw[sizeof word];
    std::memcpy(raw, &word, sizeof word);
    bytes.append(raw, sizeof raw);
}

// Changes whenever a ship comes or goes or a fit changes.
uint64_t fits_fingerprint(const std::vector<ShipFit>& fits) {
    std::string bytes;
    for (const ShipFit& f : fits) {
        append_word(bytes, static_cast<uint64_t>(f.item_id));
        // The length marks where each fit's text ends, so different lists can't run together into
        // the same bytes.
        append_word(bytes, f.eft.size());
        bytes += f.eft;
    }
    return siphash13(0, 0, bytes);
}

std::vector<core::Character> pilots_to_read() {
    auto store = core::load_characters();
    // An unreadable character store counts as no pilots, which gives an empty list.
    if (!store) return {};
    std::vector<core::Character> pilots = core::list_characters(*store);
    // Pilots left out here are missing from the key too, so one who signs in again changes the key
    // and causes a fresh read.
    std::erase_if(pilots, [](const core::Character& c) { return c.needs_relogin; });
    return pilots;
}

}  // namespace

std::vector<ShipFit> owned_ship_fits(const domain::FittingData& data) {
    const std::vector<core::Character> pilots = pilots_to_read();
    std::vector<int64_t> key;
    for (const core::Character& c : pilots) key.push_back(c.character_id);

    OwnedShipsCache& c = cache();
    {
        std::unique_lock hold(c.lock);
        if (c.entry && c.entry->key == key) {
            // A 600 s list read 540 s ago has 60 s left; at 630 s it has -30 and is served only if
            // stale data is allowed.
            const double left = c.entry->lifetime - (fittings_monotonic() - c.entry->read_at);
            if (left > 0 || core::track_allows_stale()) {
                std::vector<ShipFit> copy = c.entry->fits;
                hold.unlock();
                // After letting the cache go: a page holds its tracker's lock while it asks.
                const double now = std::max(0.0, core::esi_now());
                // Age is measured on the monotonic clock but reported on the ESI clock, so the
                // remaining time is added to the latter's now. A stale list gets an expiry in the
                // past.
                core::track_note_reply(kTrackerLabel, fits_fingerprint(copy), now + left, now);
                return copy;
            }
        }
    }

    const core::TrackContext tracker = core::track_current();
    const auto read = scoped_each(pilots, [&](const core::Character& pilot) {
        return asset_ship_fits_task(tracker, data, pilot);
    });
    Entry fresh{key, {}, 0, kOwnedShipsSeconds};
    for (const auto& pilot_fits : read) {
        if (!pilot_fits) {
            // One failed pilot shortens the life of the whole list to a minute; the other pilots'
            // ships are still kept and returned.
            fresh.lifetime = kOwnedShipsRetrySeconds;
            continue;
        }
        fresh.fits.insert(fresh.fits.end(), pilot_fits->begin(), pilot_fits->end());
    }
    // Taken after the reads, so a slow ESI doesn't use up the list's lifetime.
    fresh.read_at = fittings_monotonic();
    std::vector<ShipFit> copy = fresh.fits;
    std::scoped_lock hold(c.lock);
    c.entry = std::move(fresh);
    return copy;
}

void reset_owned_ships_for_tests() {
    std::scoped_lock hold(cache().lock);
    cache().entry.reset();
}

}  // namespace vantrel::app
