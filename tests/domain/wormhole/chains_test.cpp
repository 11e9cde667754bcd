/*
 * Builds small sets of holes by hand and checks how living links become chains. The path runs from
 * links through build_chains or chain_from to a Chain holding a root, its systems with depths and
 * its links; chain_tree, reroot_at_exit, chain_containing and way_out then read that result.
 * Chains are computed against the fixed time kNow, so a link's life is worked out from its own
 * times and not from a clock. Expected values are compared in order, which makes the order of
 * systems, trees and chains part of the contract.
 */
#include "domain/wormhole/chains.hpp"

#include "tests/support/wormhole_fixture.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace vantrel::domain::wormhole {
namespace {

using test::hole;

// An end-of-life time of 1,040,000 used further down adds 4 hours of grace and so ends at
// 1,054,400, still after this instant: such links carry a mark but are alive.
constexpr double kNow = 1'050'000;   // test::hole links live from 1,000,000 to 1,086,400

// Changes last_seen alone. The expiry comes from first_seen, life and eol_at, so even a NaN here
// leaves the link alive and affects just the choice of a root.
Link seen_at(int64_t a, int64_t b, double last_seen) {
    Link l = hole(a, b);
    l.last_seen = last_seen;
    return l;
}

// Each pair is a system id and its depth in holes from the root. The list order is kept, so
// comparing with it also checks the order in which the chain met its systems.
std::vector<ChainSystem> systems(std::initializer_list<std::pair<int64_t, int32_t>> list) {
    std::vector<ChainSystem> out;
    for (auto [s, d] : list) out.push_back({s, d});
    return out;
}

// Keeps the ends as stored, without sorting them, so a comparison notices a link whose ends were
// swapped as well as a change in the order of links.
std::vector<LinkPair> pairs(const std::vector<Link>& links) {
    std::vector<LinkPair> out;
    for (const Link& l : links) out.emplace_back(l.a, l.b);
    return out;
}

std::vector<int64_t> roots(const std::vector<Chain>& chains) {
    std::vector<int64_t> out;
    for (const Chain& c : chains) out.push_back(c.root);
    return out;
}

TEST(Chains, OnlyAliveLinksJoinAChain) {
    // First seen at 900,000 with a life of 86,400, it ended at 986,400, well before kNow.
    const Link expired = hole(3, 4, 900'000);
    // The first link was seen 50 seconds after the default 1,000,000 of the second, so it supplies
    // the root although it comes earlier in the list.
    const std::vector<Link> links{seen_at(1, 2, 1'000'050), hole(2, 3), expired};
    const std::vector<Chain> chains = build_chains(links, kNow, {});
    ASSERT_EQ(chains.size(), 1u);
    EXPECT_EQ(chains[0].root, 1) << "an end of the most recently seen link";
    EXPECT_EQ(chains[0].systems, systems({{1, 0}, {2, 1}, {3, 2}}));
    EXPECT_EQ(chains[0].depth_of(3), 2);
    EXPECT_EQ(chains[0].depth_of(4), std::nullopt);

    // The start system belongs to its chain even with no living link, so the result holds one
    // system at depth 0 and is not empty.
    const Chain alone = chain_from(4, links, kNow);
    EXPECT_EQ(alone.systems, systems({{4, 0}})) << "its only link has expired";
    EXPECT_TRUE(alone.links.empty());
}

// The A-B-C loop rooted at A, with B below C and with C below B: the tree enters
// neighbours in ascending id order and hangs the loop's last link on the deeper end.
TEST(Chains, ALoopIsAChainOfThreeAndATreeWithOneExtra) {
    // The first system is the root; the other two swap places between the cases. The swap changes
    // the order of the chain's systems but must not change the tree.
    struct Case {
        int64_t a, b, c;
        std::vector<int64_t> tree_order;
        std::vector<int32_t> tree_depths;
        int64_t extra_on;
        LinkPair extra;
    };
    const Case cases[] = {
        {1, 2, 3, {1, 2, 3}, {0, 1, 2}, 3, {1, 3}},
        {1, 3, 2, {1, 2, 3}, {0, 1, 2}, 3, {1, 3}},
    };
    for (const Case& c : cases) {
        // Storing the smaller id first lets the extra link be compared end by end with {1, 3}
        // below, whichever way round the case names the loop.
        const std::vector<Link> links{hole(std::min(c.a, c.b), std::max(c.a, c.b)),
                                      hole(std::min(c.b, c.c), std::max(c.b, c.c)),
                                      hole(std::min(c.c, c.a), std::max(c.c, c.a))};
        const Chain chain = chain_from(c.a, links, kNow);
        // The chain counts the fewest holes, so both neighbours of the root have depth 1 and
        // follow the order of the links: 1, 3, 2 in the second case.
        EXPECT_EQ(chain.systems, systems({{c.a, 0}, {c.b, 1}, {c.c, 1}})) << c.b;
        EXPECT_EQ(chain.links.size(), 3u);

        // The tree goes deep first instead: from 1 into 2, and from 2 into 3. System 3 therefore
        // has depth 2 here but depth 1 in the chain.
        const std::vector<TreeEntry> tree = chain_tree(chain);
        ASSERT_EQ(tree.size(), 3u);
        for (size_t i = 0; i < tree.size(); ++i) {
            EXPECT_EQ(tree[i].system, c.tree_order[i]) << c.b << " entry " << i;
            EXPECT_EQ(tree[i].depth, c.tree_depths[i]) << c.b << " entry " << i;
            // Compares two truth values, so it fails both when the extra link is absent from its
            // entry and when another entry carries one.
            EXPECT_EQ(tree[i].system == c.extra_on, !tree[i].extra.empty()) << c.b << " entry " << i;
        }
        // The root is entered through no link. The later entries do have one, and it is
        // dereferenced below.
        EXPECT_FALSE(tree[0].via);
        EXPECT_EQ(link_pair(tree[1].via->a, tree[1].via->b), link_pair(c.a, tree[1].system));
        EXPECT_EQ(link_pair(tree[2].via->a, tree[2].via->b), link_pair(2, 3)) << "the second hop closes through B-C";
        ASSERT_EQ(tree[2].extra.size(), 1u);
        EXPECT_EQ(LinkPair(tree[2].extra[0].a, tree[2].extra[0].b), c.extra);
    }
}

TEST(Chains, PilotsRootTheirChainsAndComeFirst) {
    // X=10 with P=11; Y=20 in 19-20-21-22, W=21 a second pilot there; a pilot in
    // known space at 30 without links; a five-system chain 1-5 with no pilot.
    const std::vector<Link> links{hole(10, 11), hole(19, 20), hole(20, 21), hole(21, 22),
                                  hole(1, 2),   hole(2, 3),   hole(3, 4),   hole(4, 5)};
    // Four pilots give three chains: 21 already sits in the chain that 20 roots, so it starts none
    // of its own.
    const std::vector<int64_t> pilots{10, 30, 20, 21};
    const std::vector<Chain> chains = build_chains(links, kNow, pilots);
    // The pilots' chains have 4, 2 and 1 systems, which gives 20, 10, 30. The chain 1-5 has five
    // systems and still comes last, as it holds no pilot. Its links were all seen at the same
    // time, so the last one, 4-5, gives the root 4.
    EXPECT_EQ(roots(chains), (std::vector<int64_t>{20, 10, 30, 4}))
        << "pilot chains by size first, then the larger chain without one";
    EXPECT_EQ(chains[2].systems, systems({{30, 0}}));
    EXPECT_TRUE(chains[2].links.empty());

    const std::vector<int64_t> w_first{21, 20};
    EXPECT_EQ(build_chains(links, kNow, w_first)[0].root, 21) << "the first pilot in the list roots the chain";
    // The sizes are now 5, 4 and 2. The second chain is rooted at 21 because its last link is
    // 21-22, and system 30 drops out, since without a pilot or a link nothing brings it in.
    EXPECT_EQ(roots(build_chains(links, kNow, {})), (std::vector<int64_t>{4, 21, 10})) << "without pilots: by size";
}

TEST(Chains, WithoutPilotsTheLatestSeenLinkRootsTheChain) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    // The two links share system 2, so they form one chain whose root tells which link won: 1 for
    // the link 1-2 and 2 for the link 2-3.
    struct Case {
        double first, second;
        int64_t root;
    };
    // Ordinary comparison operators would fail here. NaN compares false with everything, so 9 then
    // NaN would keep the first link, and 0.0 equals -0.0, so that pair would count as a tie and go
    // to the second.
    const Case cases[] = {
        {5, 9, 2},
        {9, 9, 2},          // a tie goes to the later link
        {9, 5, 1},
        {kNaN, 9, 1},       // the total order puts NaN above every number
        {9, kNaN, 2},
        {0.0, -0.0, 1},     // ...and -0 below +0
        {-0.0, 0.0, 2},
    };
    for (const Case& c : cases) {
        const std::vector<Link> links{seen_at(1, 2, c.first), seen_at(2, 3, c.second)};
        const std::vector<Chain> chains = build_chains(links, kNow, {});
        ASSERT_EQ(chains.size(), 1u);
        EXPECT_EQ(chains[0].root, c.root) << c.first << " then " << c.second;
    }
    // Both chains have two systems and the one from 7 is given first, so input order cannot
    // explain the result 5, 7.
    const std::vector<Link> two{hole(7, 8), hole(5, 6)};
    EXPECT_EQ(roots(build_chains(two, kNow, {})), (std::vector<int64_t>{5, 7})) << "equal sizes: by root id";
}

TEST(Chains, RerootingStartsFromTheBestKnownSpaceSystem) {
    const UniverseMap map = test::MapFixture()
                                .wormhole(31000001)
                                .wormhole(31000002)
                                .high_sec(30000009)
                                .null_sec(30000001)
                                .low_sec(30000005)
                                .low_sec(30000004)
                                .system(30000002, 0.9, 25, "Pochven")
                                .build();
    struct Case {
        std::string_view what;
        std::vector<Link> links;
        int64_t root;
    };
    // The expected exits don't follow the input order or the bare id: 30000009 wins over the
    // smaller 30000001 by its grade, and 30000004 wins although its link is listed second.
    const Case cases[] = {
        {"all wormhole space", {hole(31000001, 31000002)}, 31000001},
        {"high-sec beats null-sec", {hole(30000001, 31000001), hole(30000009, 31000001)}, 30000009},
        {"the lower id of two low-sec", {hole(30000005, 31000001), hole(30000004, 31000001)}, 30000004},
        {"null-sec beats Pochven", {hole(30000002, 31000001), hole(30000001, 31000001)}, 30000001},
        {"an unknown system is no exit", {hole(30000077, 31000001)}, 31000001},
    };
    for (const Case& c : cases) {
        // The chain starts in wormhole space, so a root in known space can only come from the
        // rerooting.
        const Chain chain = chain_from(31000001, c.links, kNow);
        const Chain rerooted = reroot_at_exit(chain, map);
        EXPECT_EQ(rerooted.root, c.root) << c.what;
        // Rerooting changes the starting point and not the membership: the new root comes first
        // and no system is lost.
        EXPECT_EQ(rerooted.systems.size(), chain.systems.size()) << c.what;
        EXPECT_EQ(rerooted.systems[0].system, c.root) << c.what;
        // With no exit to move to, the links must also keep their order and the direction of their
        // ends.
        if (c.root == chain.root) {
            EXPECT_EQ(pairs(rerooted.links), pairs(chain.links)) << c.what;
        }
    }
}

TEST(Chains, TheChainContainingASystemIsTheFirstThatHoldsIt) {
    const std::vector<Link> links{hole(1, 2), hole(2, 3), hole(7, 8)};
    // The three-system chain sorts first and the pair 7-8 second, so the lookups below reach both
    // positions in the list.
    const std::vector<Chain> chains = build_chains(links, kNow, {});
    ASSERT_EQ(chains.size(), 2u);
    EXPECT_EQ(chain_containing(chains, 8)->root, chains[1].root);
    EXPECT_EQ(chain_containing(chains, 3)->root, chains[0].root);
    // A system in no chain gives an empty result, which has to be tested before it is
    // dereferenced.
    EXPECT_FALSE(chain_containing(chains, 9));
    EXPECT_FALSE(chain_containing({}, 1));
}

// Holds one map for the way-out tests, with three wormhole systems and four known-space systems of
// different grades. Q is left out of the map on purpose, so it can stand in a chain while its
// details are unknown.
class WayOutTest : public ::testing::Test {
protected:
    static constexpr int64_t S = 31000001, U = 31000002, X = 31000003, Q = 31000099;   // Q unknown to the map
    static constexpr int64_t T = 30000001, V = 30000002, W = 30000003, H2 = 30000004;
    const UniverseMap map = test::MapFixture()
                                .wormhole(S, 3, "J100001")
                                .wormhole(U, 5, "J100002")
                                .wormhole(X, 2, "J100003")
                                .null_sec(T, "Tnull")
                                .high_sec(V, "Vhigh")
                                .low_sec(W, "Wlow")
                                .high_sec(H2, "Hhigh")
                                .build();

    // The chain is rooted at S whatever the start is, so a test can ask for the way out from a
    // system deeper in the chain or from one outside it.
    std::optional<WayOut> from(int64_t start, const std::vector<Link>& links) const {
        return way_out(chain_from(S, links, kNow), start, map);
    }
};

TEST_F(WayOutTest, FewerHolesWinThenTheBetterGradeThenTheLowerId) {
    Link eol = hole(S, W), crit = hole(S, W), both = hole(S, W);
    eol.eol_at = 1'040'000;
    crit.critical = true;
    both.eol_at = 1'040'000;
    both.critical = true;
    // Its times are those of a living hole, so it is the mark that must keep way_out from using
    // it.
    Link gone = hole(S, W);
    gone.mark_wh_gone();
    struct Case {
        std::string_view what;
        std::vector<Link> links;
        int64_t exit;
        std::string_view bookmark;
    };
    // Without the marked hole the answer would be T. Getting W for the dying and critical holes
    // shows that such marks are written into the bookmark but don't cost the exit its better
    // grade. In the two high-sec case V is 30000002 and H2 is 30000004, so V wins although listed
    // second.
    const Case cases[] = {
        {"one hole to null-sec beats two to high-sec", {hole(S, T), hole(S, U), hole(U, V)}, T, "*1 NS"},
        {"low-sec beats null-sec at one hole", {hole(S, T), hole(S, W)}, W, "*1 LS"},
        {"an end-of-life hole", {hole(S, T), eol}, W, "*1 LS EOL"},
        {"a critical hole", {hole(S, T), crit}, W, "*1 LS crit"},
        {"both marks", {hole(S, T), both}, W, "*1 LS EOL crit"},
        {"the lower id of two high-sec", {hole(S, H2), hole(S, V)}, V, "*1 HS"},
        {"a hole the player called gone is no way out", {hole(S, T), gone}, T, "*1 NS"},
    };
    for (const Case& c : cases) {
        const auto out = from(S, c.links);
        // Stops the test before an empty result is dereferenced.
        ASSERT_TRUE(out) << c.what;
        EXPECT_EQ(out->start, S);
        EXPECT_EQ(out->exit, c.exit) << c.what;
        ASSERT_EQ(out->hops.size(), 1u) << c.what;
        EXPECT_EQ(out->hops[0].bookmark, c.bookmark) << c.what;
        EXPECT_EQ(out->hops[0].from, S);
        EXPECT_EQ(out->hops[0].to, c.exit);
    }
}

TEST_F(WayOutTest, HopsRunFromTheStartAndCountDownToTheExit) {
    // S - U - Q - V: Q is a wormhole system the map doesn't know, named by its id.
    Link last = hole(Q, V);
    last.eol_at = 1'040'000;
    const auto out = from(S, {hole(S, U), hole(U, Q), last});
    ASSERT_TRUE(out);
    EXPECT_EQ(out->exit, V);
    ASSERT_EQ(out->hops.size(), 3u);
    // The number counts the holes still to jump, this one included, and the grade is that of the
    // final exit on every hop. EOL appears just on the hop whose own hole is dying.
    const std::string_view bookmarks[] = {"*3 HS", "*2 HS", "*1 HS EOL"};
    // A hop is named after the system it leads to, so the list ends with the exit and doesn't
    // contain the start.
    const std::string_view names[] = {"J100002", "31000099", "Vhigh"};
    const int64_t froms[] = {S, U, Q}, tos[] = {U, Q, V};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(out->hops[i].bookmark, bookmarks[i]) << i;
        EXPECT_EQ(out->hops[i].name, names[i]) << i;
        EXPECT_EQ(out->hops[i].from, froms[i]) << i;
        EXPECT_EQ(out->hops[i].to, tos[i]) << i;
    }
    // The chain is still rooted at S, but the hops begin at U: U to Q, then Q to V.
    EXPECT_EQ(from(U, {hole(S, U), hole(U, Q), last})->hops.size(), 2u) << "from further along";
}

TEST_F(WayOutTest, NoWayOutFromKnownSpaceOutsideTheChainOrWithoutAnExit) {
    // S, U, T and Q are in this chain, and T offers an exit to the wormhole systems among them. Q
    // may be passed through, as in the test above, but it can't be the start.
    const std::vector<Link> links{hole(S, U), hole(U, T), hole(U, Q)};
    EXPECT_FALSE(from(T, links)) << "known space has no way out";
    EXPECT_FALSE(from(X, links)) << "not in the chain";
    EXPECT_FALSE(from(Q, links)) << "unknown to the map";
    EXPECT_FALSE(from(S, {hole(S, U), hole(U, X)})) << "no known space in the chain";
    Link gone = hole(U, T);
    gone.mark_wh_gone();
    EXPECT_FALSE(from(S, {hole(S, U), gone})) << "the only hole to known space is gone";
}

}  // namespace
}  // namespace vantrel::domain::wormhole
