// The order of a build project's shopping lines: buildable parts, minerals,
// planetary goods, other materials, then everything else, the most missing first
// within a group. The projects tab sorts and heads its shopping list with these.
#pragma once
#include "domain/industry/industry_project.hpp"
#include "domain/industry/pilot_tests.hpp"

#include <cstdint>
#include <vector>

namespace vantrel::domain {

// 0 buildable (it has a blueprint, tested first), 1 "Mineral" group, 2 a "Planetary…"
// category, 3 "Material" category, 4 anything else or a type the table lacks.
int material_group(int64_t type_id, const TypeInfoMap& types, const PlanBlueprintMap& blueprints);

struct GroupedLine {
    int group = 4;
    BuyLine line;
};

// Group ascending, then units still missing descending, then units needed descending.
bool cmp_project_lines(const GroupedLine& a, const GroupedLine& b);

// The lines with their groups, stably sorted by cmp_project_lines.
std::vector<GroupedLine> order_project_lines(std::vector<BuyLine> lines, const TypeInfoMap& types,
                                             const PlanBlueprintMap& blueprints);

}  // namespace vantrel::domain
