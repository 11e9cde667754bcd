/*
 * Follows gankers from killmails to a contact plan: rank_gankers counts kills per pilot,
 * drop_excluded_gankers and merge_manual_gankers adjust the list, and plan_contacts compares it
 * with what the player has. The order of the rows carries meaning throughout, because the plan
 * takes from the front when room runs out. release_blue_contacts changes its three arguments in
 * place and has to run before planning, which relies on the sets it updates.
 */
#include "domain/gankwatch/ganker_ranking.hpp"

#include "tests/support/ganker_rows.hpp"

#include <gtest/gtest.h>

namespace vantrel::domain {
namespace {

using test::ganker;
using test::ganker_ids;


using Systems = std::vector<std::pair<int64_t, uint64_t>>;
using Standings = std::vector<std::pair<int64_t, int32_t>>;

// Times are compared as text, which works because this fixed-width form sorts by time.
constexpr std::string_view kCutoff = "2025-02-15T00:00:00Z";

// An attacker is written as pilot, corporation, alliance, with 0 for a group that isn't there.
GankKill kill(int64_t id, std::string time, int64_t system, double value, std::vector<Attacker> attackers) {
    return {id, std::move(time), system, value, std::move(attackers)};
}

// Pilot 1001 ganks twice in the window (listed twice on one kill, which also
// comes twice) and once before it; 1003 and 1004 once, after 1002's one gank.
std::vector<GankKill> window_kills() {
    // Naming 1001 twice here and returning the kill twice below must still give one gank and 200
    // in value, not four times that.
    const GankKill second = kill(2, "2025-03-02T10:00:00Z", 30002, 200, {{1001, 2003, 3001}, {1001, 2003, 3001}});
    return {
        kill(1, "2025-03-01T10:00:00Z", 30001, 100, {{1001, 2001, 0}, {1002, 2002, 0}}),
        second,
        second,
        kill(3, "2025-02-01T00:00:00Z", 30001, 5000, {{1001, 2009, 0}}),
        kill(4, "2025-03-02T10:00:00Z", 30003, 50, {{1004, 2004, 0}, {1003, 1000125, 0}}),
        kill(5, "2025-02-15", 30001, 50, {{1005, 2005, 0}}),   // a prefix of the cutoff is earlier
    };
}

// Fills GankerRow by position, so a change in the order of its fields has to be followed here. The
// standing stays empty, as ranking sets none.
GankerRow ranked(std::string last, Systems systems, int64_t id, uint64_t ganks, double isk, int64_t corp,
                 int64_t alliance) {
    return {std::move(last), std::move(systems), std::nullopt, id, ganks, isk, corp, alliance, Kind::character};
}

TEST(GankerRanking, RanksPilotsByGanksThenLatestGankThenId) {
    // 1001 has kills 1 and 2, worth 100 + 200 = 300, and shows the corporation and alliance of the
    // later one. 1003 and 1004 tie on ganks and time, so the lower id leads. 1002 comes last for
    // its older gank, although its value of 100 is higher than their 50.
    const std::vector<GankerRow> want = {
        ranked("2025-03-02T10:00:00Z", {{30001, 1}, {30002, 1}}, 1001, 2, 300, 2003, 3001),
        ranked("2025-03-02T10:00:00Z", {{30003, 1}}, 1003, 1, 50, 1000125, 0),
        ranked("2025-03-02T10:00:00Z", {{30003, 1}}, 1004, 1, 50, 2004, 0),
        ranked("2025-03-01T10:00:00Z", {{30001, 1}}, 1002, 1, 100, 2002, 0),
    };
    EXPECT_EQ(rank_gankers(window_kills(), kCutoff, {}), want);

    // A pilot's systems: most kills first, equal counts by the lower system id.
    std::vector<GankKill> spread;
    const int64_t systems[] = {30009, 30008, 30007, 30008};
    for (int64_t i = 0; i < 4; ++i) spread.push_back(kill(10 + i, "2025-03-03T00:00:00Z", systems[i], 1, {{1001, 0, 0}}));
    // 30008 occurs twice and leads; 30007 and 30009 have one kill each, so the lower id is next.
    EXPECT_EQ(rank_gankers(spread, kCutoff, {})[0].systems, (Systems{{30008, 2}, {30007, 1}, {30009, 1}}));
}

TEST(GankerRanking, ExclusionsReachEveryGroupAPilotWasSeenIn) {
    struct Case {
        IdSet excluded;
        std::vector<int64_t> want;
    };
    // A match on any group seen in the window drops the pilot: 2001 removes 1001 even though his
    // row shows 2003. The ids of pilots work as well, as 1004 does in the last case.
    const Case cases[] = {
        {{}, {1001, 1003, 1004, 1002}},
        {{2001}, {1003, 1004, 1002}},   // 1001's corporation on his older kill
        {{3001}, {1003, 1004, 1002}},
        {{2009}, {1001, 1003, 1004, 1002}},   // seen only before the window
        {{1000125}, {1001, 1003, 1004, 1002}},   // an NPC corporation excludes nobody
        {{1004, 2002}, {1001, 1003}},
    };
    for (const Case& c : cases) {
        std::string label;
        for (int64_t id : c.excluded) label += std::to_string(id) + " ";
        EXPECT_EQ(ganker_ids(rank_gankers(window_kills(), kCutoff, c.excluded)), c.want) << label;
    }

    // After ranking, pilots go by their current groups; other kinds by their id only.
    std::vector<GankerRow> rows = {ganker(1, 3), ganker(2, 2), ganker(3, 2), ganker(4, 1), ganker(2001, 1)};
    // Shares its id with a map entry that names the excluded 5000. As a corporation it is judged
    // by its own id, so it stays, whereas pilot 2 with the same group goes.
    rows[4].kind = Kind::corporation;
    const std::unordered_map<int64_t, Affiliation> now = {{2, {5000, 0}}, {3, {6000, 7000}}, {2001, {5000, 0}}};
    // 2 goes by corporation, 3 by alliance and 4 by its own id. Pilot 1 has no known affiliation,
    // which is no reason to drop him.
    EXPECT_EQ(ganker_ids(drop_excluded_gankers(rows, {5000, 7000, 4}, now)), (std::vector<int64_t>{1, 2001}));
    EXPECT_EQ(ganker_ids(drop_excluded_gankers(rows, {}, now)), (std::vector<int64_t>{1, 2, 3, 4, 2001}));
}

TEST(GankerRanking, ManualEntriesGoFirstWithTheirOwnStanding) {
    const auto rows = rank_gankers(window_kills(), kCutoff, {});
    // Only two standings come out: -10 and -20 give -10, while -7 and even 5 give -5. Ids of 0 or
    // below, the NPC corporation and the excluded 88 are dropped, and the first of two entries
    // with id 77 wins.
    const std::vector<Manual> manual = {
        {1004, Kind::character, "Ranked Pilot", -7},
        {1000125, Kind::corporation, "CONCORD", -10},   // NPC corporation
        {0, Kind::character, "No one", -10},
        {-3, Kind::alliance, "Below zero", -10},
        {77, Kind::alliance, "Gank Alliance", -10},
        {88, Kind::corporation, "Excluded Corp", -10},
        {77, Kind::character, "Same id again", -5},
        {99, Kind::character, "Blue by mistake", 5},
        {66, Kind::corporation, "Harder", -20},
    };
    const auto merged = merge_manual_gankers(rows, manual, {88});

    // A manual entry that is also ranked keeps its ganks and value, moves to the front and isn't
    // listed a second time.
    GankerRow first = rows[2];   // 1004's ranked numbers, the manual standing
    first.standing = -5;
    const auto bare = [](int64_t id, Kind kind, int32_t standing) {
        GankerRow r;
        r.id = id;
        r.kind = kind;
        r.standing = standing;
        return r;
    };
    const std::vector<GankerRow> want = {
        first,
        bare(77, Kind::alliance, -10),
        bare(99, Kind::character, -5),
        bare(66, Kind::corporation, -10),
        rows[0],
        rows[1],
        rows[3],
    };
    EXPECT_EQ(merged, want);
}

TEST(GankerRanking, ThePlanLeavesOneHundredSlotsAndMarksAtMostSixHundred) {
    std::vector<GankerRow> rows;
    for (int64_t id = 1; id <= 650; ++id) rows.push_back(ganker(id, 1));
    struct Case {
        size_t others, add, overflow;
    };
    // The room is 924 less the player's other contacts, and at most 600 are marked: 324 others
    // leave exactly 600, and 325 leave 599 with 650 - 599 = 51 over. At 930 the difference is
    // below zero and has to count as 0, not wrap around as a size.
    const Case cases[] = {
        {0, 600, 50},  {100, 600, 50}, {324, 600, 50}, {325, 599, 51},
        {924, 0, 650}, {930, 0, 650},  {1100, 0, 650},
    };
    for (const Case& c : cases) {
        IdSet others;
        // These ids lie far above 1 to 650, so they take up room without matching a ganker.
        for (size_t i = 0; i < c.others; ++i) others.insert(100000 + static_cast<int64_t>(i));
        const ContactPlan plan = plan_contacts(rows, {}, others, {});
        EXPECT_EQ(plan.add.size(), c.add) << c.others;
        EXPECT_EQ(plan.overflow, c.overflow) << c.others;
        // back() needs an element. The rows have ids 1 to 650 in order, so a last id equal to the
        // count shows that the tail was cut.
        if (!plan.add.empty()) {
            EXPECT_EQ(plan.add.back().first, static_cast<int64_t>(c.add)) << c.others;
        }
    }

    // A ganker the player has as a contact takes no room and is no overflow.
    const ContactPlan mine = plan_contacts(rows, {}, {5, 6}, {});
    EXPECT_EQ(mine.add.size(), 600u);
    // 650 less the two the player already has is 648, and 648 - 600 = 48. With 5 and 6 skipped,
    // the fifth id added is 7.
    EXPECT_EQ(mine.overflow, 48u);
    EXPECT_EQ(mine.add[4].first, 7);
}

TEST(GankerRanking, PlansAddsChangesAndRemovalsOfPlacedContactsOnly) {
    std::vector<GankerRow> rows = {ganker(10, 3), ganker(11, 2), ganker(12, 1), ganker(14, 1), ganker(15, 5)};
    rows[3].standing = -10;   // a manual entry
    const IdSet placed = {9, 10, 11, 12, 13};
    // 12 was deleted in the game; 15 is the player's own contact.
    const std::unordered_map<int64_t, int32_t> current = {{9, -5}, {10, -10}, {11, -5}, {13, -5}};
    // 10 already stands at -10 and needs nothing. 11 has two ganks and goes from -5 to -10. 12 was
    // placed but is missing from the current contacts, so it is added again, and 9 and 13 are no
    // longer in the rows.
    const ContactPlan plan = plan_contacts(rows, placed, {15}, current);
    EXPECT_EQ(plan.add, (Standings{{12, -5}, {14, -10}}));
    EXPECT_EQ(plan.change, (Standings{{11, -10}}));
    EXPECT_EQ(plan.remove, (std::vector<int64_t>{9, 13}));
    EXPECT_EQ(plan.overflow, 0u);
}

TEST(GankerRanking, AContactTurnedBlueIsReleasedAndNeverPlannedAgain) {
    std::unordered_map<int64_t, int32_t> current = {{10, -10}, {11, 5}, {12, 10}, {13, 0}, {20, 3}};
    IdSet placed = {10, 11, 12, 13};
    IdSet others = {500};
    // Only placed contacts with a standing above 0 are released: 13 at 0 stays placed, and 20 at 3
    // was never placed, so its entry remains untouched.
    EXPECT_EQ(release_blue_contacts(current, placed, others), (std::vector<int64_t>{11, 12}));
    EXPECT_EQ(placed, (IdSet{10, 13}));
    EXPECT_EQ(others, (IdSet{500, 11, 12}));
    EXPECT_EQ(current, (std::unordered_map<int64_t, int32_t>{{10, -10}, {13, 0}, {20, 3}}));

    // 11 is now among the others, which keeps it out of the plan despite its four ganks. 13 is
    // still placed but no longer ranked, so it is removed.
    const ContactPlan plan = plan_contacts(std::vector{ganker(11, 4), ganker(10, 2)}, placed, others, current);
    EXPECT_TRUE(plan.add.empty());
    EXPECT_TRUE(plan.change.empty());
    EXPECT_EQ(plan.remove, (std::vector<int64_t>{13}));
    EXPECT_EQ(plan.overflow, 0u);
}

}  // namespace
}  // namespace vantrel::domain
