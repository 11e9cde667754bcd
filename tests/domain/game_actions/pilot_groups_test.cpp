/*
 * Checks the order of the fly-to group headings: a fixed few first, then the other names with
 * ASCII case folded.
 */
#include "domain/game_actions/pilot_groups.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vantrel::domain {
namespace {

TEST(FlyToGroupOrder, PutsTheFixedHeadingsFirstThenNamesWithoutCase) {
    std::vector<std::string> groups = {"Home", "alpha", "Trade hubs", "home", "Beta", "Jump clones", "Zulu",
                                       "My bookmarks", "alp"};
    // The fixed headings match by exact case: "Home" takes second place, while "home" sorts among
    // the plain names, after "Beta".
    std::ranges::stable_sort(groups, fly_to_group_order);
    EXPECT_EQ(groups, (std::vector<std::string>{"Trade hubs", "Home", "Jump clones", "alp", "alpha", "Beta", "home",
                                                "My bookmarks", "Zulu"}));
    // False both ways makes the two spellings equivalent, as a strict weak ordering requires.
    EXPECT_FALSE(fly_to_group_order("Alpha", "alpha"));
    EXPECT_FALSE(fly_to_group_order("alpha", "Alpha"));
    // Only ASCII capitals fold; other bytes compare as they are.
    EXPECT_TRUE(fly_to_group_order("z", "\xc3\x89"));
}

}  // namespace
}  // namespace vantrel::domain
