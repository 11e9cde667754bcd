// Where each pilot is right now (docked at a station or structure, or in space,
// and in which system and region), read from ESI one thread per pilot under the
// page's request tracker. The Market page calls it to find its origin.
#pragma once
#include "app/readmodel/star_routes.hpp"
#include "core/esi/request_tracker.hpp"
#include "core/storage/characters_file.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel::app {

struct PilotLocation {
    bool docked = false;
    int64_t location_id = 0;   // the structure, else the station, else 0
    core::Character pilot;
    int64_t system_id = 0;
    int64_t region_id = 0;
};

// Nothing when the pilot's client can't be built, ESI fails, or the system is
// not in the table.
std::optional<PilotLocation> parse_character_location(const core::Character& pilot, const SystemsMap& systems);

// One answer per pilot, in the pilots' order; each pilot's read counts for the
// given tracker (stale replies and failures too).
std::vector<std::optional<PilotLocation>> read_pilot_locations(const std::vector<core::Character>& pilots,
                                                               const SystemsMap& systems,
                                                               core::TrackContext tracker);

}  // namespace vantrel::app
