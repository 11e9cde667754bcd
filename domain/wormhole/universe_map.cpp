/*
 * Builds the map from plain rows and answers lookups in it. The build indexes systems and types,
 * then enters each gate pair from both ends and tidies the lists. Lookups return pointers or spans
 * into the map's own storage, so the map must outlive them.
 */
#include "domain/wormhole/universe_map.hpp"

#include <algorithm>

namespace vantrel::domain::wormhole {

const MapSystem* UniverseMap::system(int64_t id) const {
    auto it = systems.find(id);
    return it == systems.end() ? nullptr : &it->second;
}

std::span<const int64_t> UniverseMap::neighbours(int64_t id) const {
    auto it = gates.find(id);
    if (it == gates.end()) return {};
    return it->second;
}

const WhType* UniverseMap::wh_type(std::string_view code) const {
    auto it = wh_types.find(code);
    return it == wh_types.end() ? nullptr : &it->second;
}

UniverseMap build_universe_map(std::vector<MapSystem> systems, std::span<const std::pair<int64_t, int64_t>> gate_pairs,
                               std::vector<WhType> wh_types) {
    UniverseMap map;
    map.systems.reserve(systems.size());
    for (auto& s : systems) {
        const int64_t id = s.id;
        map.systems.insert_or_assign(id, std::move(s));
    }
    for (const auto& [a, b] : gate_pairs) {
        map.gates[a].push_back(b);
        map.gates[b].push_back(a);
    }
    // Sorting must come first, as std::unique drops only adjacent repeats. Pairs (1,2) and (2,1)
    // put 2 twice under 1, and one stays. gate_neighbours searches by this order.
    for (auto& [id, list] : map.gates) {
        std::ranges::sort(list);
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
    map.wh_types.reserve(wh_types.size());
    for (auto& t : wh_types) {
        // The key is copied out before the type is moved from, since it lives inside that type.
        std::string code = t.code;
        map.wh_types.insert_or_assign(std::move(code), std::move(t));
    }
    return map;
}

}  // namespace vantrel::domain::wormhole
