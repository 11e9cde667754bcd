/*
 * Builds the Market page from one query and decides when a finished item page may be shown again.
 * The render fills a MarketContext step by step (query, catalogue, pilots, location, range,
 * distances, scope, structure books), and later steps read what earlier ones set, so their order
 * matters; the panels and the item view then draw from it. The item view sits in a shared slot
 * behind a mutex, and a counter of its changes is part of the stamp that ties a kept render to its
 * inputs.
 */
#include "app/market/market_page.hpp"

#include "app/market/market_item_view.hpp"
#include "app/market/market_panels.hpp"
#include "app/market/orders_in_scope.hpp"
#include "app/market/structure_markets.hpp"
#include "app/market/trade_hub_choice.hpp"
#include "app/market/order_book_store.hpp"
#include "app/pagekit/kept_render.hpp"
#include "app/pagekit/page_cache.hpp"
#include "app/readmodel/universe_cache.hpp"
#include "app/readmodel/market_search.hpp"
#include "app/server/router.hpp"
#include "base/ascii.hpp"
#include "base/probe_cache.hpp"
#include "core/sde/universe_db.hpp"
#include "core/storage/own_changes.hpp"
#include "core/db/db_pool.hpp"
#include "core/db/settings.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/esi/reply_memory.hpp"
#include "core/esi/static_cache.hpp"
#include "core/esi/request_tracker.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>

#include <sys/stat.h>

namespace vantrel::app {

namespace {

// Guards item_view_slot: hold it for each touch of the slot. Both are made on first use, so they
// exist however early the view is set.
std::mutex& item_view_lock() {
    static std::mutex m;
    return m;
}
MarketItemView& item_view_slot() {
    static MarketItemView view;
    return view;
}
// Atomic because the stamp reads it without taking the lock.
std::atomic<uint64_t> g_item_views{0};   // views set so far

// Appends the eight raw bytes. The fixed width keeps neighbours apart, where text would make 1, 23
// and 12, 3 look alike. The stamp therefore holds zero bytes and must be compared by its full
// length.
void stamp_add(std::string& stamp, uint64_t v) { stamp.append(reinterpret_cast<const char*>(&v), sizeof v); }

// std::hash promises the same result only within one run of the program, so this key must not be
// stored.
uint64_t path_key(const std::filesystem::path& file) { return std::hash<std::string_view>{}(file.native()); }

// The universe file's version (0 when it can't be read), looked at as rarely.
uint64_t universe_state() {
    // Never deleted, so a render still running at exit can't find it destroyed.
    static ProbeCache* probes = new ProbeCache(core::kOtherProgramsShowWithin);
    const std::filesystem::path path = core::universe_db_path();
    return probes->get(path_key(path), core::own_changes(), [&]() -> uint64_t {
        const auto version = universe_file_version();
        // Setting the lowest bit keeps a file time that counts as 0 apart from "can't be read": 0
        // becomes 1, 1000 becomes 1001.
        return version ? uint64_t(version->second.time_since_epoch().count()) | 1 : 0;
    });
}

// Whether ESI can be asked without a pilot: it rests on the contact and the
// address settings, which change with the configuration.
bool public_esi_ready(std::string_view contact) {
    static ProbeCache* probes = new ProbeCache(core::kOtherProgramsShowWithin);
    // The contact is only the key here, so a new contact isn't answered with the old one's result.
    // The cache keeps numbers, hence the trip from bool to uint64_t and back.
    return probes->get(std::hash<std::string_view>{}(contact), core::own_changes(),
                       [] { return uint64_t(core::esi_client_public().has_value()); }) != 0;
}

// What an item's page rests on besides the query, the replies and the books
// (their fingerprints and life come with the render): the user database (the
// settings, the hub, the structures list), the static cache (names, histories),
// the reply memory and the book store as they change, the universe file, the
// characters file (a page with pilots is never kept), the structure search,
// the view in place and the library the item links to. The lists of items are not kept: a search reads more.
// Asked for every answer, so each input is a counter or a number kept of a look
// at a file, never a file read.
std::optional<std::string> market_item_stamp(const ScreenRequest& request) {
    // This looks at the query as it was sent: a search text that render_market_page resolves to an
    // item gets no stamp either.
    if (!request.query.contains("type_id")) return std::nullopt;
    std::filesystem::path db_file, characters_file;
    std::string contact;
    core::StaticCache static_cache;
    {
        // The fields are copied out so that the configuration handle is let go before the counters
        // below are asked.
        const auto cfg = core::config();
        db_file = cfg->db_file;
        characters_file = cfg->characters_file;
        static_cache.path = cfg->static_cache_file;
        contact = cfg->contact;
    }
    const uint64_t user_db = core::user_db_generation(db_file);
    const uint64_t cache = core::static_cache_generation(static_cache);
    const uint64_t universe = universe_state();
    // A 0 is treated as an unknown state. Putting it in the stamp would let two unknown states
    // match each other and hide a change between them.
    if (user_db == 0 || cache == 0 || universe == 0) return std::nullopt;
    std::string stamp = db_file.native();
    // A path can't contain a zero byte, so the two paths can't run into each other.
    stamp.push_back('\0');
    stamp += core::universe_db_path().native();
    stamp.push_back('\0');
    stamp_add(stamp, universe);
    stamp_add(stamp, user_db);
    stamp_add(stamp, cache);
    stamp_add(stamp, core::static_cache_writes());
    stamp_add(stamp, core::reply_memory().generation());
    stamp_add(stamp, order_book_store().generation());
    stamp_add(stamp, core::characters_file_version(characters_file));
    // The range bar prints the search's progress, so a render made at one count must not match at
    // the next.
    const StructureScanState scan = structure_scan_state();
    stamp_add(stamp, scan.systems_searched);
    stamp_add(stamp, scan.systems_to_search);
    stamp_add(stamp, scan.running);
    stamp_add(stamp, g_item_views.load());
    stamp_add(stamp, library_lookup_generation());
    stamp_add(stamp, public_esi_ready(contact));
    return stamp;
}

// A missing setting, one that isn't text and one that doesn't parse all fall back to
// kDefaultRangeJumps.
MarketRange remembered_range(const std::filesystem::path& db) {
    auto v = core::setting_get(db, "market_range");
    if (v && *v && (*v)->is_string())
        if (auto r = domain::parse_market_range(ascii_trim(std::string_view((*v)->as_string())))) return *r;
    return domain::RangeJumps{kDefaultRangeJumps};
}

// Keeps a stored false apart from nothing stored, which remember_choices relies on.
std::optional<bool> stored_bool(const std::filesystem::path& db, std::string_view key) {
    auto v = core::setting_get(db, key);
    if (v && *v && (*v)->is_bool()) return (*v)->as_bool();
    return std::nullopt;
}

// Only what the player asked for is remembered: a page re-rendered in the
// background would otherwise put an old range back.
void remember_choices(const std::filesystem::path& db, const MarketQueryRead& read) {
    if (!in_foreground_render()) return;
    if (read.range_asked) {
        const std::string text = market_range_text(*read.range_asked);
        // Compared first, so asking again for the same range writes nothing. The user database's
        // generation is part of the item stamp, and a needless write could cost kept renders.
        auto v = core::setting_get(db, "market_range");
        if (!(v && *v && (*v)->is_string() && (*v)->as_string() == text))
            (void)core::setting_set(db, "market_range", boost::json::value(text));
    }
    // With nothing stored, nullopt differs from either choice, so the first one asked for is
    // written even when it equals the default of true.
    if (read.avail_asked && stored_bool(db, "market_available_only") != read.avail_asked)
        (void)core::setting_set(db, "market_available_only", boost::json::value(*read.avail_asked));
}

}  // namespace

std::string market_reload_script(bool saw_stale, bool search_running) {
    if (!saw_stale && !search_running) return {};
    // A stale copy wins when both hold: first reload after 2.5 s, with 2 s between retries. With
    // only the search running it is 8 s and 4 s.
    const int typing_wait = saw_stale ? 2000 : 4000;
    const int first_wait = saw_stale ? 2500 : 8000;
    // fmt turns the doubled braces into single ones, and the two bare pairs take the waits. While
    // a form field has the focus the script only looks again later, so a reload doesn't throw away
    // what is being typed.
    return fmt::format(
        "<!--loading--><script>setTimeout(function again() {{ const a = document.activeElement; if (a && "
        "/^(INPUT|SELECT|TEXTAREA)$/.test(a.tagName)) {{ setTimeout(again, {}); return; }} (window.softReload ? "
        "softReload() : location.reload()); }}, {});</script>",
        typing_wait, first_wait);
}

MarketItemView set_market_item_view(MarketItemView view) {
    std::lock_guard lock(item_view_lock());
    // Counts every call, even one that sets an equal view, because two std::function objects can't
    // be compared.
    g_item_views.fetch_add(1);
    return std::exchange(item_view_slot(), std::move(view));
}

std::string render_market_page(const QueryMap& pairs) {
    const auto db = core::config()->db_file;
    // The stored choices are read before remember_choices may replace them.
    const MarketRange stored_range = remembered_range(db);
    const bool stored_avail = stored_bool(db, "market_available_only").value_or(true);
    MarketQueryRead read = read_market_query(pairs, stored_range, stored_avail);
    remember_choices(db, read);

    MarketContext c;
    c.query = std::move(read.query);
    c.catalogue = market_catalogue();
    auto regions = market_regions();
    c.systems = systems_cache();
    // The code below uses all three without another check, so this exit has to stay ahead of it.
    // The player's choices are already remembered by then.
    if (!c.catalogue || !regions || !c.systems) return std::string(kStarMapMissingPanel);
    for (const auto& r : *regions) c.region_names[r.region_id] = r.name;

    // A typed name opens its item when one of up to eight hits equals it apart from ASCII case, or
    // when it is the only hit. Two or more loose hits leave the text to the item list. Once an
    // item is found the text is cleared, so that the search box and the page's links no longer
    // carry it.
    if (!c.query.type_id && !c.query.q.empty()) {
        const auto hits = search_market_types(c.query.q, 8);
        auto exact = std::ranges::find_if(hits, [&](const MarketTypeHit& h) { return ascii_iequals(h.name, c.query.q); });
        if (exact != hits.end()) c.query.type_id = exact->id;
        else if (hits.size() == 1) c.query.type_id = hits.front().id;
        if (c.query.type_id) c.query.q.clear();
    }

    std::vector<core::Character> characters;
    if (auto store = core::load_characters()) characters = core::list_characters(*store);
    c.pilots = market_pilots(characters);
    // Pilots bring their locations, structure markets and searches: rendered each time.
    if (!c.pilots.empty()) render_not_kept();
    // An asked `who` counts only when it is among the pilots; an unknown id falls back to the
    // first pilot, and with no pilots this stays empty.
    std::optional<int64_t> selected;
    if (c.query.who && std::ranges::any_of(c.pilots, [&](const MarketPilot& p) { return p.character_id == *c.query.who; }))
        selected = c.query.who;
    else if (!c.pilots.empty())
        selected = c.pilots.front().character_id;

    // Follows the order of c.pilots. The locations come back by position, so locations[i] belongs
    // to ordered[i] and neither list may be reordered or filtered alone.
    std::vector<core::Character> ordered;
    for (const auto& p : c.pilots)
        for (const auto& ch : characters)
            if (ch.character_id == p.character_id) ordered.push_back(ch);
    if (!ordered.empty()) {
        const auto locations = read_pilot_locations(ordered, *c.systems, core::track_current());
        std::vector<domain::StructurePlace> docked_structures;
        for (size_t i = 0; i < locations.size(); ++i) {
            const auto& loc = locations[i];
            if (!loc) continue;
            // Looks at every located pilot, not only the selected one, so a structure where
            // another pilot is docked becomes known too.
            if (loc->docked && loc->location_id > domain::kLastStationId)
                docked_structures.push_back({loc->location_id, loc->system_id, loc->region_id});
            if (selected && ordered[i].character_id == *selected) c.location = loc;
        }
        // Has to come before market_structures_list is read below, or a structure a pilot has just
        // docked in could be missing from this render.
        add_market_structures(docked_structures);
    }

    // Set before the range, which is adjusted with it, and before the origin, which falls back to
    // the hub's system when the selected pilot has no location.
    c.hub = &current_trade_hub();
    c.range = adjusted_market_range(c.query.range, c.query.type_id.has_value(), *c.hub);
    c.origin_system = c.location ? c.location->system_id : c.hub->system_id;
    {
        const std::array<int64_t, 1> origin = {c.origin_system};
        auto maps = distances_from_systems(origin, kDistanceLimitJumps);
        // When no distances are found, the origin alone at 0 jumps stands in, so c.distances is
        // never empty.
        if (auto it = maps.find(c.origin_system); it != maps.end() && !it->second.empty())
            c.distances.insert(it->second.begin(), it->second.end());
        else
            c.distances[c.origin_system] = 0;
    }
    if (auto s = c.systems->find(c.origin_system); s != c.systems->end()) c.origin_name = s->second.name;
    if (c.location && c.location->docked) {
        auto names = resolve_location_names({c.location->location_id}, true, c.location->pilot.character_id,
                                            {{c.location->location_id, c.location->system_id}}, *c.systems);
        if (auto n = names.find(c.location->location_id); n != names.end()) c.location_name = n->second;
    }

    c.scope = market_scope_for(c.range, {.location = &c.location,
                                         .location_name = c.location_name,
                                         .origin_system = c.origin_system,
                                         .origin_name = c.origin_name,
                                         .distances = &c.distances,
                                         .systems = c.systems.get(),
                                         .regions = regions.get(),
                                         .hub = c.hub});

    const auto candidates = structure_candidate_systems(c.scope, c.origin_system, c.distances, *c.systems);
    // The search works with pilots' permissions, so without pilots it isn't started. While it
    // runs, the reload script at the end brings the page back to show what was found.
    if (!candidates.empty() && !c.pilots.empty()) {
        std::unordered_map<int64_t, int64_t> system_regions;
        system_regions.reserve(c.systems->size());
        for (const auto& [id, row] : *c.systems) system_regions[id] = row.region_id;
        start_structure_search(pilot_permissions_selected_first(c.pilots, selected), candidates,
                               std::move(system_regions));
    }

    // Tests the adjusted range, not the asked one. Hub ranges read no structure books.
    const bool at_hubs = std::holds_alternative<domain::RangeHub>(c.range) ||
                         std::holds_alternative<domain::RangeHubs>(c.range);
    const auto in_range = structures_in_scope(market_structures_list(), c.scope, c.distances);
    if (!at_hubs && !in_range.empty()) {
        // The selected pilot goes first, then the others in page order, each only with the
        // permission. An empty list is a missing permission rather than a failed read, so it sets
        // its own flag.
        std::vector<int64_t> readers;
        if (selected)
            for (const auto& p : c.pilots)
                if (p.character_id == *selected && p.may_read_structure_markets) readers.push_back(p.character_id);
        for (const auto& p : c.pilots)
            if (p.may_read_structure_markets && (!selected || p.character_id != *selected))
                readers.push_back(p.character_id);
        if (readers.empty()) {
            c.structures_need_permission = true;
        } else {
            readers = one_pilot_per_corporation(readers);
            for (auto& book : read_structure_order_books(in_range, readers, core::track_current())) {
                // A read that failed and one that brought no book both count as failed.
                if (book && *book) {
                    c.structure_books.push_back(*book);
                    ++c.structures_read;
                } else {
                    ++c.structures_failed;
                }
            }
        }
    }

    std::string content;
    if (c.query.type_id) {
        MarketItemView view;
        {
            // The view is copied under the lock and called after it is released, so a slow render
            // doesn't block set_market_item_view or other renders.
            std::lock_guard lock(item_view_lock());
            view = item_view_slot();
        }
        content = view ? view(c, *c.query.type_id) : render_market_item_list(c);
    } else {
        content = render_market_item_list(c);
    }
    // The content is built first, so the range bar tells the books' ages as they stand after the
    // content's reads. The side panel and the range bar are arguments of one call, evaluated in no
    // fixed order, so neither may rely on the other having run.
    std::string out = fmt::format(
        "<div class=\"mb2\"><aside class=\"mb-side\">{}</aside><section class=\"panel mb-main\">{}{}</section></div>",
        render_market_side_panel(c), render_market_range_bar(c), content);
    // Asked last, because a stale copy may turn up in any read made during the render.
    out += market_reload_script(core::track_saw_stale(), structure_scan_state().running);
    return out;
}

void add_market_page_routes(Router&, ScreenTable& screens) {
    // Installed before the screen is added, so the first request already finds the view.
    set_market_item_view(render_item_view);
    screens.add("market", [](const ScreenRequest& request) { return render_market_page(request.query); });
    keep_renders_of("market", market_item_stamp);
}

}  // namespace vantrel::app
