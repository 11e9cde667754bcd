/*
 * Asks ESI where each pilot is and adds the region from the systems table. One function reads a
 * single pilot; the other runs it for a whole list on worker threads under the given tracker.
 */
#include "app/market/pilot_locations.hpp"

#include "app/server/workers.hpp"
#include "base/json_util.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"

#include <fmt/format.h>

namespace vantrel::app {

std::optional<PilotLocation> parse_character_location(const core::Character& pilot, const SystemsMap& systems) {
    auto client = core::esi_client_for_character(pilot.character_id);
    if (!client) return std::nullopt;
    auto reply = core::esi_get(*client, fmt::format("/characters/{}/location", pilot.character_id));
    if (!reply) return std::nullopt;
    // The system is required, since the region is looked up through it; the two ids below may be
    // absent and then count as zero.
    auto system_id = json_member_i64(*reply, "solar_system_id");
    if (!system_id) return std::nullopt;
    auto system = systems.find(*system_id);
    if (system == systems.end()) return std::nullopt;
    const int64_t structure = json_i64_or_zero(*reply, "structure_id");
    const int64_t station = json_i64_or_zero(*reply, "station_id");
    PilotLocation out;
    // A structure wins over a station. Structure 0 with station 500 gives docked at 500; neither
    // gives undocked with location 0.
    out.docked = structure > 0 || station > 0;
    out.location_id = structure > 0 ? structure : station;
    out.pilot = pilot;
    out.system_id = *system_id;
    out.region_id = system->second.region_id;
    return out;
}

std::vector<std::optional<PilotLocation>> read_pilot_locations(const std::vector<core::Character>& pilots,
                                                               const SystemsMap& systems,
                                                               core::TrackContext tracker) {
    // The workers take the tracker of the thread that starts them.
    core::TrackScope page(std::move(tracker));
    // A failed read leaves an empty optional in the pilot's place, so results can be matched to
    // pilots by index.
    return scoped_each(pilots, [&](const core::Character& pilot) { return parse_character_location(pilot, systems); });
}

}  // namespace vantrel::app
