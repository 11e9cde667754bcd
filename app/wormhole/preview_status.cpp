/*
 * Builds the preview's facts from two sources, the tracker's live state and the stored pilot
 * summary, choosing between them separately for system and ship. A live reading counts only while
 * the pilot is online with a location. System and ship can therefore come from different sources,
 * for example a live system with the summary's ship when the live ship's type name isn't found.
 */
#include "app/wormhole/preview_status.hpp"

#include "app/character/character_summary.hpp"
#include "app/readmodel/market_types.hpp"
#include "app/wormhole/live_state.hpp"
#include "app/wormhole/universe_map_loader.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"

#include <cstdint>

namespace vantrel::app {

namespace {

// Names are unique in the static data; should two share one, the lowest id
// answers, so the label doesn't change from one start to the next.
const domain::wormhole::MapSystem* system_named(const UniverseMap& map, std::string_view name) {
    const domain::wormhole::MapSystem* best = nullptr;
    for (const auto& [id, s] : map.systems)
        if (s.name == name && (!best || id < best->id)) best = &s;
    return best;
}

}  // namespace

PreviewStatus character_preview_status(std::string_view name) {
    PreviewStatus out;
    // Previews ask on every refresh: the shared decoded file, nothing copied.
    auto characters = core::read_characters_cached(core::config()->characters_file);
    if (!characters) return out;
    const core::Character* pilot = nullptr;
    // `pilot` points into the shared data that `characters` holds, so `characters` must stay in
    // scope until the last use of `pilot`.
    for (const core::Character* c : core::list_character_refs(**characters))
        if (c->name == name) {
            pilot = c;
            break;
        }
    if (!pilot) return out;

    // The location is copied out so that the guard on the live state ends before the summary and
    // the map are loaded.
    std::optional<PilotLocation> live;
    {
        LiveStateGuard state;
        if (state.get())
            if (auto it = state->pilots.find(pilot->character_id);
                it != state->pilots.end() && it->second.online && it->second.location)
                live = it->second.location;
    }
    const std::optional<QueueStatus> summary = queue_status_text(pilot->character_id);
    const std::shared_ptr<const UniverseMap> map = load_universe_map();

    // Null when there is no live location, no map or no such system in it; each of these falls
    // back to the summary's system name.
    const domain::wormhole::MapSystem* here = live && map ? map->system(live->system_id) : nullptr;
    if (here) {
        out.system = here->name;
        out.security = here->security;
    } else if (summary && !summary->system.empty()) {
        out.system = summary->system;
        if (map)
            if (const auto* named = system_named(*map, summary->system)) out.security = named->security;
    }

    // 0 stands for no live ship and skips the name lookup.
    const int64_t ship_id = live ? live->ship_type_id : 0;
    const NameTable ship_names = ship_id != 0 ? type_names_for_ids(std::span(&ship_id, 1)) : NameTable{};
    if (auto it = ship_names.find(ship_id); it != ship_names.end()) out.ship = it->second;
    else if (summary) out.ship = summary->ship;

    // A needed login outranks the queue text, so a paused queue isn't shown until the pilot has
    // logged in again.
    if (pilot->needs_relogin) out.status = std::string(kLogInAgainStatus);
    else if (summary) out.status = summary->queue;
    return out;
}

}  // namespace vantrel::app
