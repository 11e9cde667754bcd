#include "domain/trade/structure_places.hpp"

#include "base/ascii.hpp"
#include "base/json_util.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <algorithm>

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
    std::ranges::stable_sort(out, {}, &StructurePlace::structure_id);
    return out;
}

std::vector<int64_t> search_structure_ids(const boost::json::value& reply) {
    std::vector<int64_t> out;
    const boost::json::value* list = json_member(reply, "structure");
    if (!list || !list->is_array()) return out;
    for (const auto& v : list->get_array())
        if (auto id = json_opt_i64(v); id && *id > kLastStationId) out.push_back(*id);
    std::ranges::sort(out);
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace vantrel::domain
