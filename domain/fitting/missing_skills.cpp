/*
 * Compares the skill levels that items ask for with those trained, a skill not in the map counting
 * as level 0. The overload that takes types walks their prerequisites, gathers the highest level
 * per skill and then drops what is trained; pilot_can_use runs it for one type and checks that
 * nothing is left.
 */
#include "domain/fitting/missing_skills.hpp"

#include "domain/fitting/attr_numbers.hpp"
#include "domain/fitting/fit_rules.hpp"

#include <boost/unordered/unordered_flat_set.hpp>

#include <algorithm>

namespace vantrel::domain {

namespace {

int32_t trained_level(const std::map<int64_t, int32_t>& skills, int64_t skill) {
    auto it = skills.find(skill);
    return it == skills.end() ? 0 : it->second;
}

}  // namespace

std::vector<SkillNeed> missing_skills(const std::map<int64_t, int32_t>& skills, std::span<const SkillNeed> requirements) {
    std::vector<SkillNeed> out;
    for (const SkillNeed& need : requirements)
        if (need.second > trained_level(skills, need.first)) out.push_back(need);
    return out;
}

std::map<int64_t, int32_t> missing_skills(const FittingData& data, std::span<const int64_t> types,
                                          const std::map<int64_t, int32_t>& skills) {
    std::vector<int64_t> stack(types.begin(), types.end());
    boost::unordered_flat_set<int64_t> visited;
    std::map<int64_t, int32_t> needs;
    while (!stack.empty()) {
        const int64_t type = stack.back();
        stack.pop_back();
        // A type may be on the stack several times; only its first visit reads its attributes.
        if (!visited.insert(type).second) continue;
        auto attrs = data.type_attrs.find(type);
        if (attrs == data.type_attrs.end()) continue;
        for (const auto& [skill_attr, level_attr] : kRequiredSkillAttrPairs) {
            auto skill_value = attrs->second.find(skill_attr);
            auto level_value = attrs->second.find(level_attr);
            // A skill without its level, or the reverse, is skipped alone; the remaining pairs are
            // still read.
            if (skill_value == attrs->second.end() || level_value == attrs->second.end()) continue;
            const int64_t skill = truncate_to_i64(skill_value->second);
            if (skill < 1) continue;
            const int32_t level = truncate_to_i32(level_value->second);
            auto [need, inserted] = needs.try_emplace(skill, 0);
            // The level is raised before the skill's own visit is checked, so a later, higher
            // demand still counts: 3 from one item and 5 from another leave 5.
            need->second = std::max(need->second, level);
            stack.push_back(skill);
        }
    }
    // Done after the walk, when the levels are final. Prerequisites of a trained skill were walked
    // as well, so one that is untrained is still reported.
    std::erase_if(needs, [&](const auto& need) { return trained_level(skills, need.first) >= need.second; });
    return needs;
}

std::map<int64_t, int32_t> all_skills_at_five(const FittingData* data) {
    std::map<int64_t, int32_t> out;
    if (!data) return out;
    for (const auto& [type, group] : data->type_groups)
        if (group.category_id == kSkillCategoryId) out.emplace(type, 5);
    return out;
}

bool pilot_can_use(const FittingData& data, const std::map<int64_t, int32_t>& skills, int64_t type_id) {
    return missing_skills(data, std::span(&type_id, 1), skills).empty();
}

std::vector<std::pair<int64_t, int32_t>> type_counts(std::span<const int64_t> ids,
                                                     const std::map<int64_t, int32_t>& counts) {
    std::vector<std::pair<int64_t, int32_t>> out;
    out.reserve(ids.size());
    // Repeated ids give repeated rows, so the output lines up with `ids` position by position.
    for (int64_t id : ids) out.emplace_back(id, trained_level(counts, id));
    return out;
}

}  // namespace vantrel::domain
