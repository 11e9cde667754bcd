/*
 * Polls the pilots one after another and turns a change of system into a jump row and, for some
 * kinds, a link. For each pilot the stored state is copied under the LiveState lock, the requests
 * run with the lock released, and the answers are stored after it is taken again. That keeps slow
 * network calls from blocking other users of the state, but the state may be gone afterwards and
 * is checked again. The run lock spans the whole pass, so two runs don't poll at the same time.
 */
#include "app/wormhole/tracker.hpp"

#include "app/wormhole/chain_clock.hpp"
#include "app/wormhole/links_store.hpp"
#include "app/wormhole/live_state.hpp"
#include "app/wormhole/signatures_store.hpp"
#include "app/wormhole/universe_map_loader.hpp"
#include "base/json_util.hpp"
#include "core/db/db.hpp"
#include "core/db/db_pool.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"
#include "core/storage/logger.hpp"
#include "domain/wormhole/space_kinds.hpp"
#include "domain/wormhole/tracking.hpp"

#include <fmt/format.h>

#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

namespace vantrel::app {

namespace {

namespace wh = domain::wormhole;

// Held for a whole run, and always taken before the LiveState lock.
std::mutex& run_lock() {
    static std::mutex* m = new std::mutex;   // the job may still run while statics go
    return *m;
}

// What a pilot's polls start from, copied under the lock.
struct Before {
    // Empty until a first reading is stored; that first reading then has nothing to be compared
    // with and records no jump.
    std::optional<PilotLocation> location;
    double online_polled_at = 0;
    double ship_polled_at = 0;
    bool online = false;
    // A copy, so the requests don't depend on an entry in the live map while the lock is released.
    std::optional<core::EsiClient> client;
};

// What the polls found, stored under the lock afterwards.
struct Polled {
    // Set when this poll had to build a client. It is kept even if a later request fails, so the
    // next run needn't build it again.
    std::optional<core::EsiClient> new_client;
    std::optional<bool> online;             // when the online poll ran and answered
    bool ship_asked = false;
    // Set when the client, the online request or the location request failed; a failed ship
    // request leaves it empty.
    std::optional<std::string> error;
    std::optional<PilotLocation> location;  // a new reading
};

std::string pilot_route(int64_t id, std::string_view what) { return fmt::format("/characters/{}/{}", id, what); }

// Every request of one pilot, made without the lock.
Polled poll_pilot(const core::Character& pilot, const Before& before, double now) {
    Polled out;
    const int64_t id = pilot.character_id;
    // Points into `before` or, further down, into `out`, and is used only within this call.
    const core::EsiClient* client = before.client ? &*before.client : nullptr;
    if (!client) {
        auto built = core::esi_client_for_character(id);
        if (!built) {
            out.error = std::string(kLoginUnusableText);
            return out;
        }
        out.new_client = std::move(*built);
        client = &*out.new_client;
    }

    bool online = before.online;
    // Between polls the stored answer stands: asked at 1000, a run at 1055 reuses it and a run at
    // 1060 asks again. A pilot with no poll yet has 0 here, which makes the first one due.
    if (now - before.online_polled_at >= kOnlinePollInterval) {
        auto reply = core::esi_get(*client, pilot_route(id, "online"));
        if (!reply) {
            out.error = core::esi_error_text(reply.error());
            return out;
        }
        // A reply without the field counts as offline.
        online = json_bool_or(*reply, "online", false);
        out.online = online;
    }
    // Offline ends the poll without an error, so the location stored earlier stays as it was.
    if (!online) return out;

    auto where = core::esi_get(*client, pilot_route(id, "location"));
    if (!where) {
        out.error = core::esi_error_text(where.error());
        return out;
    }
    const int64_t system = json_i64_or_zero(*where, "solar_system_id");
    // A reply without a system gives no reading but isn't an error either, so it causes no waiting
    // time.
    if (system == 0) return out;
    const bool docked = json_i64_or_zero(*where, "station_id") > 0 || json_i64_or_zero(*where, "structure_id") > 0;

    const std::optional<PilotLocation>& previous = before.location;
    // Starts from the last known ship, which is kept when `/ship` isn't asked or fails; with no
    // earlier reading it is 0.
    int64_t ship = previous ? previous->ship_type_id : 0;
    const bool same_place = previous && previous->system_id == system && previous->docked == docked;
    // In space with the last ship request at 1000, a pilot who stays put is asked again from 1060
    // on. One who changes system or docks is asked in that same run, so a jump is recorded with
    // the ship on arrival.
    const double interval = docked ? kDockedShipPollInterval : kSpaceShipPollInterval;
    // Without the scope every ask would be refused, and each refusal spends
    // the error limit every feature shares.
    if (core::has_scope(pilot, kShipScope) && !(same_place && now - before.ship_polled_at < interval)) {
        out.ship_asked = true;
        if (auto reply = core::esi_get(*client, pilot_route(id, "ship"))) ship = json_i64_or_zero(*reply, "ship_type_id");
    }
    out.location = PilotLocation{now, system, ship, docked};
    return out;
}

// The jump row is an extra that mustn't stop the tracker: a database failure is dropped and the
// link is still handled.
void insert_jump(double now, int64_t pilot, const PilotLocation& from, const PilotLocation& to, std::string_view kind) {
    auto db = core::pooled_db(core::db_path());
    if (!db) return;
    // No columns are named, so the six values must stay in the table's own column order.
    auto st = (*db)->prepare("INSERT INTO jumps VALUES (?1,?2,?3,?4,?5,?6)");
    if (!st) return;
    st->bind(1, now).bind(2, pilot).bind(3, from.system_id).bind(4, to.system_id).bind(5, kind).bind(6, to.ship_type_id);
    (void)st->run();
}

// The signature the pilot left `from` by, tied to the link when it can be told.
void tie_departure_signature(wh::Link& link, const wh::LinkMap& links, const UniverseMap& map, int64_t from,
                             int64_t to, double now) {
    // A signature already set on this side is kept, so another jump through the same hole doesn't
    // replace it with a new pick.
    if (!link.signature_at(from).empty()) return;
    const std::vector<Sig> sigs = list_signatures(core::db_path(), from, now);
    const std::set<std::string> used = wh::signatures_used_at(links, link, from);
    const wh::MapSystem* arrival = map.system(to);
    // An arrival system the map lacks gives an empty label, and the pick then has to do without
    // it.
    const std::string arrival_label = arrival ? wh::space_label(*arrival) : std::string();
    auto pick = wh::pick_departure_signature(sigs, used, arrival_label, map.wh_types);
    if (!pick) return;
    // Once the signature is tied, its stored code goes to the link as well; a signature without a
    // code leaves the link's code alone.
    link.set_signature(from, *pick);
    for (const Sig& s : sigs)
        if (s.sig_id == *pick && !s.code.empty()) link.apply_code(s.code, map.wh_types);
}

// The jump's row and, through a hole, its link; under the LiveState lock.
void record_jump(LiveState& live, const UniverseMap& map, int64_t pilot, const PilotLocation& from,
                 const PilotLocation& to, double now) {
    // No kind means the change isn't recorded at all. A kind other than the two tested below gets
    // its jump row but no link.
    const auto kind = wh::classify_jump(from, to, map);
    if (!kind) return;
    insert_jump(now, pilot, from, to, *kind);
    if (*kind != wh::kWormholeKind && *kind != wh::kUnconfirmedKind) return;

    // Works on a local link until the signature is tied, so the live map and the database both
    // receive the finished one. The live map comes first and keeps the link even if the save
    // fails.
    wh::Link link = wh::touch_link(live.links, from, to, *kind, pilot);
    tie_departure_signature(link, live.links, map, from.system_id, to.system_id, now);
    live.links.insert_or_assign(wh::LinkPair{link.a, link.b}, link);
    (void)save_link(core::db_path(), link);
    core::log_debug(kLiveLogTarget, "{} link {} - {}", *kind, from.system_id, to.system_id);
}

template <class Map>
void keep_only(Map& map, const std::unordered_set<int64_t>& ids) {
    // Used on each per-pilot map with the same ids, so that no map keeps a pilot the others have
    // dropped.
    std::erase_if(map, [&](const auto& entry) { return !ids.contains(entry.first); });
}

// What one pilot's polls found, stored under the LiveState lock.
void store_results(LiveState& live, const UniverseMap* map, int64_t id, const Before& before, Polled polled,
                   double now) {
    PilotLive& pilot = live.pilots[id];
    if (polled.new_client) live.clients.insert_or_assign(id, std::move(*polled.new_client));
    if (polled.online) {
        // Stamped only when the online request answered. After a failure the old stamp stays, and
        // the retry delay decides when the pilot is asked again.
        live.online_polled_at[id] = now;
        pilot.online = *polled.online;
    }
    // Stamped when the request failed too: a failing route is then asked no
    // more often than a working one.
    if (polled.ship_asked) live.ship_polled_at[id] = now;
    if (!polled.error) {
        // One run without an error resets the count, so the next failure starts again at the
        // shortest delay.
        live.retry.erase(id);
    } else {
        RetryState& retry = live.retry[id];
        retry.failures += 1;
        // The delay grows with failures in a row: a third one at 1000 waits 40 seconds, so the
        // pilot is skipped until 1040.
        retry.retry_at = now + wh::tracker_retry_delay(retry.failures);
        pilot.error = std::move(*polled.error);
    }
    // Without a new reading the last location and any error text stay; a reading replaces the
    // first and clears the second.
    if (!polled.location) return;
    pilot.location = polled.location;
    pilot.error.clear();
    // Compares with the copy in `before`, because `pilot.location` already holds the new reading
    // here.
    if (map && before.location && before.location->system_id != polled.location->system_id)
        record_jump(live, *map, id, *before.location, *polled.location, now);
}

// Gives 0 for a pilot with no stamp, which the poll takes as long overdue.
double time_or_zero(const std::unordered_map<int64_t, double>& times, int64_t id) {
    auto it = times.find(id);
    return it != times.end() ? it->second : 0;
}

}  // namespace

// The result points at the caller's characters, which must outlive it.
std::vector<const core::Character*> trackable_pilots(std::span<const core::Character* const> characters) {
    std::vector<const core::Character*> out;
    for (const core::Character* c : characters)
        if (!c->needs_relogin && core::has_scope(*c, kLocationScope) && core::has_scope(*c, kOnlineScope))
            out.push_back(c);
    return out;
}

void live_location_record() {
    // Tries the lock instead of waiting, so runs don't queue up behind a slow one.
    std::unique_lock run(run_lock(), std::try_to_lock);
    if (!run.owns_lock()) return;

    // The decoded file, shared and unchanged: this read runs every 5 seconds.
    auto characters = core::read_characters_cached(core::config()->characters_file);
    if (!characters) return;

    {
        LiveStateGuard live;
        if (!live.get()) {
            // The links are read from the database with the lock released, so others needn't wait
            // for the file.
            live.unlock();
            LinkMap links = load_links(core::db_path(), chain_now());
            live.lock();
            live.create(std::move(links));
        }
    }

    // One time serves the whole run: every stamp and retry time set below counts from here,
    // however long the requests take.
    const double now = chain_now();
    const std::shared_ptr<const UniverseMap> map = load_universe_map();
    // Holds pointers, not copies, so `characters` has to stay alive until the loop is done.
    const std::vector<const core::Character*> pilots = trackable_pilots(core::list_character_refs(**characters));

    std::unordered_set<int64_t> ids;
    for (const core::Character* c : pilots) ids.insert(c->character_id);
    {
        LiveStateGuard live;
        if (!live.get()) return;
        // Pilots that can't be tracked any more lose all their state. One who comes back later
        // starts without a location, so the move made in between isn't taken for a jump.
        keep_only(live->clients, ids);
        keep_only(live->online_polled_at, ids);
        keep_only(live->ship_polled_at, ids);
        keep_only(live->pilots, ids);
        keep_only(live->retry, ids);
    }

    for (const core::Character* c : pilots) {
        const int64_t id = c->character_id;
        LiveStateGuard live;
        if (!live.get()) return;
        // Compares with `>`, so a pilot whose retry time is exactly now is polled again.
        if (auto r = live->retry.find(id); r != live->retry.end() && r->second.retry_at > now) continue;
        PilotLive& pilot = live->pilots[id];
        pilot.name = c->name;
        Before before;
        before.location = pilot.location;
        before.online = pilot.online;
        before.online_polled_at = time_or_zero(live->online_polled_at, id);
        before.ship_polled_at = time_or_zero(live->ship_polled_at, id);
        if (auto k = live->clients.find(id); k != live->clients.end()) before.client = k->second;

        // From here on the `pilot` reference mustn't be used, since the map may change while the
        // lock is free; store_results looks the entry up again.
        live.unlock();
        Polled polled = poll_pilot(*c, before, now);
        live.lock();
        // The state may have been dropped during the requests; the answers are then discarded and
        // the run ends.
        if (!live.get()) return;
        store_results(*live.get(), map.get(), id, before, std::move(polled), now);
    }
}

}  // namespace vantrel::app
