#include "app/market/structure_markets.hpp"

#include "app/gankwatch/gank_affiliations.hpp"
#include "app/market/orders_in_scope.hpp"
#include "app/server/workers.hpp"
#include "base/json_util.hpp"
#include "core/db/settings.hpp"
#include "core/esi/esi_clock.hpp"
#include "core/esi/esi_error.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/storage/config.hpp"
#include "core/storage/logger.hpp"
#include "domain/trade/browser_texts.hpp"
#include "domain/trade/order_book.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

namespace vantrel::app {

namespace {

constexpr std::string_view kSettingKey = "market_structures";

struct ScanShared {
    std::mutex lock;
    StructureScanState state;
    // What the restart rule compares against: the last finished search.
    std::optional<std::vector<CandidateSystem>> last_candidates;
    double last_finished = 0;
};
ScanShared& scan_shared() {
    static auto* s = new ScanShared;   // the search thread may still hold it at exit
    return *s;
}

struct PublicListClock {
    std::mutex lock;
    std::optional<double> last_read;
};
PublicListClock& public_list_clock() {
    static auto* c = new PublicListClock;
    return *c;
}

std::mutex& setting_lock() {
    static auto* m = new std::mutex;
    return *m;
}

bool cached(const core::StaticCache& cache, const std::string& key) {
    auto hit = core::ttl_get(cache, key);
    return hit && *hit;
}

std::string search_key(int64_t pilot, int64_t system) { return fmt::format("structfind:search:{}:{}", pilot, system); }
std::string lookup_fail_key(int64_t id) { return fmt::format("structinfo:fail:{}", id); }
std::string refused_key(int64_t id) { return fmt::format("structmkt:refused:{}", id); }

using StructureSource = std::map<int64_t, std::vector<int64_t>>;

void add_public_list(StructureSource& source) {
    {
        auto& clock = public_list_clock();
        std::lock_guard lock(clock.lock);
        const double now = core::esi_now();
        if (clock.last_read && now - *clock.last_read < kPublicListIntervalSeconds) return;
        clock.last_read = now;   // set before asking: a failing list is not asked again within the hour
    }
    auto client = core::esi_client_public();
    if (!client) return;
    auto reply = core::esi_get(*client, "/universe/structures", {{"filter", "market"}});
    if (!reply || !reply->is_array()) return;
    for (const auto& v : reply->as_array())
        if (auto id = json_opt_i64(v)) source[*id];
}

void add_own_places(StructureSource& source, const PilotPermissions& pilot) {
    if (!pilot.read_clones && !pilot.read_orders && !pilot.read_assets) return;
    auto client = core::esi_client_for_character(pilot.character_id);
    if (!client) return;
    auto add = [&](const std::vector<int64_t>& ids) {
        for (int64_t id : ids) source[id].push_back(pilot.character_id);
    };
    const int64_t id = pilot.character_id;
    if (pilot.read_clones)
        if (auto r = core::esi_get(*client, fmt::format("/characters/{}/clones", id))) add(domain::clone_location_ids(*r));
    if (pilot.read_orders)
        if (auto r = core::esi_get(*client, fmt::format("/characters/{}/orders", id))) add(market_structure_ids(*r));
    if (pilot.read_assets)
        if (auto r = core::esi_get_paged(*client, fmt::format("/characters/{}/assets", id)))
            add(domain::asset_structure_ids(*r));
}

struct SearchItem {
    int64_t pilot = 0;
    int64_t system = 0;
    std::string text;
};

void add_name_searches(StructureSource& source, const std::vector<PilotPermissions>& pilots,
                       const std::vector<CandidateSystem>& candidates, const core::StaticCache& cache) {
    std::vector<int64_t> searchers;
    for (const auto& p : pilots)
        if (p.search_structures) searchers.push_back(p.character_id);
    searchers = one_pilot_per_corporation(searchers);
    std::vector<SearchItem> work;
    for (int64_t pilot : searchers) {
        const size_t n = std::min(candidates.size(), kSystemsPerPilot);
        for (size_t i = 0; i < n; ++i) {
            auto text = domain::min_search_text(candidates[i].second);
            if (!text) continue;   // too short to search, yet one of the pilot's 400
            if (cached(cache, search_key(pilot, candidates[i].first))) continue;
            work.push_back({pilot, candidates[i].first, std::move(*text)});
        }
    }
    {
        auto& s = scan_shared();
        std::lock_guard lock(s.lock);
        s.state.systems_to_search = work.size();
    }
    if (work.empty()) return;
    std::vector<std::vector<std::pair<int64_t, int64_t>>> found(std::min(work.size(), kNameSearchWorkers));
    scoped_pool(kNameSearchWorkers, work.size(), [&](size_t worker, size_t index) {
        const SearchItem& item = work[index];
        const std::string key = search_key(item.pilot, item.system);
        auto count_done = [] {
            auto& s = scan_shared();
            std::lock_guard lock(s.lock);
            ++s.state.systems_searched;
        };
        auto client = core::esi_client_for_character(item.pilot);
        if (!client) {
            (void)core::ttl_put(cache, key, nullptr, kNameSearchFailedLifeSeconds);
            count_done();
            return;
        }
        auto reply = core::esi_get(*client, fmt::format("/characters/{}/search", item.pilot),
                                   {{"categories", "structure"}, {"search", item.text}});
        if (!reply) {
            core::log_info(kBrowserLogTarget, "structure search {}: {}", item.pilot, core::esi_error_text(reply.error()));
            (void)core::ttl_put(cache, key, nullptr, kNameSearchFailedLifeSeconds);
        } else {
            const auto ids = domain::search_structure_ids(*reply);
            boost::json::array stored;
            for (int64_t id : ids) {
                stored.push_back(id);
                found[worker].emplace_back(id, item.pilot);
            }
            (void)core::ttl_put(cache, key, stored, kNameSearchLifeSeconds);
        }
        count_done();
    });
    for (const auto& list : found)
        for (const auto& [id, pilot] : list) source[id].push_back(pilot);
}

std::vector<domain::StructurePlace> look_up_new(const StructureSource& source,
                                                const std::vector<PilotPermissions>& pilots,
                                                const std::unordered_map<int64_t, int64_t>& system_regions,
                                                const core::StaticCache& cache) {
    std::set<int64_t> known;
    for (const auto& p : market_structures_list()) known.insert(p.structure_id);
    std::set<int64_t> readers;
    std::optional<int64_t> first_reader;
    for (const auto& p : pilots) {
        if (!p.read_structures) continue;
        readers.insert(p.character_id);
        if (!first_reader) first_reader = p.character_id;
    }
    std::vector<domain::StructurePlace> found;
    for (const auto& [id, finders] : source) {
        if (known.contains(id) || id <= domain::kLastStationId || cached(cache, lookup_fail_key(id))) continue;
        std::vector<int64_t> candidates;
        for (int64_t pilot : finders)
            if (readers.contains(pilot) && (candidates.empty() || candidates.back() != pilot))
                candidates.push_back(pilot);
        if (candidates.empty() && first_reader) candidates.push_back(*first_reader);
        bool done = false;
        for (size_t i = 0; i < candidates.size() && i < kLookupTries && !done; ++i) {
            auto client = core::esi_client_for_character(candidates[i]);
            if (!client) continue;
            auto reply = core::esi_get(*client, fmt::format("/universe/structures/{}", id));
            if (!reply) continue;
            const int64_t system = json_i64_or_zero(*reply, "solar_system_id");
            auto region = system_regions.find(system);
            if (region == system_regions.end()) continue;
            found.push_back({id, system, region->second});
            if (const auto* name = json_member(*reply, "name"); name && name->is_string())
                (void)core::ttl_put(cache, structure_name_key(candidates[i], id), *name, kStructureNameLifeSeconds);
            done = true;
        }
        if (!done) (void)core::ttl_put(cache, lookup_fail_key(id), true, kLookupFailedLifeSeconds);
    }
    return found;
}

}  // namespace

StructureScanState structure_scan_state() {
    auto& s = scan_shared();
    std::lock_guard lock(s.lock);
    return s.state;
}

bool start_structure_search(std::vector<PilotPermissions> pilots, std::vector<CandidateSystem> candidates,
                            std::unordered_map<int64_t, int64_t> system_regions) {
    if (pilots.empty() || candidates.empty()) return false;
    auto& s = scan_shared();
    {
        std::lock_guard lock(s.lock);
        if (s.state.running) return false;
        // A page left open would otherwise search again on every reload.
        if (s.last_candidates && *s.last_candidates == candidates &&
            core::esi_now() - s.last_finished < kPublicListIntervalSeconds)
            return false;
        s.state = {0, 0, true};
    }
    auto finished = [candidates] {
        auto& shared = scan_shared();
        std::lock_guard lock(shared.lock);
        shared.state.running = false;
        shared.last_candidates = candidates;
        shared.last_finished = core::esi_now();
    };
    const bool started = spawn_detached(
        "structure search", [pilots = std::move(pilots), candidates, regions = std::move(system_regions), finished] {
            struct ClearRunning {
                decltype(finished) f;
                ~ClearRunning() { f(); }
            } clear{finished};
            market_structures_load(pilots, candidates, regions);
        });
    if (!started) {
        std::lock_guard lock(s.lock);
        s.state.running = false;
    }
    return started;
}

void market_structures_load(const std::vector<PilotPermissions>& pilots,
                            const std::vector<CandidateSystem>& candidates,
                            const std::unordered_map<int64_t, int64_t>& system_regions) {
    const auto cache = core::open_static_cache();
    StructureSource source;
    add_public_list(source);
    for (const auto& pilot : pilots) add_own_places(source, pilot);
    add_name_searches(source, pilots, candidates, cache);
    const auto found = look_up_new(source, pilots, system_regions, cache);
    add_market_structures(found);
}

std::vector<domain::StructurePlace> market_structures_list() {
    auto value = core::setting_get(core::config()->db_file, kSettingKey);
    if (!value || !*value) return {};
    return domain::structure_places_from_json(**value);
}

void add_market_structures(std::span<const domain::StructurePlace> places) {
    if (places.empty()) return;
    std::lock_guard lock(setting_lock());
    const auto db_file = core::config()->db_file;
    auto stored = core::setting_get(db_file, kSettingKey);
    // The setting only grows: a read that failed must not become an empty start.
    if (!stored) {
        core::log_warn(kBrowserLogTarget, "market structures not added: {}", stored.error().text);
        return;
    }
    boost::json::value value = stored->value_or(nullptr);
    bool changed = false;
    for (const auto& place : places) {
        if (auto next = add_market_structure(value, place)) {
            value = std::move(*next);
            changed = true;
        }
    }
    if (changed) (void)core::setting_set(db_file, kSettingKey, value);
}

std::optional<boost::json::value> add_market_structure(const boost::json::value& value,
                                                       const domain::StructurePlace& place) {
    if (place.region_id <= 0 || place.system_id <= 0 || place.structure_id <= domain::kLastStationId)
        return std::nullopt;
    for (const auto& known : domain::structure_places_from_json(value))
        if (known == place) return std::nullopt;
    boost::json::object out = value.is_object() ? value.as_object() : boost::json::object{};
    boost::json::object member;
    member["system"] = place.system_id;
    member["region"] = place.region_id;
    out[std::to_string(place.structure_id)] = std::move(member);
    // Members go in ascending order of their names as text.
    std::vector<std::pair<std::string, boost::json::value>> sorted;
    for (auto& m : out) sorted.emplace_back(std::string(m.key()), m.value());
    std::ranges::sort(sorted, {}, &std::pair<std::string, boost::json::value>::first);
    boost::json::object ordered;
    for (auto& [k, v] : sorted) ordered[k] = std::move(v);
    return boost::json::value(std::move(ordered));
}

std::vector<int64_t> market_structure_ids(const boost::json::value& reply) {
    std::set<int64_t> ids;
    if (reply.is_array())
        for (const auto& order : reply.as_array())
            if (const int64_t id = json_i64_or_zero(order, "location_id"); id > domain::kLastStationId) ids.insert(id);
    return {ids.begin(), ids.end()};
}

std::vector<int64_t> one_pilot_per_corporation(std::span<const int64_t> character_ids) {
    const auto affiliations = gank_affiliations_refresh(character_ids);
    std::set<int64_t> seen;
    std::vector<int64_t> out;
    for (int64_t id : character_ids) {
        auto it = affiliations.find(id);
        if (it == affiliations.end() || it->second.corporation_id < kFirstPlayerCorporationId ||
            seen.insert(it->second.corporation_id).second)
            out.push_back(id);
    }
    return out;
}

std::vector<std::optional<SharedOrderBook>> read_structure_order_books(
    std::span<const domain::StructurePlace> places, std::span<const int64_t> pilots, core::TrackContext tracker) {
    std::vector<std::optional<SharedOrderBook>> out(places.size());
    core::TrackScope page(std::move(tracker));
    // Each worker keeps its own connection to the cache file.
    scoped_pool(kStructureBookWorkers, places.size(), [&](size_t, size_t index) {
        const auto cache = core::open_static_cache();
        out[index] = structure_order_book(cache, places[index], pilots);
    });
    return out;
}

std::optional<SharedOrderBook> structure_order_book(const core::StaticCache& cache,
                                                    const domain::StructurePlace& place,
                                                    std::span<const int64_t> pilots) {
    auto& store = order_book_store();
    const bool expired = store.expired(place.structure_id);
    if (!expired)
        if (auto held = store.book_get(place.structure_id)) return held;
    const std::string refused = refused_key(place.structure_id);
    if (cached(cache, refused)) return std::nullopt;
    // A market that refused since its book was read shows that book on no page:
    // no render with fresh data would show it again, so every page that did
    // would be followed by a newer one without it.
    if (expired)
        if (auto held = store.book_get(place.structure_id)) return held;
    if (core::track_allows_stale()) {
        core::track_mark_stale();
        return std::nullopt;
    }
    for (int64_t pilot : pilots) {
        auto client = core::esi_client_for_character(pilot);
        if (!client) continue;
        auto pages = core::esi_get_pages_parallel(*client, fmt::format("/markets/structures/{}", place.structure_id),
                                                  {}, kStructurePageWorkers);
        if (!pages) {
            core::log_info(kBrowserLogTarget, "structure market {}: {}", place.structure_id,
                     core::esi_error_text(pages.error()));
            continue;
        }
        auto orders = domain::orders_from_json_page(*pages);
        for (auto& o : orders)
            if (o.system_id == 0) o.system_id = place.system_id;
        return store.book_put(place.structure_id,
                              std::make_shared<const domain::OrderBook>(domain::make_order_book(std::move(orders))));
    }
    (void)core::ttl_put(cache, refused, true, kMarketRefusedLifeSeconds);
    return std::nullopt;
}

std::string structure_status_note(size_t books_read, size_t structures_failed, bool no_permission,
                                  bool structures_apply) {
    if (no_permission)
        return " Private structure markets need one more permission: EVE access, Update on EVE for each pilot.";
    if (!structures_apply) return {};
    const StructureScanState scan = structure_scan_state();
    std::string out;
    if (scan.running) {
        out = scan.systems_to_search > 0
                  ? fmt::format(" Looking for player structures in range: {} of {} systems searched (this page "
                                "refreshes).",
                                scan.systems_searched, scan.systems_to_search)
                  : std::string(" Looking for player structures in range (this page refreshes).");
    } else if (books_read == 0 && structures_failed == 0) {
        out = " No player-structure market your pilots can use was found in range. Structures are found by name "
              "search (EVE access, Update on EVE adds it), your pilots' assets, clones and orders, and the public "
              "list.";
    }
    if (books_read > 0)
        out += fmt::format(" Plus {} structure market{} your pilots can dock at.", books_read,
                           books_read == 1 ? "" : "s");
    if (structures_failed > 0)
        out += fmt::format(" {} known structure{} refused your pilots (no docking access or no market).",
                           structures_failed, structures_failed == 1 ? "" : "s");
    return out;
}

void set_structure_scan_for_tests(StructureScanState state) {
    {
        auto& s = scan_shared();
        std::lock_guard lock(s.lock);
        s.state = state;
        s.last_candidates.reset();
        s.last_finished = 0;
    }
    auto& clock = public_list_clock();
    std::lock_guard lock(clock.lock);
    clock.last_read.reset();
}

}  // namespace vantrel::app
