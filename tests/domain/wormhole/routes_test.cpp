/*
 * Tests travel that combines holes with stargates. gate_jumps and chain_distances count gates on
 * the map; hub_routes walks the holes of a chain from a start system to its exits in known space
 * and adds the gates from there to each hub. A route without a risk is preferred to one with a
 * risk, and the total of holes and gates decides after that. The small maps are built so that each
 * expected total can be counted by hand.
 */
#include "domain/wormhole/routes.hpp"

#include "tests/support/wormhole_fixture.hpp"

#include <gtest/gtest.h>

#include <numeric>

namespace vantrel::domain::wormhole {
namespace {

using test::hole;

constexpr double kNow = 1'050'000;

TEST(GateDistances, JumpsAndDistancesStopAtTheLimit) {
    const UniverseMap map = test::MapFixture().gate_line({1, 2, 3, 4}).gate(10, 11).build();
    struct Case {
        int64_t from, to;
        int32_t limit;
        std::optional<int32_t> want;
    };
    // The limit is inclusive: 1 to 4 takes three jumps, found with a limit of 3 and not with 2.
    // The pair 2 to 1 shows that a gate works in both directions.
    const Case cases[] = {
        {1, 1, 0, 0}, {999, 999, 5, 0},   // itself, known to the map or not
        {1, 2, 5, 1}, {2, 1, 1, 1},       {1, 4, 3, 3}, {1, 4, 2, std::nullopt},
        {1, 4, 0, std::nullopt},          {1, 10, 50, std::nullopt},   // no stargate path
        {999, 1, 50, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gate_jumps(map, c.from, c.to, c.limit), c.want) << c.from << "->" << c.to << " limit " << c.limit;

    EXPECT_EQ(chain_distances(map, 1, 0), (JumpDistances{{1, 0}}));
    EXPECT_EQ(chain_distances(map, 1, 2), (JumpDistances{{1, 0}, {2, 1}, {3, 2}}));
    // The search spreads both ways along the line and ends when the systems run out, well before
    // the limit of 9. The pair 10-11 is absent because no gate leads there.
    EXPECT_EQ(chain_distances(map, 2, 9), (JumpDistances{{1, 1}, {2, 0}, {3, 1}, {4, 2}}));
    EXPECT_EQ(chain_distances(map, 99, 9), (JumpDistances{{99, 0}})) << "a system without gates";
}

// S (a C2) has a hole to low-sec L, ten gates from Jita, and one to high-sec H,
// three gates from Amarr; U is a second wormhole system behind S. The two gate
// networks don't meet, so each hub is reached through one exit only unless a
// case joins them.
class HubRoutesTest : public ::testing::Test {
protected:
    static constexpr int64_t S = 31000001, U = 31000002, U2 = 31000003, L = 30000010, H = 30000020;
    static constexpr int64_t Jita = 30000142, Amarr = 30002187;

    // Returns the fixture before build(), so a test can add systems and gates of its own first.
    test::MapFixture fixture() const {
        test::MapFixture f;
        f.wormhole(S, 2).wormhole(U, 4).wormhole(U2, 4).low_sec(L).high_sec(H).high_sec(Jita).high_sec(Amarr);
        // L, nine systems between and Jita make eleven stops and therefore ten gates.
        std::vector<int64_t> to_jita{L};
        for (int64_t i = 1; i <= 9; ++i) {
            f.high_sec(30001000 + i);
            to_jita.push_back(30001000 + i);
        }
        to_jita.push_back(Jita);
        f.gate_line(to_jita);
        f.high_sec(30002001).high_sec(30002002).gate_line({H, 30002001, 30002002, Amarr});
        return f;
    }
    // The third number plays no part in the search; it comes back unchanged in the route.
    const std::vector<HubDestination> hubs{{"Jita", Jita, 60003760}, {"Amarr", Amarr, 60008494}};

    std::vector<Route> routes(const UniverseMap& map, const std::vector<Link>& links, int64_t start = S,
                              bool fit_test = false, double mass = 0, const JumpLimits& limits = {}) const {
        // The chain is rooted at the first end of the first link, while start may be another
        // system. The list must not be empty, since front() on an empty vector is undefined.
        return hub_routes(chain_from(links.front().a, links, kNow), start, map, hubs, fit_test, mass, limits);
    }
};

TEST_F(HubRoutesTest, CleanRoutesComeFirstAndEachNamesItsExit) {
    Link eol = hole(S, H);
    // The grace runs to 1,054,400, so at kNow the hole is still usable and merely carries a risk.
    eol.eol_at = 1'040'000;
    const std::vector<Route> got = routes(fixture().build(), {hole(S, L), eol});
    // Jita costs 1 + 10 = 11 and Amarr 1 + 3 = 4, yet Jita is listed first: the risk is compared
    // before the length.
    const std::vector<Route> want{
        {"Jita", "", Jita, 60003760, L, 1, 10},
        {"Amarr", "end of life", Amarr, 60008494, H, 1, 3},   // shorter, but risky
    };
    EXPECT_EQ(got, want);
}

TEST_F(HubRoutesTest, CleanBeatsRiskyAndThenTheShorterPathWins) {
    // Join H to Jita by three gates, so both exits reach it.
    const UniverseMap map = fixture().high_sec(30003001).high_sec(30003002).gate_line({H, 30003001, 30003002, Jita}).build();
    Link eol = hole(S, H);
    eol.eol_at = 1'040'000;
    // Picks the route by name, so these checks don't depend on where Jita stands in the list.
    auto to_jita = [&](const std::vector<Link>& links) {
        for (const Route& r : routes(map, links))
            if (r.name == "Jita") return r;
        return Route{};
    };
    // The clean path costs 11 against 4 for the risky one and still wins.
    EXPECT_EQ(to_jita({hole(S, L), eol}).exit, L) << "clean low-sec beats the dying hole to high-sec";
    EXPECT_EQ(to_jita({hole(S, L), eol}).warning, "");
    EXPECT_EQ(to_jita({hole(S, L), hole(S, H)}).exit, H) << "both clean: 1 + 3 against 1 + 10";

    const std::vector<Route> both = routes(map, {hole(S, L), hole(S, H)});
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].name, "Amarr") << "equal totals (1 + 3 each) go by name";
    EXPECT_EQ(both[1].name, "Jita");
}

TEST_F(HubRoutesTest, TheFirstRiskOnAPathNamesIt) {
    const UniverseMap map = fixture().build();
    Link eol = hole(S, U), crit = hole(U, H), collapsed = hole(S, U);
    eol.eol_at = 1'040'000;
    crit.critical = true;
    collapsed.note = "probably-collapsed";
    // Together with the dying S-U this gives two risky paths of two holes to H, one through U and
    // one through U2. The one found first is kept, and so is its warning.
    Link crit_second = hole(S, U2);
    crit_second.critical = true;
    Link reduced = hole(U, H);
    reduced.reduced = true;
    Link all_marks = hole(S, U);
    all_marks.note = "probably-collapsed";
    all_marks.critical = true;
    all_marks.eol_at = 1'040'000;
    // Two orders are at work. Along a path the first risky hole gives the warning, as with a dying
    // hole followed by a critical one; within one hole that has several marks, the collapse is
    // tested before the rest.
    struct Case {
        std::string_view what;
        std::vector<Link> links;
        std::string_view warning;
    };
    const Case cases[] = {
        {"critical all the way", {hole(S, U), crit}, "critical"},
        {"end of life before critical", {eol, crit}, "end of life"},
        {"probably collapsed", {collapsed, hole(U, H)}, "probably collapsed"},
        {"collapsed is tested first", {all_marks, hole(U, H)}, "probably collapsed"},
        {"reduced mass is clean", {hole(S, U), reduced}, ""},
        {"an equally long path never replaces", {eol, crit_second, hole(U, H), hole(U2, H)}, "end of life"},
    };
    for (const Case& c : cases) {
        const std::vector<Route> got = routes(map, c.links);
        // Just Amarr can appear: Jita is reached from L, and no link in these cases leads there.
        ASSERT_EQ(got.size(), 1u) << c.what;
        EXPECT_EQ(got[0].name, "Amarr") << c.what;
        EXPECT_EQ(got[0].warning, c.warning) << c.what;
        EXPECT_EQ(got[0].holes, 2) << c.what;
    }
}

TEST_F(HubRoutesTest, AShipTooHeavyForTheHoleIsARisk) {
    const UniverseMap map = fixture().build();
    // The key holds the ends in the order the link stores them, S before H. The same limit under
    // {H, S} is not found, and the ship then counts as fitting.
    const JumpLimits limit{{{S, H}, 62'000'000}};
    const JumpLimits no_limit{{{S, H}, 0}};
    struct Case {
        std::string_view what;
        bool fit_test;
        double mass;
        JumpLimits limits;
        std::string_view warning;
    };
    // A mass equal to the limit still fits. A limit of 0 is treated like no limit, so it doesn't
    // bar every ship.
    const Case cases[] = {
        {"too heavy", true, 200'000'000, limit, "ship does not fit"},
        {"fits", true, 62'000'000, limit, ""},
        {"fit test off", false, 200'000'000, limit, ""},
        {"no limit known", true, 200'000'000, {}, ""},
        {"a limit of 0", true, 200'000'000, no_limit, ""},
        {"the limit names the pair as stored", true, 200'000'000, JumpLimits{{{H, S}, 62'000'000}}, ""},
    };
    for (const Case& c : cases) {
        const std::vector<Route> got = routes(map, {hole(S, H)}, S, c.fit_test, c.mass, c.limits);
        ASSERT_EQ(got.size(), 1u) << c.what;
        EXPECT_EQ(got[0].warning, c.warning) << c.what;
    }
}

TEST_F(HubRoutesTest, NoRouteThroughAGoneHoleFromOutsideTheChainOrBeyondTwoHundredGates) {
    const UniverseMap map = fixture().build();
    Link gone = hole(S, H);
    // The other marks leave a hole usable with a warning; this note removes it from the search, so
    // the result is empty and not risky.
    gone.note = "wh-gone";
    EXPECT_TRUE(routes(map, {gone}).empty()) << "a gone hole is never walked, even as the only way";
    EXPECT_TRUE(routes(map, {hole(S, H)}, U).empty()) << "U is not in the chain";
    EXPECT_TRUE(routes(map, {hole(S, U)}).empty()) << "no exit";

    // 200 gates from the exit reaches the hub, 201 doesn't.
    for (int32_t gates : {200, 201}) {
        test::MapFixture f;
        f.wormhole(S).high_sec(H);
        // A line of n gates has n + 1 systems, hence the extra element.
        std::vector<int64_t> line(static_cast<size_t>(gates) + 1);
        std::iota(line.begin(), line.end(), 30100000);
        // H takes the first place so that the line begins at the exit. The loop below starts at 1
        // because H is already in the fixture.
        line.front() = H;
        for (size_t i = 1; i < line.size(); ++i) f.high_sec(line[i]);
        f.gate_line(line);
        const std::vector<HubDestination> far{{"Far", line.back(), 1}};
        const auto got = hub_routes(chain_from(S, std::vector{hole(S, H)}, kNow), S, f.build(), far, false, 0, {});
        // The limit includes 200 itself, and it applies to the gates alone: the hole before them
        // is not counted.
        EXPECT_EQ(got.size(), gates == 200 ? 1u : 0u) << gates;
    }
}

TEST_F(HubRoutesTest, AKnownSpaceStartIsItsOwnExitUnlessAnotherIsNearer) {
    const UniverseMap map = fixture().high_sec(30003001).high_sec(30003002).gate_line({H, 30003001, 30003002, Jita}).build();
    const std::vector<Route> alone = routes(map, {hole(S, L)}, L);
    ASSERT_FALSE(alone.empty());
    // Amarr is reachable as well, because the added gates join the networks: 10 to Jita, 3 on to H
    // and 3 more to Amarr.
    ASSERT_EQ(alone.size(), 2u);
    const Route& jita = alone[0].name == "Jita" ? alone[0] : alone[1];
    EXPECT_EQ(jita.exit, L);
    // Standing in known space needs no hole at all, so the route is made of gates from the start.
    EXPECT_EQ(jita.holes, 0);
    EXPECT_EQ(jita.gates, 10);

    // Through S to H: 2 holes + 3 gates beat 0 + 10.
    for (const Route& r : routes(map, {hole(S, L), hole(S, H)}, L)) {
        // Holds for both hubs: each costs 2 + 3 = 5 through H, against 10 gates to Jita and 16 to
        // Amarr when leaving from L directly.
        EXPECT_EQ(r.exit, H) << r.name;
        EXPECT_EQ(r.holes, 2) << r.name;
    }
}

}  // namespace
}  // namespace vantrel::domain::wormhole
