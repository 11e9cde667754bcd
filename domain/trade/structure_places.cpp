/*
 * Reads player-structure ids out of JSON whose shape is not taken for granted: a part that is
 * missing or of the wrong type is passed over instead of failing the whole read. Ids up to the
 * last station id are dropped throughout. The saved setting yields full places, while the three
 * reply readers yield bare ids that pass through one shared sort-and-deduplicate step.
 */
#include "domain/trade/structure_places.hpp"

#include "base/ascii.hpp"
#include "base/json_util.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace vantrel::domain {

std::vector<StructurePlace> structure_places_from_json(const boost::json::value& setting) {
    std::vector<StructurePlace> out;
    const boost::json::object* members = setting.if_object();
    if (!members) return out;
    for (const auto& m : *members) {
        auto id = parse_decimal_i64(m.key());
        if (!id || *id <= kLastStationId) continue;
        auto system = json_member_i64(m.value(), "system");
        auto region = json_member_i64(m.value(), "region");
        if (!system || !region) continue;
        out.push_back({*id, *system, *region});
    }
    // Two keys can spell the same id, with and without a "+"; both entries stay, in the order of
    // the setting.
    std::ranges::stable_sort(out, {}, &StructurePlace::structure_id);
    return out;
}

namespace {

std::vector<int64_t> sorted_distinct(std::vector<int64_t> ids) {
    // Sorting has to come first, because unique only drops equal neighbours.
    std::ranges::sort(ids);
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

std::optional<int64_t> structure_member(const boost::json::value& v, std::string_view key) {
    auto id = json_member_i64(v, key);
    return id && *id > kLastStationId ? id : std::nullopt;
}

}  // namespace

// Array elements that are not integers are skipped one by one, and the rest still count.
std::vector<int64_t> search_structure_ids(const boost::json::value& reply) {
    std::vector<int64_t> out;
    const boost::json::value* list = json_member(reply, "structure");
    if (!list || !list->is_array()) return out;
    for (const auto& v : list->get_array())
        if (auto id = json_opt_i64(v); id && *id > kLastStationId) out.push_back(*id);
    return sorted_distinct(std::move(out));
}

std::vector<int64_t> asset_structure_ids(const boost::json::value& reply) {
    std::vector<int64_t> out;
    const boost::json::array* items = reply.if_array();
    if (!items) return out;
    // All item ids are collected before any location is judged, since a container may be listed
    // after the things inside it. Hence the reply must hold every page at once, or a container on
    // another page would pass for a structure.
    std::unordered_set<int64_t> own;
    for (const auto& item : *items)
        if (auto id = json_member_i64(item, "item_id")) own.insert(*id);
    for (const auto& item : *items) {
        const std::string flag = json_string_or_empty(item, "location_flag");
        if (json_string_or_empty(item, "location_type") != "item" || (flag != "Hangar" && flag != "Deliveries"))
            continue;
        // Ships and containers have ids in the same high range as structures, so the size of the
        // id alone cannot tell them apart.
        if (auto at = structure_member(item, "location_id"); at && !own.contains(*at)) out.push_back(*at);
    }
    return sorted_distinct(std::move(out));
}

std::vector<int64_t> clone_location_ids(const boost::json::value& reply) {
    std::vector<int64_t> out;
    // Applies one rule to the home location and to each jump clone: places of another type, such
    // as stations, add nothing.
    auto take = [&](const boost::json::value& place) {
        if (json_string_or_empty(place, "location_type") != "structure") return;
        if (auto id = structure_member(place, "location_id")) out.push_back(*id);
    };
    if (const boost::json::value* home = json_member(reply, "home_location")) take(*home);
    if (const boost::json::value* clones = json_member(reply, "jump_clones"); clones && clones->is_array())
        for (const auto& clone : clones->get_array()) take(clone);
    return sorted_distinct(std::move(out));
}

}  // namespace vantrel::domain
