/*
 * Works out which systems the watch covers from the settings and the universe map. The centre
 * comes from the configured name, or from the home system when that is blank, and a failure to
 * find it ends the call with a text. Two separate walks out from the centre then give the alert
 * systems with their distances and the watched area, both cut down to high security. The regions
 * and the key are derived from the result.
 */
#include "domain/gankwatch/watch_area.hpp"

#include "base/ascii.hpp"
#include "domain/wormhole/routes.hpp"
#include "domain/wormhole/space_kinds.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace vantrel::domain {

namespace {

using wormhole::MapSystem;
using wormhole::UniverseMap;

// An id the map doesn't know counts as not high security.
bool high_security(const UniverseMap& map, int64_t id) {
    const MapSystem* s = map.system(id);
    return s && s->security >= wormhole::kHighSecFloor;
}

}  // namespace

std::string area_key(int64_t centre, int32_t jumps, int64_t days) { return fmt::format("v2:{}:{}:{}", centre, jumps, days); }

const MapSystem* find_system_named(const UniverseMap& map, std::string_view name) {
    const MapSystem* found = nullptr;
    // Walks all systems; among equal names the lowest id wins, whatever the map's order.
    for (const auto& [id, s] : map.systems)
        if (ascii_iequals(s.name, name) && (!found || id < found->id)) found = &s;
    return found;
}

Result<WatchArea> watch_area_on(const UniverseMap& map, const Cfg& cfg,
                                const std::function<std::optional<int64_t>()>& home) {
    std::string centre_text(ascii_trim(cfg.center));
    if (centre_text.empty()) {
        // `home` is asked only when no centre is set, and may be an empty function. An id missing
        // from the map leaves the text empty and ends in kNoHomeText.
        if (auto id = home ? home() : std::nullopt)
            if (const MapSystem* s = map.system(*id)) centre_text = s->name;
    }
    if (centre_text.empty()) return fail(std::string(kNoHomeText));
    const MapSystem* centre = find_system_named(map, centre_text);
    if (!centre) return fail(fmt::format(fmt::runtime(kNoSuchSystemText), centre_text));

    WatchArea out;
    out.name = centre->name;
    out.jumps = std::clamp(cfg.jumps, 0, kMostWatchJumps);
    // Below 1 the alert map stays empty, without even the centre.
    if (cfg.alert_jumps >= 1) {
        for (const auto& [id, d] : wormhole::chain_distances(map, centre->id, std::min(cfg.alert_jumps, kMostAlertJumps)))
            if (high_security(map, id)) out.alert.emplace(id, d);
    }
    for (const auto& [id, d] : wormhole::chain_distances(map, centre->id, out.jumps))
        if (high_security(map, id)) out.area.insert(id);
    // Each id passed high_security, so the map has it and the pointer isn't null.
    for (int64_t id : out.area) out.regions.push_back(map.system(id)->region_id);
    // unique drops only neighbouring repeats, so the sort must come first.
    std::ranges::sort(out.regions);
    out.regions.erase(std::unique(out.regions.begin(), out.regions.end()), out.regions.end());
    // Uses the clamped jumps, so settings beyond the limit share the limit's key.
    out.key = area_key(centre->id, out.jumps, cfg.days);
    return out;
}

}  // namespace vantrel::domain
