/*
 * Turns characters and a chosen range into what the Market page reads. Characters become a sorted
 * pilot list, whose scopes give the permission flags. A range is first adjusted, then resolved
 * into a scope with its label and regions, and that scope decides which systems are searched for
 * structures and which known structures are kept. The functions hold no state, so the caller
 * passes the same distances and systems to each step to keep the answers in agreement.
 */
#include "app/market/market_context.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>

namespace vantrel::app {

namespace {

bool has_scope(const MarketPilot& pilot, std::string_view scope) {
    return std::ranges::find(pilot.scopes, scope) != pilot.scopes.end();
}

}  // namespace

PilotPermissions pilot_market_permissions(const MarketPilot& pilot) {
    // Filled by position: five flags of the same type follow the id, so an order different from
    // the struct's would compile and silently swap permissions.
    return {pilot.character_id,
            has_scope(pilot, "esi-search.search_structures.v1"),
            has_scope(pilot, "esi-universe.read_structures.v1"),
            has_scope(pilot, "esi-assets.read_assets.v1"),
            has_scope(pilot, "esi-clones.read_clones.v1"),
            has_scope(pilot, "esi-markets.read_character_orders.v1")};
}

// Two passes move the selected pilot forward and leave the others in order: pilots 7, 8, 9 with 8
// selected give 8, 7, 9. A selected id that isn't in the list changes nothing.
std::vector<PilotPermissions> pilot_permissions_selected_first(const std::vector<MarketPilot>& pilots,
                                                               std::optional<int64_t> selected) {
    std::vector<PilotPermissions> out;
    for (const auto& p : pilots)
        if (selected && p.character_id == *selected) out.push_back(pilot_market_permissions(p));
    for (const auto& p : pilots)
        if (!selected || p.character_id != *selected) out.push_back(pilot_market_permissions(p));
    return out;
}

std::vector<MarketPilot> market_pilots(const std::vector<core::Character>& characters) {
    std::vector<MarketPilot> out;
    for (const auto& c : characters) {
        MarketPilot p;
        p.character_id = c.character_id;
        p.name = c.name;
        // Nobody is located until the live location poller exists: mains first.
        p.sort_key = c.main ? 2 : 3;
        // Must come before the structure market check below, which looks in these copied scopes; a
        // pilot who has to log in again thus gets false there.
        if (!c.needs_relogin) p.scopes = c.scopes;
        p.may_read_structure_markets = has_scope(p, "esi-markets.structure_markets.v1");
        out.push_back(std::move(p));
    }
    std::ranges::stable_sort(out, [](const MarketPilot& a, const MarketPilot& b) {
        if (a.sort_key != b.sort_key) return a.sort_key < b.sort_key;
        return a.name < b.name;
    });
    return out;
}

// With an item chosen even the widest range stays as asked, since just one type is then read. The
// docked location, jump ranges and a single hub pass through in both cases.
MarketRange adjusted_market_range(const MarketRange& asked, bool item_chosen, const domain::TradeHub& hub) {
    if (item_chosen) return asked;
    if (std::holds_alternative<domain::RangeHubs>(asked)) return domain::RangeHub{hub.station_id};
    if (std::holds_alternative<domain::RangeAnywhere>(asked)) return domain::RangeJumps{kAnywhereListJumps};
    return asked;
}

// The pointers in the inputs start as null and are used unchecked, so the caller must set those
// its range needs: the location for "here", distances and systems for jumps, regions for anywhere.
// An undocked "here" needs what jumps need, a docked one the systems and the hub.
MarketScope market_scope_for(const MarketRange& range, const ScopeInputs& in) {
    using Kind = domain::BrowserScope::Kind;
    MarketScope out;
    // An origin that the star map doesn't hold falls back to the trade hub's region, so a docked
    // pilot still gets one region to read.
    auto region_of_origin = [&] {
        auto it = in.systems->find(in.origin_system);
        return it != in.systems->end() ? it->second.region_id : in.hub->region_id;
    };
    // From Jita, 0 gives "in Jita", 1 "within 1 jump of Jita" and 5 "within 5 jumps of Jita".
    auto within = [&](int32_t n) {
        out.scope = {Kind::WithinJumps, 0, n};
        out.label = n == 0 ? fmt::format("in {}", in.origin_name)
                           : fmt::format("within {} jump{} of {}", n, n == 1 ? "" : "s", in.origin_name);
        // The set merges systems of one region and sorts the ids. With systems at 0, 1 and 2 jumps
        // and a limit of 1, the third is passed over; if the first two share a region, that region
        // is listed once.
        std::set<int64_t> regions;
        for (const auto& [system, jumps] : *in.distances) {
            if (jumps > n) continue;
            auto it = in.systems->find(system);
            if (it != in.systems->end()) regions.insert(it->second.region_id);
        }
        out.regions.assign(regions.begin(), regions.end());
    };
    if (std::holds_alternative<domain::RangeHere>(range)) {
        const auto& loc = *in.location;
        if (loc && loc->docked) {
            out.scope = {Kind::Location, loc->location_id, 0};
            out.label = fmt::format("in {}", in.location_name);
            out.regions = {region_of_origin()};
        } else {
            // In space, or with no location read, "here" means the whole origin system.
            within(0);
        }
    } else if (auto* j = std::get_if<domain::RangeJumps>(&range)) {
        within(j->jumps);
    } else if (std::holds_alternative<domain::RangeAnywhere>(range)) {
        out.scope = {Kind::Anywhere, 0, 0};
        out.label = "anywhere";
        for (const auto& r : *in.regions) out.regions.push_back(r.region_id);
    } else if (auto* h = std::get_if<domain::RangeHub>(&range)) {
        // The hub comes from the range's own station, which may differ from the trade hub in the
        // inputs.
        const auto& hub = domain::trade_hub_by_station(h->station_id);
        out.scope = {Kind::Location, hub.station_id, 0};
        out.label = fmt::format("at {}", hub.name);
        out.regions = {hub.region_id};
    } else {
        out.scope = {Kind::Hubs, 0, 0};
        out.label = "at the 5 trade hubs";
        for (const auto& hub : domain::kTradeHubs) out.regions.push_back(hub.region_id);
    }
    return out;
}

std::vector<std::pair<int64_t, std::string>> structure_candidate_systems(const MarketScope& scope,
                                                                         int64_t origin_system,
                                                                         const domain::SystemJumps& distances,
                                                                         const SystemsMap& systems) {
    using Kind = domain::BrowserScope::Kind;
    std::vector<std::pair<int64_t, std::string>> out;
    // Null for an unknown system and for one without a name, so neither is searched. The pointer
    // leads into the systems map and is good only while that map is unchanged.
    auto named = [&](int64_t id) -> const std::string* {
        auto it = systems.find(id);
        return it == systems.end() || it->second.name.empty() ? nullptr : &it->second.name;
    };
    // Ids above the last station id belong to structures. Docked at a station or reading a hub,
    // the scope falls through to the next check and yields no systems.
    if (scope.scope.kind == Kind::Location && scope.scope.location_id > domain::kLastStationId) {
        if (auto* name = named(origin_system)) out.emplace_back(origin_system, *name);
        return out;
    }
    if (scope.scope.kind != Kind::WithinJumps) return out;
    // Jumps come first in the pair so that plain sorting ranks by distance, then id: (1, 20), (0,
    // 30), (1, 10) becomes 30, 10, 20.
    std::vector<std::pair<int32_t, int64_t>> ranked;
    for (const auto& [system, jumps] : distances)
        if (jumps <= scope.scope.max_jumps) ranked.emplace_back(jumps, system);
    std::ranges::sort(ranked);
    for (const auto& [jumps, system] : ranked)
        if (auto* name = named(system)) out.emplace_back(system, *name);
    return out;
}

std::vector<domain::StructurePlace> structures_in_scope(const std::vector<domain::StructurePlace>& places,
                                                        const MarketScope& scope,
                                                        const domain::SystemJumps& distances) {
    using Kind = domain::BrowserScope::Kind;
    std::vector<domain::StructurePlace> out;
    for (const auto& p : places) {
        bool keep = false;
        switch (scope.scope.kind) {
            case Kind::Location: keep = p.structure_id == scope.scope.location_id; break;
            case Kind::WithinJumps: {
                auto it = distances.find(p.system_id);
                // A system missing from the distances is out of range whatever the limit, because
                // its distance is unknown.
                keep = it != distances.end() && it->second <= scope.scope.max_jumps;
                break;
            }
            case Kind::Hubs: keep = false; break;
            case Kind::Anywhere: keep = true; break;
        }
        if (keep) out.push_back(p);
    }
    return out;
}

}  // namespace vantrel::app
