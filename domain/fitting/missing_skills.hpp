// The skills a pilot still lacks: from a list of (skill, level) requirements,
// or from the items themselves with the whole chain of prerequisites their
// static data names; the skill set with every skill at V; whether a pilot can
// use a type; and trained levels looked up for a list of skills. The fit
// editor's filters, racks, upgrade searches and fly checks ask these.
#pragma once
#include "domain/fitting/fitting_data.hpp"

#include <array>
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

// The attributes that name a required skill and its level, in the order read.
inline constexpr std::array<std::pair<int64_t, int64_t>, 6> kRequiredSkillAttrPairs = {{
    {182, 277}, {183, 278}, {184, 279}, {1285, 1286}, {1289, 1287}, {1290, 1288},
}};

// Every skill the types need, their prerequisites' prerequisites included, at
// the highest level anything in the set asks for, keeping those trained below
// it; ascending by skill id. Each type is expanded once, so a requirement
// cycle ends.
std::map<int64_t, int32_t> missing_skills(const FittingData& data, std::span<const int64_t> types,
                                          const std::map<int64_t, int32_t>& skills);

// Every skill of the data (category 16) at level V; empty without data, for a
// caller whose fitting data could not be loaded.
std::map<int64_t, int32_t> all_skills_at_five(const FittingData* data);

// True when the pilot with these trained skills lacks nothing `type_id` needs.
bool pilot_can_use(const FittingData& data, const std::map<int64_t, int32_t>& skills, int64_t type_id);

// Per id, in order, the count the map holds for it, 0 when it holds none.
std::vector<std::pair<int64_t, int32_t>> type_counts(std::span<const int64_t> ids,
                                                     const std::map<int64_t, int32_t>& counts);

}  // namespace vantrel::domain
