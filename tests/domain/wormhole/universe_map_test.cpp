/*
 * Builds one small map from hand-written systems, gates and wormhole types, then checks each
 * lookup against it. The rows hold duplicates on purpose, so the results show what the build
 * merges and what it replaces.
 */
#include "domain/wormhole/universe_map.hpp"

#include <gtest/gtest.h>

namespace vantrel::domain::wormhole {
namespace {

std::vector<int64_t> neighbours(const UniverseMap& map, int64_t id) {
    auto n = map.neighbours(id);
    return {n.begin(), n.end()};
}

TEST(UniverseMap, GatesJoinBothWaysOnceAndLaterRowsReplaceEarlierOnes) {
    // The first three rows are one link between 1 and 2, so each lists the other once. Row {3, 1}
    // is given one way only, yet 1 must also list 3. System 4 has a gate but no system row.
    const std::vector<std::pair<int64_t, int64_t>> gates{{1, 2}, {1, 2}, {2, 1}, {3, 1}, {4, 4}};
    std::vector<MapSystem> systems{{1, "Old", 0, 0, "", 0.5, std::nullopt},
                                   {2, "Two", 0, 0, "", 0.1, 8},
                                   {1, "New", 0, 0, "", 0.9, 7}};
    WhType b274{"B274", 30583, 7, 960.0, 2e9, 3e8};
    WhType b274_again = b274;
    b274_again.type_id = 99;
    const UniverseMap map = build_universe_map(systems, gates, {b274, b274_again, WhType{"K162", 30579}});

    EXPECT_EQ(map.systems.size(), 2u);
    ASSERT_NE(map.system(1), nullptr);
    EXPECT_EQ(map.system(1)->name, "New");
    EXPECT_EQ(map.system(60003760), nullptr) << "a station id is no system";

    EXPECT_EQ(neighbours(map, 1), (std::vector<int64_t>{2, 3}));
    EXPECT_EQ(neighbours(map, 2), (std::vector<int64_t>{1}));
    EXPECT_EQ(neighbours(map, 3), (std::vector<int64_t>{1}));
    EXPECT_EQ(neighbours(map, 4), (std::vector<int64_t>{4})) << "a gate to itself";
    EXPECT_TRUE(neighbours(map, 5).empty());
    // Asking for the neighbours of 5 must not have added an entry for it.
    EXPECT_FALSE(map.gates.contains(5));

    ASSERT_NE(map.wh_type("B274"), nullptr);
    EXPECT_EQ(map.wh_type("B274")->type_id, 99);
    EXPECT_EQ(map.wh_type("b274"), nullptr) << "codes are case-sensitive";
    EXPECT_EQ(map.wh_type("K162")->target_class, std::nullopt);
}

}  // namespace
}  // namespace vantrel::domain::wormhole
