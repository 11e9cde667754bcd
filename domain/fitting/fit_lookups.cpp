/*
 * Answers name questions straight from the fitting data's type_names map and keeps no state of its
 * own. The stance functions build on one another: first_hull_stance takes the front of
 * hull_stance_types, which runs is_stance_of_hull over the data's ship_modes.
 */
#include "domain/fitting/fit_lookups.hpp"

#include "domain/fitting/fit_rules.hpp"

#include <fmt/format.h>

namespace vantrel::domain {

std::string type_name_or_id(const FittingData& data, int64_t type_id) {
    auto it = data.type_names.find(type_id);
    return it == data.type_names.end() ? fmt::format("{}", type_id) : it->second;
}

bool cmp_types_by_name(const FittingData& data, int64_t a, int64_t b) {
    auto name = [&](int64_t id) {
        auto it = data.type_names.find(id);
        // Views into the map's own strings, so comparing during a sort copies no names.
        return it == data.type_names.end() ? std::string_view() : std::string_view(it->second);
    };
    return name(a) < name(b);
}

bool is_stance_of_hull(const FittingData& data, int64_t type_id, std::string_view hull_name) {
    if (type_group_of(data, type_id).group_id != kShipModeGroupId) return false;
    auto it = data.type_names.find(type_id);
    if (it == data.type_names.end()) return false;
    const std::string_view name = it->second;
    // The size test comes first so that the index after the prefix is in range. The blank keeps
    // longer names apart: for a hull "Abc", "Abc Mode" passes while "Abcd Mode" and "Abc" fail.
    return name.size() > hull_name.size() && name.starts_with(hull_name) && name[hull_name.size()] == ' ';
}

std::vector<int64_t> hull_stance_types(const FittingData& data, int64_t hull_type_id) {
    std::vector<int64_t> stances;
    auto hull = data.type_names.find(hull_type_id);
    if (hull == data.type_names.end()) return stances;
    // ship_modes is ascending already.
    for (int64_t mode : data.ship_modes)
        if (is_stance_of_hull(data, mode, hull->second)) stances.push_back(mode);
    return stances;
}

std::optional<int64_t> first_hull_stance(const FittingData& data, int64_t hull_type_id) {
    const std::vector<int64_t> stances = hull_stance_types(data, hull_type_id);
    if (stances.empty()) return std::nullopt;
    return stances.front();
}

}  // namespace vantrel::domain
