/*
 * Finds a type's siblings through the parent they share, then picks the Tech II one by meta group;
 * a type without a parent entry acts as its own parent.
 */
#include "domain/fitting/module_versions.hpp"

#include <algorithm>

namespace vantrel::domain {

int64_t variation_parent(const FittingData& data, int64_t type_id) {
    auto it = data.variant_parent.find(type_id);
    return it == data.variant_parent.end() ? type_id : it->second;
}

std::vector<int64_t> other_versions(const FittingData& data, int64_t type_id) {
    const int64_t parent = variation_parent(data, type_id);
    auto variations = data.variants.find(parent);
    // A parent without stored variations gives nothing, so the parent alone is not offered even
    // when `type_id` names it.
    if (variations == data.variants.end() || variations->second.empty()) return {};
    std::vector<int64_t> out;
    out.reserve(variations->second.size() + 1);
    if (parent != type_id) out.push_back(parent);
    for (int64_t v : variations->second)
        if (v != type_id) out.push_back(v);
    return out;
}

std::optional<int64_t> tech_two_version(const FittingData& data, int64_t type_id) {
    auto is_tech_two = [&](int64_t t) {
        auto it = data.meta_groups.find(t);
        return it != data.meta_groups.end() && it->second == kTechTwoMetaGroup;
    };
    // Checked first because other_versions leaves the asked type out of its list.
    if (is_tech_two(type_id)) return type_id;
    const std::vector<int64_t> versions = other_versions(data, type_id);
    auto found = std::ranges::find_if(versions, is_tech_two);
    if (found == versions.end()) return std::nullopt;
    return *found;
}

}  // namespace vantrel::domain
