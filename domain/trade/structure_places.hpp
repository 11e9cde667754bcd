// The player structures the market pages know by id or may ask ESI about: the
// places kept in the `market_structures` setting, and the structure ids of a
// structure search, an assets and a clones reply. A structure is any location id
// above 999,999,999,999. The structure markets call them.
#pragma once
#include <boost/json/value.hpp>

#include <cstdint>
#include <vector>

namespace vantrel::domain {

inline constexpr int64_t kLastStationId = 999'999'999'999;

struct StructurePlace {
    int64_t structure_id = 0;
    int64_t system_id = 0;
    int64_t region_id = 0;
    bool operator==(const StructurePlace&) const = default;
};

// Members named by a structure id in decimal (an optional "+") whose value has
// integer "system" and "region"; by structure id. Anything but an object gives none.
std::vector<StructurePlace> structure_places_from_json(const boost::json::value& setting);

// The structure ids of the reply's "structure" array, sorted and distinct.
std::vector<int64_t> search_structure_ids(const boost::json::value& reply);

// The structures whose hangars or deliveries hold the pilot's items, from all
// pages of an assets reply: items inside the pilot's own containers and ships
// point at those items and are left out. Sorted and distinct.
std::vector<int64_t> asset_structure_ids(const boost::json::value& reply);

// The structures of the home location and the jump clones, sorted and distinct.
std::vector<int64_t> clone_location_ids(const boost::json::value& reply);

}  // namespace vantrel::domain
