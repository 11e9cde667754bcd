/*
 * Answers lookups on the loaded rows and builds the one derived list, the ship modes. The lookups
 * use find, so an unknown id yields an empty answer and never adds a row to the shared data. The
 * effect helpers all go through type_effect_ids, whose span points into the stored vector and is
 * valid only while that row stays in place.
 */
#include "domain/fitting/fitting_data.hpp"

#include "base/utf8.hpp"
#include "domain/fitting/fit_rules.hpp"

#include <algorithm>

namespace vantrel::domain {

TypeGroup type_group_of(const FittingData& data, int64_t type_id) {
    auto it = data.type_groups.find(type_id);
    return it == data.type_groups.end() ? TypeGroup{} : it->second;
}

std::optional<double> raw_type_attr(const FittingData& data, int64_t type_id, int64_t attribute_id) {
    auto type = data.type_attrs.find(type_id);
    if (type == data.type_attrs.end()) return std::nullopt;
    auto it = type->second.find(attribute_id);
    if (it == type->second.end()) return std::nullopt;
    return it->second;
}

std::span<const int64_t> type_effect_ids(const FittingData& data, int64_t type_id) {
    auto it = data.type_effects.find(type_id);
    if (it == data.type_effects.end()) return {};
    return it->second;
}

bool type_has_effect(const FittingData& data, int64_t type_id, int64_t effect_id) {
    // Both calls give a span over the same stored row, so the two iterators can be compared; for
    // an unknown type both spans are empty.
    return std::ranges::find(type_effect_ids(data, type_id), effect_id) != type_effect_ids(data, type_id).end();
}

void index_fitting_data(FittingData& data) {
    // Clearing first lets a second call rebuild the list without duplicates. The sort is needed
    // because the hash map yields its types in no fixed order.
    data.ship_modes.clear();
    for (const auto& [type_id, group] : data.type_groups)
        if (group.group_id == kShipModeGroupId) data.ship_modes.push_back(type_id);
    std::ranges::sort(data.ship_modes);
}

std::optional<int64_t> type_id_by_exact_name(const FittingData& data, std::string_view name) {
    auto candidate = data.type_ids_by_name.find(unicode_lower(name));
    if (candidate == data.type_ids_by_name.end()) return std::nullopt;
    auto stored = data.type_names.find(candidate->second);
    if (stored == data.type_names.end() || stored->second != name) return std::nullopt;
    return candidate->second;
}

bool is_booster_side_effect(int64_t effect_id) {
    return std::find(kBoosterSideEffectIds.begin(), kBoosterSideEffectIds.end(), effect_id) !=
           kBoosterSideEffectIds.end();
}

std::vector<int64_t> booster_side_effect_ids(const FittingData& data, int64_t type_id) {
    std::vector<int64_t> out;
    for (int64_t effect : type_effect_ids(data, type_id))
        if (is_booster_side_effect(effect)) out.push_back(effect);
    return out;
}

}  // namespace vantrel::domain
