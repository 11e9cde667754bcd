// The skills a pilot still lacks: from a list of (skill, level) requirements,
// those the pilot has not trained to their level. The fit advice lists them to
// say what a fit still needs.
#pragma once
#include <cstdint>
#include <map>
#include <span>
#include <utility>
#include <vector>

namespace vantrel::domain {

using SkillNeed = std::pair<int64_t, int32_t>;   // skill type id, level

// In their order, the requirements above the level trained in `skills`; a
// skill the set lacks counts as level 0.
std::vector<SkillNeed> missing_skills(const std::map<int64_t, int32_t>& skills, std::span<const SkillNeed> requirements);

}  // namespace vantrel::domain
