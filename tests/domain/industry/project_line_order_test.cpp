/*
 * Checks how the lines of a project are grouped and ordered. material_group gives each type a
 * group number from its blueprint, group name and category name, and order_project_lines sorts by
 * that number before it looks at quantities. Both take the same type and blueprint maps, so each
 * test fills its own pair first.
 */
#include "domain/industry/project_line_order.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::domain {
namespace {

TEST(ProjectLineOrder, GroupsFollowBlueprintThenGroupThenCategory) {
    TypeInfoMap types;
    types[34] = {.name = "Tritanium", .group_name = "Mineral", .category_name = "Material"};
    types[2393] = {.name = "Bacteria", .group_name = "Basic", .category_name = "Planetary Commodities"};
    types[16634] = {.name = "Hydrocarbons", .group_name = "Moon Materials", .category_name = "Material"};
    types[11399] = {.name = "Morphite", .group_name = "Mineral", .category_name = "Material"};   // has a blueprint too
    types[9999] = {.name = "Odd", .group_name = "Gadget", .category_name = "Materials"};
    // The names are compared byte for byte: a near "Mineral" goes on to the category tests.
    types[101] = {.name = "Lower", .group_name = "mineral", .category_name = "Material"};
    types[102] = {.name = "Longer", .group_name = "Minerals", .category_name = "Planetary"};
    types[103] = {.name = "Short", .group_name = "Basic", .category_name = "Planetar"};
    types[104] = {.name = "Lower case", .group_name = "Basic", .category_name = "planetary commodities"};
    PlanBlueprintMap blueprints;
    // An empty entry is enough, since being in the map is what counts. Type 77 has no type info
    // and still lands in group 0.
    blueprints[11399] = {};
    blueprints[77] = {};
    struct Case {
        int64_t type_id;
        int want;
    };
    // The blueprint is looked at first, so 11399 gets 0 although its group is Mineral. "Planetary"
    // alone is enough for group 2, but "Planetar" isn't, and "Materials" doesn't pass for
    // "Material". A type in neither map, 555, falls to the last group.
    const Case cases[] = {{11399, 0}, {77, 0}, {34, 1}, {2393, 2}, {16634, 3}, {9999, 4}, {555, 4},
                          {101, 3},   {102, 2}, {103, 4}, {104, 4}};
    for (const Case& c : cases) EXPECT_EQ(material_group(c.type_id, types, blueprints), c.want) << c.type_id;
}

TEST(ProjectLineOrder, SortsByGroupThenMissingThenNeedKeepingTies) {
    TypeInfoMap types;
    types[1] = {.group_name = "Mineral", .category_name = "Material"};
    types[2] = {.group_name = "Mineral", .category_name = "Material"};
    types[3] = {.group_name = "Mineral", .category_name = "Material"};
    types[4] = {.group_name = "Mineral", .category_name = "Material"};
    types[5] = {.group_name = "Mineral", .category_name = "Material"};
    PlanBlueprintMap blueprints;
    blueprints[9] = {};
    // Missing is the quantity less what is here and elsewhere, never below 0: type 2 lacks 50 - 10
    // - 10 = 30, while type 5 has 10 - 30 = -20 and counts as 0. Larger missing amounts come
    // first, then larger quantities, so 3 follows 2 and 4 with its need of 40, and 1 precedes 5.
    const std::vector<BuyLine> lines = {
        {.type_id = 1, .quantity = 100, .from_here = 100},                      // missing 0
        {.type_id = 2, .quantity = 50, .from_here = 10, .from_elsewhere = 10},  // missing 30
        {.type_id = 3, .quantity = 40, .from_here = 10},                        // missing 30, less needed
        {.type_id = 4, .quantity = 50, .from_here = 20},                        // ties with 2: stays after it
        {.type_id = 5, .quantity = 10, .from_here = 30},                        // over-covered counts 0
        {.type_id = 9, .quantity = 1, .from_here = 1},                          // buildable first
    };
    const auto got = order_project_lines(lines, types, blueprints);
    std::vector<int64_t> ids;
    for (const GroupedLine& g : got) ids.push_back(g.line.type_id);
    // Type 9 leads with nothing missing because its group outranks the amounts.
    EXPECT_EQ(ids, (std::vector<int64_t>{9, 2, 4, 3, 1, 5}));
    EXPECT_EQ(got.front().group, 0);
    EXPECT_EQ(got.back().group, 1);
}

}  // namespace
}  // namespace vantrel::domain
