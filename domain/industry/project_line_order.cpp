/*
 * Tags each shopping line with its material group, then sorts the tagged lines; the group is
 * worked out once per line, so comparing needs no table lookups.
 */
#include "domain/industry/project_line_order.hpp"

#include <algorithm>

namespace vantrel::domain {

int material_group(int64_t type_id, const TypeInfoMap& types, const PlanBlueprintMap& blueprints) {
    if (blueprints.contains(type_id)) return 0;
    const auto it = types.find(type_id);
    if (it == types.end()) return 4;
    if (it->second.group_name == "Mineral") return 1;
    if (it->second.category_name.starts_with("Planetary")) return 2;
    if (it->second.category_name == "Material") return 3;
    return 4;
}

bool cmp_project_lines(const GroupedLine& a, const GroupedLine& b) {
    if (a.group != b.group) return a.group < b.group;
    // Within a group, a line still missing 50 of 60 goes before one missing 10 of 900; the
    // quantity needed decides only between equal shortfalls.
    const int64_t ma = buy_line_to_buy(a.line), mb = buy_line_to_buy(b.line);
    if (ma != mb) return ma > mb;
    return a.line.quantity > b.line.quantity;
}

std::vector<GroupedLine> order_project_lines(std::vector<BuyLine> lines, const TypeInfoMap& types,
                                             const PlanBlueprintMap& blueprints) {
    std::vector<GroupedLine> out;
    out.reserve(lines.size());
    // Braced initializers run left to right, so `type_id` is read before the line is moved from.
    for (BuyLine& l : lines) out.push_back({material_group(l.type_id, types, blueprints), std::move(l)});
    std::ranges::stable_sort(out, cmp_project_lines);
    return out;
}

}  // namespace vantrel::domain
