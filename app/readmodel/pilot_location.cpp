/*
 * Sends an id below kFirstStructureId to the station lookup and any other to the structure's
 * record, then builds the same PlaceLine from either system.
 */
#include "app/readmodel/pilot_location.hpp"

#include "app/readmodel/id_names.hpp"
#include "app/readmodel/universe_readers.hpp"
#include "base/json_util.hpp"

#include <fmt/format.h>

namespace vantrel::app {

std::optional<PlaceLine> location_system_id_cached(const PlaceLookup& lookup, int64_t place_id) {
    if (place_id <= 0) return std::nullopt;

    std::optional<int64_t> system;
    if (place_id < kFirstStructureId) {
        system = station_system_id(place_id);
    } else {
        auto record = structure_record_unless_refused(lookup.client, lookup.cache, lookup.character_id, place_id);
        if (!record) return std::nullopt;
        system = json_member_i64(*record, "solar_system_id");
    }
    // The system is settled before the text is looked up, so a place without one costs no name
    // lookup.
    if (!system) return std::nullopt;
    return PlaceLine{describe_character_location(lookup.client, lookup.cache, place_id, lookup.names), place_id,
                     *system};
}

}  // namespace vantrel::app
