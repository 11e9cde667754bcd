/*
 * Turns EVE-Scout's JSON list into records, then picks the known-space exits closest to one
 * system. The reader drops elements it can't place and lets other gaps through as empty texts or
 * zero. The picker measures nothing itself: it looks each exit up in a distance table made
 * beforehand, such as the one from chain_distances. Its results point at the records, so these
 * must outlive them and stay where they are.
 */
#include "domain/wormhole/scout_exits.hpp"

#include "base/json_util.hpp"

#include <boost/json/array.hpp>
#include <boost/json/string.hpp>

#include <algorithm>

namespace vantrel::domain::wormhole {

std::vector<ScoutSignature> scout_signatures_from_json(const boost::json::value& body) {
    std::vector<ScoutSignature> out;
    const boost::json::array* items = body.if_array();
    if (!items) return out;
    for (const boost::json::value& item : *items) {
        const boost::json::value* type = json_member(item, "signature_type");
        if (!type || !type->is_string() || type->get_string() != "wormhole") continue;
        const std::optional<int64_t> in_system = json_member_i64(item, "in_system_id");
        // The system id is the key for the distance lookup, so an element without one is dropped
        // rather than given 0.
        if (!in_system) continue;
        out.push_back({
            .in_system_id = *in_system,
            .out_system_name = json_string_or_empty(item, "out_system_name"),
            .out_signature = json_string_or_empty(item, "out_signature"),
            .in_system_name = json_string_or_empty(item, "in_system_name"),
            .in_region_name = json_string_or_empty(item, "in_region_name"),
            .in_system_class = json_string_or_empty(item, "in_system_class"),
            .in_signature = json_string_or_empty(item, "in_signature"),
            .max_ship_size = json_string_or_empty(item, "max_ship_size"),
            .wh_type = json_string_or_empty(item, "wh_type"),
            .remaining_hours = json_i64_or_zero(item, "remaining_hours"),
        });
    }
    return out;
}

std::vector<ScoutExit> nearest_scout_exits(std::span<const ScoutSignature> signatures,
                                           const JumpDistances& distances, size_t limit) {
    std::vector<ScoutExit> out;
    for (const ScoutSignature& s : signatures) {
        if (s.in_system_class != "hs" && s.in_system_class != "ls" && s.in_system_class != "ns") continue;
        // A system absent from the table lies out of reach or beyond the limit the table was built
        // with, so its exit is left out.
        auto d = distances.find(s.in_system_id);
        if (d != distances.end()) out.push_back({&s, d->second});
    }
    // Two jumps with 1 hour left come before three jumps with 10 hours, which come before three
    // with 4. Full ties keep list order because the sort is stable.
    std::ranges::stable_sort(out, [](const ScoutExit& x, const ScoutExit& y) {
        if (x.jumps != y.jumps) return x.jumps < y.jumps;
        return x.signature->remaining_hours > y.signature->remaining_hours;
    });
    // Cutting after the sort keeps the nearest exits, not the first listed; a limit of 0 gives an
    // empty list.
    if (out.size() > limit) out.resize(limit);
    return out;
}

}  // namespace vantrel::domain::wormhole
