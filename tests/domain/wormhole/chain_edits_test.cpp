/*
 * Checks two edits of wormhole chains: sorting the links around a gone hole into those to keep and
 * those to drop, and finding the chain to remove for a given system.
 */
#include "domain/wormhole/chain_edits.hpp"

#include "tests/support/wormhole_fixture.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vantrel::domain::wormhole {
namespace {

TEST(WhGoneSplit, KeepsTheKnownSpaceSideAndDropsTheHolesBeyond) {
    // 1 high-sec, 2 low-sec, 3 and 4 wormhole space, 9 unknown to the map.
    const UniverseMap map = test::MapFixture().high_sec(1).low_sec(2).wormhole(3).wormhole(4).build();
    Link gone = test::hole(2, 3);
    gone.mark_wh_gone();
    // gone is copied in here, so it must be marked before this line. It ends up in neither list,
    // and nor does 1-2, which joins two known-space systems. The kept pairs come back in ascending
    // order, not in the order given here.
    const std::vector<Link> links = {test::hole(3, 4), test::hole(1, 3), gone,
                                     test::hole(1, 2), test::hole(4, 9), test::hole(1, 4)};
    const WhGoneSplit split = split_for_wh_gone(links, map);
    EXPECT_EQ(split.kept, (std::vector<LinkPair>{{1, 3}, {1, 4}, {4, 9}})) << "an unknown system counts as known space";
    EXPECT_EQ(split.dropped, (std::vector<LinkPair>{{3, 4}}));
    EXPECT_EQ(gone.note, "wh-gone");
}

TEST(ChainForRoot, IsTheFirstChainWithLinksThatHoldsTheSystem) {
    const std::vector<Link> links = {test::hole(1, 2, 100), test::hole(2, 3, 100), test::hole(5, 6, 200)};
    const int64_t pilots[] = {3, 9};
    // The pilot at 3 is already in the chain of 1-2-3 and adds none: that chain, 5-6 and the lone
    // 9 make three.
    const std::vector<Chain> chains = build_chains(links, 150, pilots);
    ASSERT_EQ(chains.size(), 3u) << "the pilot at 9 has a chain of its own";
    auto chain = chain_for_root(chains, 1);
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->links.size(), 2u);
    EXPECT_EQ(chain_for_root(chains, 6)->links, (std::vector<Link>{links[2]}));
    EXPECT_FALSE(chain_for_root(chains, 9)) << "a chain without links is no chain to remove";
    EXPECT_FALSE(chain_for_root(chains, 4));
}

}  // namespace
}  // namespace vantrel::domain::wormhole
