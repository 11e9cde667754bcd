#include "app/readmodel/pilot_location.hpp"

#include "app/readmodel/id_names.hpp"
#include "app/readmodel/universe_readers.hpp"
#include "base/json_util.hpp"

#include <fmt/format.h>

namespace vantrel::app {

std::string structure_refusal_key(int64_t character_id, int64_t structure_id) {
    return fmt::format("struct:refused:{}:{}", character_id, structure_id);
}

std::optional<PlaceLine> location_system_id_cached(const PlaceLookup& lookup, int64_t place_id) {
    if (place_id <= 0) return std::nullopt;

    std::optional<int64_t> system;
    if (place_id < kFirstStructureId) {
        system = station_system_id(place_id);
    } else {
        // A refused structure answers 403 every time, and each 403 spends ESI's
        // error limit: the mark keeps the pilot from asking again for a day.
        const std::string mark = structure_refusal_key(lookup.character_id, place_id);
        if (auto refused = core::ttl_get(lookup.cache, mark); refused && *refused) return std::nullopt;
        auto record = core::static_fetch(lookup.cache, lookup.client, fmt::format("/universe/structures/{}", place_id));
        if (!record) {
            if (record.error().status == 403)
                (void)core::ttl_put(lookup.cache, mark, boost::json::value(true), kStructureRefusalSeconds);
            return std::nullopt;
        }
        system = json_member_i64(*record, "solar_system_id");
    }
    if (!system) return std::nullopt;
    return PlaceLine{describe_character_location(lookup.client, lookup.cache, place_id, lookup.names), place_id,
                     *system};
}

}  // namespace vantrel::app
