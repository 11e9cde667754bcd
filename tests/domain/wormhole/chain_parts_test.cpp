/*
 * Checks how a wormhole chain is cut up for drawing once some of its holes are gone, and what can
 * be done with it. chain_from builds a chain from links and a root, chain_parts splits it and
 * drawn_links lists the holes still there. way_out_start picks the system where a way out begins,
 * and nest_chain_tree turns a flat list with depths into a tree. A small map tells known space
 * from wormhole space, and some rows use a system it lacks.
 */
#include "domain/wormhole/chain_parts.hpp"

#include "tests/support/wormhole_fixture.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vantrel::domain::wormhole {
namespace {

using test::hole;

constexpr double kNow = 1'050'000;   // test::hole links live from 1,000,000 to 1,086,400

// The ids ascend from kHigh to kNull, which the row about ascending order relies on. The wormhole
// ids do not follow the class numbers: kC3 < kC5 < kC2 < kC4.
constexpr int64_t kHigh = 30000001, kLow = 30000002, kNull = 30000003;
constexpr int64_t kC3 = 31000001, kC5 = 31000002, kC2 = 31000003, kC4 = 31000004;
// small_map does not hold this id, so it counts as neither known space nor wormhole space in these
// tests.
constexpr int64_t kUnknown = 32000001;

UniverseMap small_map() {
    return test::MapFixture()
        .high_sec(kHigh)
        .low_sec(kLow)
        .null_sec(kNull)
        .wormhole(kC3, 3)
        .wormhole(kC5, 5)
        .wormhole(kC2, 2)
        .wormhole(kC4, 4)
        .build();
}

Link gone(int64_t a, int64_t b) {
    Link l = hole(a, b);
    l.mark_wh_gone();
    return l;
}

Chain chain_of(const std::vector<Link>& links, int64_t root) { return chain_from(root, links, kNow); }

// Each part as its root and its systems in order.
std::vector<std::vector<int64_t>> shape(const std::vector<Chain>& parts) {
    // Just the system ids are taken, so a wrong link or depth would not show in a comparison of
    // shapes.
    std::vector<std::vector<int64_t>> out;
    for (const Chain& c : parts) {
        std::vector<int64_t> systems;
        for (const ChainSystem& s : c.systems) systems.push_back(s.system);
        out.push_back(std::move(systems));
    }
    return out;
}

TEST(ChainParts, AGoneHoleCutsTheChainAndLeavesItsKnownSpaceEndAlone) {
    const UniverseMap map = small_map();
    struct Case {
        const char* what;
        std::vector<Link> links;
        int64_t root;
        bool with_map;
        std::vector<std::vector<int64_t>> want;
    };
    // Gone holes are taken out and the rest is grouped again; then known-space ends of gone holes
    // that no group holds are added as single systems. In the row rooted at kLow, low-sec is still
    // reached through the C5, so it stays in the group, which now starts at the C3. If nothing is
    // left to draw, the chain comes back as it was. Without a map nothing is cut.
    const Case cases[] = {
        {"no hole gone: the chain as it is", {hole(kHigh, kC3), hole(kC3, kC5)}, kHigh, true, {{kHigh, kC3, kC5}}},
        {"no map: the chain as it is, gone holes and all", {gone(kHigh, kC3), hole(kC3, kC5)}, kHigh, false,
         {{kHigh, kC3, kC5}}},
        {"the only hole to high-sec gone: the wormholes, then high-sec alone",
         {gone(kHigh, kC3), hole(kC3, kC5)}, kHigh, true, {{kC3, kC5}, {kHigh}}},
        {"a gone hole in the middle splits the chain in two; no known-space end",
         {hole(kHigh, kC3), gone(kC3, kC5), hole(kC5, kC2)}, kHigh, true, {{kHigh, kC3}, {kC5, kC2}}},
        {"a known-space end still reached another way is not drawn twice",
         {gone(kLow, kC3), hole(kC3, kC5), hole(kC5, kLow)}, kLow, true, {{kC3, kC5, kLow}}},
        {"known-space ends alone in ascending id order, each once",
         {gone(kNull, kC3), gone(kHigh, kC3), gone(kHigh, kC5), hole(kC3, kC5)}, kHigh, true,
         {{kC3, kC5}, {kHigh}, {kNull}}},
        {"every hole gone between wormholes: nothing to draw, so the chain itself", {gone(kC3, kC5)}, kC3, true,
         {{kC3, kC5}}},
        {"an unknown end of a gone hole is no known-space end", {gone(kUnknown, kC3), hole(kC3, kC5)}, kUnknown, true,
         {{kC3, kC5}}},
    };
    for (const Case& c : cases) {
        const Chain chain = chain_of(c.links, c.root);
        EXPECT_EQ(shape(chain_parts(chain, c.with_map ? &map : nullptr)), c.want) << c.what;
    }

    // A lone part carries no link; the regrouped ones keep only the holes still there.
    const std::vector<Chain> parts = chain_parts(chain_of({gone(kHigh, kC3), hole(kC3, kC5)}, kHigh), &map);
    ASSERT_EQ(parts.size(), 2u);
    ASSERT_EQ(parts[0].links.size(), 1u);
    EXPECT_EQ(parts[0].links[0].b, kC5);
    EXPECT_TRUE(parts[1].links.empty());
}

TEST(ChainParts, WhGoneIsOfferedOnlyForAHoleBetweenKnownSpaceAndWormholeSpace) {
    const UniverseMap map = small_map();
    struct Case {
        const char* what;
        std::vector<Link> links;
        bool want;
    };
    // Holes already gone do not count, and the known-space system and the wormhole need not share
    // a hole. An unknown system is neither kind here, whereas split_for_wh_gone counts it as known
    // space.
    const Case cases[] = {
        {"high-sec and a C3", {hole(kHigh, kC3)}, true},
        {"the ends may lie on different holes", {hole(kLow, kNull), hole(kC3, kC5)}, true},
        {"wormholes only", {hole(kC3, kC5)}, false},
        {"known space only", {hole(kHigh, kLow)}, false},
        {"the known-space hole is already gone", {gone(kHigh, kC3), hole(kC3, kC5)}, false},
        {"an unknown system is neither", {hole(kUnknown, kC3)}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(offers_wh_gone(c.links, map), c.want) << c.what;

    // The middle cut from the first test, seen through its links: the gone one is left out and the
    // other two keep their order.
    const Chain chain = chain_of({hole(kHigh, kC3), gone(kC3, kC5), hole(kC5, kC2)}, kHigh);
    std::vector<LinkPair> drawn;
    for (const Link& l : drawn_links(chain)) drawn.emplace_back(l.a, l.b);
    EXPECT_EQ(drawn, (std::vector<LinkPair>{{kHigh, kC3}, {kC5, kC2}}));
}

TEST(ChainParts, TheWayOutStartsAtTheSelectedThenAPilotThenTheRootThenTheDeepest) {
    const UniverseMap map = small_map();
    // High-sec at the root, the C3 below it, the C4 and the C5 below the C3, the C2 below the C4.
    const Chain kspace_root = chain_of({hole(kHigh, kC3), hole(kC3, kC4), hole(kC4, kC2), hole(kC3, kC5)}, kHigh);
    const Chain wh_root = chain_of({hole(kC3, kC5), hole(kHigh, kC3)}, kC3);
    struct Case {
        const char* what;
        // Points at a chain declared above, which has to outlive the table.
        const Chain* part;
        std::optional<int64_t> selected;
        std::vector<int64_t> pilots;
        std::optional<int64_t> want;
    };
    // Each rule applies when the ones before it find no wormhole system in the part. Pilots are
    // taken in the order of the part, so the C4 beats the C5 although it has the higher id and is
    // named second. The last row has no selection, no pilot and a high-sec root, which leaves the
    // C2, three holes down.
    const Case cases[] = {
        {"the selected wormhole system", &kspace_root, kC5, {kC2}, kC5},
        {"a selected known-space system falls through to the pilot", &kspace_root, kHigh, {kC2}, kC2},
        {"a selected system outside the part falls through", &kspace_root, kC3 + 100, {kC5}, kC5},
        {"the first pilot system in part order, not in id order", &kspace_root, std::nullopt, {kC5, kC4}, kC4},
        {"a pilot in known space doesn't count", &wh_root, std::nullopt, {kHigh}, kC3},
        {"the root in wormhole space", &wh_root, std::nullopt, {}, kC3},
        {"the deepest", &kspace_root, std::nullopt, {}, kC2},
    };
    for (const Case& c : cases) EXPECT_EQ(way_out_start(*c.part, c.selected, c.pilots, map), c.want) << c.what;

    const Chain level = chain_of({hole(kHigh, kC3), hole(kHigh, kC5)}, kHigh);
    // Both wormholes lie one hole from the root, so depth alone does not decide.
    EXPECT_EQ(way_out_start(level, std::nullopt, {}, map), kC5) << "of equal depths the later in part order";
    const Chain kspace_only = chain_of({hole(kHigh, kLow)}, kHigh);
    // The selected system and the pilot's are the same high-sec root, so those rules all fall
    // through, and the other system is low-sec.
    EXPECT_EQ(way_out_start(kspace_only, kHigh, std::vector<int64_t>{kHigh}, map), std::nullopt) << "no wormhole system at all";
}

TEST(ChainParts, TheTreeNestsEachEntryUnderTheLastShallowerOne) {
    auto entry = [](int64_t system, int32_t depth) {
        TreeEntry e;
        e.system = system;
        e.depth = depth;
        return e;
    };
    // 1 ─┬ 2 ─ 3
    //    └ 4 ─ 5 ─ 6
    //          └ 7
    const std::vector<TreeEntry> entries{entry(1, 0), entry(2, 1), entry(3, 2), entry(4, 1),
                                         entry(5, 2), entry(6, 3), entry(7, 2)};
    // This is a std::function because the lambda calls itself by name, which an auto variable does
    // not allow in its own initialiser. Kids follow their parent in brackets and a leaf has none,
    // so 2 with the kid 3 reads 2(3).
    std::function<std::string(const ChainNode&)> text = [&](const ChainNode& n) {
        std::string out = std::to_string(n.entry.system);
        if (n.kids.empty()) return out;
        out += "(";
        for (size_t i = 0; i < n.kids.size(); ++i) out += (i ? " " : "") + text(n.kids[i]);
        return out + ")";
    };
    const std::vector<ChainNode> top = nest_chain_tree(entries);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(text(top[0]), "1(2(3) 4(5(6) 7))");

    // Entry 3 at depth 0 has no shallower one before it, so it starts a second tree and does not
    // join the first.
    const std::vector<ChainNode> two = nest_chain_tree(std::vector<TreeEntry>{entry(1, 0), entry(2, 1), entry(3, 0)});
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(text(two[0]) + " " + text(two[1]), "1(2) 3");
    EXPECT_TRUE(nest_chain_tree({}).empty());
}

}  // namespace
}  // namespace vantrel::domain::wormhole
