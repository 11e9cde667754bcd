/*
 * Tests the walks over the star map: distances, shortest routes and jump counts that tell high
 * security from the rest. Some tests hand a small GateGraph straight to jump_distances or
 * shortest_gate_route. Others write systems and gates into a universe database and call readers
 * that build shared, cached tables from it. Those caches follow the file's modification time, so
 * star_map moves it after each rewrite. Systems of 0.45 and above count as high security, and one
 * missing from the systems table does not.
 */
#include "app/readmodel/star_routes.hpp"

#include "core/sde/universe_db.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::app {

// GoogleTest finds this by argument-dependent lookup, which searches the namespace of RouteJumps
// and not an unnamed one inside it. Moved below, it would no longer be used for failure messages.
void PrintTo(const RouteJumps& r, std::ostream* os) { *os << "{" << r.highsec_jumps << ", " << r.outside_jumps << "}"; }

namespace {

namespace fs = std::filesystem;

using Route = std::optional<std::vector<int64_t>>;

class StarRoutesTest : public ::testing::Test {
protected:
    test::TempHome home;
    // Counts the maps written in this test; each one puts the file's time a further minute on.
    int version = 0;

    fs::path db() const { return core::universe_db_path(); }

    // Replaces the star map with these systems (id, security) and gate rows,
    // and moves the file's time on, as a new import does.
    void star_map(const std::vector<std::pair<int64_t, double>>& systems,
                  const std::vector<std::pair<int64_t, int64_t>>& gates) {
        std::string sql = "DELETE FROM systems; DELETE FROM gates;";
        for (const auto& [id, security] : systems)
            sql += fmt::format("INSERT INTO systems VALUES ({0}, 'System {0}', 1, 10000002, {1}, NULL);", id, security);
        for (const auto& [a, b] : gates) sql += fmt::format("INSERT INTO gates VALUES ({}, {});", a, b);
        exec(sql);
        const auto base = fs::file_time_type::clock::now() - std::chrono::hours(1);
        // Set explicitly, since two maps written in quick succession could otherwise carry the
        // same time and the second would be answered from the first one's cache. It follows exec,
        // whose connection is closed by then, so that write can't replace the time.
        fs::last_write_time(db(), base + std::chrono::minutes(++version));
    }

    void exec(const std::string& sql) {
        auto conn = core::open_universe_db(db());
        ASSERT_TRUE(conn) << conn.error().text;
        auto done = conn->exec(sql);
        ASSERT_TRUE(done) << done.error().text << "\n" << sql;
    }
};

// Each link once, and every link of the list also stored from its other end.
std::vector<std::pair<int64_t, int64_t>> both_ways(std::vector<std::pair<int64_t, int64_t>> links) {
    // The length is taken first because the loop appends to the same list. {1, 2} stays in place
    // and {2, 1} follows after the originals.
    const size_t n = links.size();
    for (size_t i = 0; i < n; ++i) links.emplace_back(links[i].second, links[i].first);
    return links;
}

TEST_F(StarRoutesTest, WithoutTheStaticDataEveryReaderGivesNothingAndMakesNoFile) {
    const std::vector<int64_t> origins = {30000142};
    EXPECT_EQ(systems_cache(), nullptr);
    EXPECT_EQ(route_graph(), nullptr);
    EXPECT_EQ(jump_count(30000142, 30000144), std::nullopt);
    EXPECT_EQ(jump_count(30000142, 30000142), std::nullopt) << "not even to itself without a graph";
    EXPECT_TRUE(systems_within_jumps(30000142, 5).empty());
    EXPECT_TRUE(distances_from_systems(origins, 5).empty());
    EXPECT_TRUE(route_jumps_map(30000142).empty());
    // Reading must not create a database as a side effect of opening it.
    EXPECT_FALSE(fs::exists(db()));
}

TEST_F(StarRoutesTest, JumpDistancesStopAtTheLimit) {
    // 1 - 2 - 3 - 4, and 2 - 5; 9 is alone.
    const GateGraph graph = {{1, {2}}, {2, {1, 3, 5}}, {3, {2, 4}}, {4, {3}}, {5, {2}}, {9, {}}};
    struct Case {
        int64_t origin;
        int32_t limit;
        JumpMap want;
    };
    // The origin is in the result at distance 0 whatever the limit, so -1 gives the same as 0.
    // That holds for 77 too, which the graph doesn't know.
    const Case cases[] = {
        {1, 0, {{1, 0}}},
        {1, -1, {{1, 0}}},
        {1, 1, {{1, 0}, {2, 1}}},
        {2, 1, {{2, 0}, {1, 1}, {3, 1}, {5, 1}}},
        {1, 2, {{1, 0}, {2, 1}, {3, 2}, {5, 2}}},
        {1, 100, {{1, 0}, {2, 1}, {3, 2}, {5, 2}, {4, 3}}},
        {9, 100, {{9, 0}}},
        {77, 100, {{77, 0}}},   // not in the graph at all
    };
    for (const Case& c : cases)
        EXPECT_EQ(jump_distances(graph, c.origin, c.limit), c.want) << c.origin << " within " << c.limit;
}

TEST_F(StarRoutesTest, ShortestRoutesTakeTheFirstNeighbourListed) {
    // Two routes of two jumps from 1 to 4: through 2 or through 3.
    const GateGraph two_first = {{1, {2, 3}}, {2, {1, 4}}, {3, {1, 4}}, {4, {3, 2}}, {5, {6}}, {6, {5}}};
    const GateGraph three_first = {{1, {3, 2}}, {2, {1, 4}}, {3, {1, 4}}, {4, {3, 2}}, {5, {6}}, {6, {5}}};
    struct Case {
        const GateGraph* graph;
        int64_t from, to;
        Route want;
    };
    // Where two routes are equally short, the order of the neighbour lists decides. From 1 the
    // choice is 2 or 3 by graph; from 4 the list starts with 3, so the way back from 4 to 1 isn't
    // the way out reversed.
    const Case cases[] = {
        {&two_first, 1, 1, std::vector<int64_t>{1}},
        {&two_first, 77, 77, std::vector<int64_t>{77}},
        {&two_first, 1, 2, std::vector<int64_t>{1, 2}},
        {&two_first, 1, 4, std::vector<int64_t>{1, 2, 4}},
        {&three_first, 1, 4, std::vector<int64_t>{1, 3, 4}},
        {&two_first, 4, 1, std::vector<int64_t>{4, 3, 1}},
        {&two_first, 1, 5, std::nullopt},
        {&two_first, 1, 77, std::nullopt},
        {&two_first, 77, 1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shortest_gate_route(*c.graph, c.from, c.to), c.want) << c.from << " to " << c.to;
}

TEST_F(StarRoutesTest, WalksStopWideningPastTheVisitedLimit) {
    // A hub with more neighbours than a walk may know, each leading on to one more system.
    auto star = [](int64_t spokes) {
        GateGraph g;
        for (int64_t i = 1; i <= spokes; ++i) {
            g[0].push_back(i);
            g[i] = {0, 100'000 + i};
            g[100'000 + i] = {i};
        }
        return g;
    };
    // The large star has 12,500 spokes. All of them are entered while the hub is widened, so the
    // walk knows 12,501 systems before it takes up the first spoke.
    const GateGraph small = star(100), large = star(static_cast<int64_t>(kVisitedLimit) + 500);

    EXPECT_EQ(shortest_gate_route(small, 0, 100'100), (std::vector<int64_t>{0, 100, 100'100}));
    EXPECT_EQ(shortest_gate_route(large, 0, 100'001), std::nullopt) << "12,501 known before the spoke is taken";
    EXPECT_EQ(shortest_gate_route(large, 0, 1), (std::vector<int64_t>{0, 1})) << "found while widening the origin";

    EXPECT_EQ(jump_distances(small, 0, 5).size(), 201u);
    const JumpMap far = jump_distances(large, 0, 5);
    // The limit is looked at when a system is taken up, not at each neighbour added, so the result
    // may exceed it by the rest of one neighbour list.
    EXPECT_EQ(far.size(), kVisitedLimit + 501) << "the origin and its neighbours only";
    EXPECT_FALSE(far.contains(100'001));
}

TEST_F(StarRoutesTest, JumpCountsGoThroughHighSecurityOnly) {
    // 1 - 2 - 3 high; 3 - 4 (0.44) - 5 high; 6 is missing from the systems table
    // and joins 1 to 5 directly; 7 sits at 0.45 exactly.
    star_map({{1, 1.0}, {2, 0.9}, {3, 0.5}, {4, 0.44}, {5, 0.8}, {7, 0.45}},
             {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {1, 6}, {6, 5}, {3, 7}});
    struct Case {
        int64_t from, to;
        std::optional<int32_t> want;
    };
    // An id that isn't positive gives nothing even when both ends are equal, unlike 4 to itself.
    // The gate 3 - 7 shows that exactly 0.45 still counts as high security.
    const Case cases[] = {
        {1, 1, 0},
        {4, 4, 0},           // itself, even below 0.45
        {1, 2, 1},
        {1, 3, 2},
        {2, 7, 2},
        {1, 5, std::nullopt},   // only through 0.44 or a system the table lacks
        {1, 4, std::nullopt},
        {0, 1, std::nullopt},
        {1, 0, std::nullopt},
        {-3, -3, std::nullopt},
        {1, 99, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(jump_count(c.from, c.to), c.want) << c.from << " to " << c.to;

    // System 5 is high security but stays out, because both ways to it pass through 4 or 6.
    EXPECT_EQ(systems_within_jumps(1, 5), (JumpMap{{1, 0}, {2, 1}, {3, 2}, {7, 3}}));
    EXPECT_EQ(systems_within_jumps(1, 1), (JumpMap{{1, 0}, {2, 1}}));
}

TEST_F(StarRoutesTest, TheHighSecurityGraphKeepsTheListedOrder) {
    // 2 is low and 6 missing from the systems table. The rows are in key order,
    // so the file gives them back in this order whichever way it is read.
    star_map({{1, 1.0}, {2, 0.2}, {3, 0.6}, {4, 0.9}, {5, 0.7}}, {{1, 2}, {1, 5}, {3, 1}, {4, 1}, {5, 1}, {6, 4}});
    auto graph = route_graph();
    ASSERT_NE(graph, nullptr);
    // Each row adds a link at both ends, so the pair 1 and 5, stored from either side, appears
    // twice in both lists. Nothing removes the repeats. The list of 1 begins as 2, 5, 3, 4, 5 and
    // loses only the low-security 2.
    const GateGraph want = {{1, {5, 3, 4, 5}}, {3, {1}}, {4, {1}}, {5, {1, 1}}};
    EXPECT_EQ(*graph, want);
    EXPECT_EQ(route_graph(), graph) << "shared, not built again";

    star_map({{1, 1.0}, {2, 0.2}}, {{1, 2}});
    auto lone = route_graph();
    ASSERT_NE(lone, nullptr);
    // Keeping the entry lets a reader tell a high-security system without neighbours from one that
    // isn't in the graph.
    EXPECT_EQ(*lone, (GateGraph{{1, {}}})) << "a system whose neighbours all fall away is still entered";
    EXPECT_EQ(*graph, want) << "a caller's graph never changes under it";
}

TEST_F(StarRoutesTest, LinksListedOnceOrTwiceGiveTheSameAnswers) {
    // A ring 1-2-3-4-5-6-1 with a spur 3-7 (low) - 8, and 9 alone.
    const std::vector<std::pair<int64_t, double>> systems = {{1, 1.0}, {2, 0.9}, {3, 0.8}, {4, 0.7}, {5, 0.6},
                                                            {6, 0.5}, {7, 0.1}, {8, 0.9}, {9, 1.0}};
    const std::vector<std::pair<int64_t, int64_t>> links = {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}, {3, 7}, {7, 8}};
    struct Answers {
        std::vector<std::optional<int32_t>> counts;
        JumpMap within;
        std::unordered_map<int64_t, JumpMap> from;
        std::unordered_map<int64_t, RouteJumps> route;
        Route full_route;
    };
    // Collects the result of each reader for the map now on disk, so the two ways of storing the
    // links can be compared as a whole.
    auto answers = [&] {
        Answers a;
        for (int64_t to : {1, 2, 3, 4, 5, 6, 7, 8, 9}) a.counts.push_back(jump_count(1, to));
        a.within = systems_within_jumps(1, 2);
        const std::vector<int64_t> origins = {1, 8};
        a.from = distances_from_systems(origins, 10);
        a.route = route_jumps_map(1);
        a.full_route = shortest_gate_route(*core::gate_graph_cached(), 1, 8);
        return a;
    };

    star_map(systems, links);
    const Answers once = answers();
    star_map(systems, both_ways(links));
    const Answers twice = answers();

    // System 5 is two jumps away round the ring through 6. 7 is low security, 8 lies behind it and
    // 9 has no gates, so these three have no count.
    EXPECT_EQ(once.counts, (std::vector<std::optional<int32_t>>{0, 1, 2, 3, 2, 1, std::nullopt, std::nullopt,
                                                                std::nullopt}));
    EXPECT_EQ(once.within, (JumpMap{{1, 0}, {2, 1}, {6, 1}, {3, 2}, {5, 2}}));
    EXPECT_EQ(once.full_route, (std::vector<int64_t>{1, 2, 3, 7, 8}));
    // Two jumps to 3, then 7 and 8 count as outside, although 8 itself has a security of 0.9: once
    // the route has left high security it stays outside.
    EXPECT_EQ(once.route.at(8), (RouteJumps{2, 2}));
    EXPECT_EQ(twice.counts, once.counts);
    EXPECT_EQ(twice.within, once.within);
    EXPECT_EQ(twice.from, once.from);
    EXPECT_EQ(twice.route, once.route);
    EXPECT_EQ(twice.full_route, once.full_route);
}

TEST_F(StarRoutesTest, RouteJumpsCountHighSecurityFirstThenTheWayOut) {
    // High-security chain 1 - 2 - 3 - 4 - 5 - 6 (6 is five jumps out) and 1 - 50;
    // from 6 the way leaves through 60 (low) to 61 (low). Low 75 touches 2 and 5,
    // low 76 touches 50 and 5: whichever way the ids run, one of them is met
    // first from the farther system. 70 (from 5) and 71 (from 2) both lead to 80.
    star_map({{1, 1.0}, {2, 0.9}, {3, 0.9}, {4, 0.9}, {5, 0.9}, {6, 0.5}, {50, 0.9}, {60, 0.3}, {61, 0.2},
              {70, 0.1}, {71, 0.1}, {75, 0.1}, {76, 0.1}, {80, -0.4}, {90, 1.0}},
             {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 60}, {60, 61}, {5, 70}, {2, 71}, {70, 80}, {71, 80},
              {1, 50}, {2, 75}, {5, 75}, {50, 76}, {5, 76}});
    // 75 is reached from 2 with one jump inside and from 5 with four; the nearer exit must win,
    // which gives {1, 1}. 80 likewise takes the way through 71 and not 70. 90 has no gates and is
    // absent.
    const std::unordered_map<int64_t, RouteJumps> want = {
        {1, {0, 0}},  {2, {1, 0}},  {3, {2, 0}},  {4, {3, 0}},  {5, {4, 0}},  {6, {5, 0}},  {50, {1, 0}},
        {60, {5, 1}}, {61, {5, 2}}, {70, {4, 1}}, {71, {1, 1}}, {75, {1, 1}}, {76, {1, 1}}, {80, {1, 2}},
    };
    EXPECT_EQ(route_jumps_map(1), want);

    // From below 0.45 every system counts plainly, all of it outside.
    const std::unordered_map<int64_t, RouteJumps> from_low = {
        {61, {0, 0}}, {60, {0, 1}}, {6, {0, 2}}, {5, {0, 3}},  {4, {0, 4}}, {70, {0, 4}}, {75, {0, 4}},
        {76, {0, 4}}, {3, {0, 5}},  {80, {0, 5}}, {2, {0, 5}}, {50, {0, 5}}, {71, {0, 6}}, {1, {0, 6}},
    };
    EXPECT_EQ(route_jumps_map(61), from_low);
    EXPECT_EQ(route_jumps_map(12345), (std::unordered_map<int64_t, RouteJumps>{{12345, {0, 0}}}));
}

TEST_F(StarRoutesTest, RanksOrderByDistanceThenId) {
    struct Case {
        RankedSystem a, b;
        bool want;
    };
    // The distance decides first, as a signed number, and the id only breaks ties. Two equal pairs
    // give false both ways, which standard sorting requires of a less-than.
    const Case cases[] = {
        {{1, 900}, {2, 100}, true},
        {{2, 100}, {1, 900}, false},
        {{3, 100}, {3, 200}, true},
        {{3, 200}, {3, 100}, false},
        {{3, 100}, {3, 100}, false},
        {{-1, 5}, {0, 1}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readmodel_rank_less(c.a, c.b), c.want)
            << "(" << c.a.rank << ", " << c.a.id << ") before (" << c.b.rank << ", " << c.b.id << ")";
}

TEST_F(StarRoutesTest, DistancesFromSystemsTakeEachPositiveIdOnce) {
    star_map({{1, 1.0}, {2, 0.1}, {3, 1.0}}, {{1, 2}, {2, 3}});
    const std::vector<int64_t> origins = {0, 3, -1, 3};
    // 0 and -1 are passed over and the second 3 adds nothing, so one entry remains. System 1 is
    // two jumps from 3 and falls outside the limit.
    EXPECT_EQ(distances_from_systems(origins, 1), (std::unordered_map<int64_t, JumpMap>{{3, {{3, 0}, {2, 1}}}}))
        << "over the whole graph, low security included";
    const std::vector<int64_t> none = {0, -5};
    EXPECT_TRUE(distances_from_systems(none, 1).empty());
}

TEST_F(StarRoutesTest, TheSystemsTableIsReadOncePerFileVersion) {
    star_map({}, {});
    // Security may be stored as an integer, so the 1 of Perimeter reads as 1.0. Text as security,
    // a blob as name or text as region drops that row alone.
    exec("INSERT INTO systems VALUES (30000142, 'Jita', 1, 10000002, 0.9459, NULL),"
         " (30000144, 'Perimeter', 1, 10000002, 1, NULL),"
         " (30000145, 'Text security', 1, 10000002, 'high', NULL),"
         " (30000146, X'00', 1, 10000002, 0.5, NULL),"
         " (30000147, 'Text region', 1, 'The Forge', 0.5, NULL)");
    auto systems = systems_cache();
    ASSERT_NE(systems, nullptr);
    const SystemsMap want = {{30000142, {"Jita", 0.9459, 10000002}}, {30000144, {"Perimeter", 1.0, 10000002}}};
    EXPECT_EQ(*systems, want) << "rows whose columns aren't of the table's types are skipped";
    EXPECT_EQ(systems_cache(), systems);

    star_map({{30000142, 0.9}}, {});
    auto newer = systems_cache();
    ASSERT_NE(newer, nullptr);
    EXPECT_EQ(newer->size(), 1u);
    EXPECT_EQ(*systems, want) << "a caller's table never changes under it";

    exec("DROP TABLE systems");
    // The time is moved on by hand so that the cache sees a new version and reads the file again.
    fs::last_write_time(db(), fs::last_write_time(db()) + std::chrono::minutes(1));
    auto empty = systems_cache();
    // A null pointer is kept for a database file that doesn't exist; here the file is there, so
    // the caller gets a table without entries.
    ASSERT_NE(empty, nullptr) << "a table that can't be read is held empty";
    EXPECT_TRUE(empty->empty());
}

}  // namespace
}  // namespace vantrel::app
