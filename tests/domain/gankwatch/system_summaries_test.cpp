/*
 * Checks how kills are folded into one row per solar system, and when several fights make a camp.
 * The first two tests pass gank kills, concord records, fights, a map from system id to jumps and
 * a cutoff time to system_summaries, then compare the rows, so row order, group order and totals
 * are fixed together. The last test hands short fight lists straight to is_camp. Readable times
 * come from at() on a single date, in the same form as kCutoff.
 */
#include "domain/gankwatch/system_summaries.hpp"

#include <gtest/gtest.h>

namespace vantrel::domain {
namespace {

using Groups = std::vector<std::pair<Kind, int64_t>>;
using Alert = std::unordered_map<int64_t, int32_t>;

constexpr std::string_view kCutoff = "2025-03-01T11:00:00Z";

std::string at(std::string_view hh_mm) { return "2025-03-01T" + std::string(hh_mm) + ":00Z"; }

Fight fight(int64_t id, std::string_view hh_mm, int64_t system, std::vector<int64_t> pilots) {
    return {id, at(hh_mm), system, std::move(pilots)};
}

TEST(SystemSummaries, CountsEachKillOnceInTheAlertAreaAndWindow) {
    // System 30004 lies in the alert area but has no kill, so it must give no row: four systems
    // here, three rows below.
    const Alert alert = {{30001, 0}, {30002, 1}, {30003, 2}, {30004, 1}};
    // Kill 1 has two pilots of alliance 3001, yet the alliance counts once for it and so only ties
    // with corporation 2002 from kill 2. The values of the two counted ganks add up to 1e6 + 2e6 =
    // 3e6.
    const std::vector<GankKill> ganks = {
        {1, at("12:00"), 30001, 1e6, {{1001, 2001, 3001}, {1002, 2001, 3001}, {1003, 1000125, 0}}},
        {2, at("12:05"), 30001, 2e6, {{1004, 2002, 0}}},
        {3, at("10:00"), 30001, 9e6, {{1004, 2002, 0}}},   // before the window
        {4, at("12:00"), 39999, 9e6, {{1004, 2002, 0}}},   // outside the alert area
    };
    const std::vector<Concorded> concord = {
        {5, at("12:10"), 30003, 1005, 2003, 0},
        {2, at("12:05"), 30001, 1004, 2002, 0},   // the gank kill again
    };
    // Ids are claimed across all three lists, ganks first, and before the window is applied: gank
    // 3 is too old to count, but it still keeps fight 3 at 12:40 out.
    const std::vector<Fight> fights = {
        fight(2, "12:05", 30001, {1004}),         // a gank kill is counted once, as a gank
        fight(6, "12:00", 30002, {1006, 1007}),
        fight(7, "12:20", 30002, {1006}),
        fight(8, "12:30", 30002, {1006}),
        fight(3, "12:40", 30002, {1006}),         // its id was seen first on an uncounted gank
    };
    const auto rows = system_summaries(ganks, concord, fights, alert, kCutoff);
    ASSERT_EQ(rows.size(), 3u);

    // Rows run from the newest last kill to the oldest: 12:30, 12:10, 12:05. Fights 6, 7 and 8
    // span exactly 30 minutes and share pilot 1006, which sets the camp flag.
    const SystemRow camp{at("12:30"),
                         {{Kind::character, 1006}, {Kind::character, 1007}},
                         {{at("12:30"), 8, KillClass::fight}, {at("12:20"), 7, KillClass::fight},
                          {at("12:00"), 6, KillClass::fight}},
                         30002, 0, 0, 0, 3, 1, true};
    // Pilot 1005 has alliance 0, so his corporation 2003 is the group.
    const SystemRow concorded{at("12:10"), {{Kind::corporation, 2003}}, {{at("12:10"), 5, KillClass::concord}},
                              30003, 0, 0, 1, 0, 2, false};
    // Equal counts go by the lower id, whatever the kind; the NPC corporation's pilot counts as himself.
    const SystemRow ganked{at("12:05"),
                           {{Kind::character, 1003}, {Kind::corporation, 2002}, {Kind::alliance, 3001}},
                           {{at("12:05"), 2, KillClass::gank}, {at("12:00"), 1, KillClass::gank}},
                           30001, 2, 3e6, 0, 0, 0, false};
    EXPECT_EQ(rows[0], camp);
    EXPECT_EQ(rows[1], concorded);
    EXPECT_EQ(rows[2], ganked);

    // With an empty alert area no kill qualifies, so the same input gives no rows.
    EXPECT_TRUE(system_summaries(ganks, concord, fights, {}, kCutoff).empty());
}

TEST(SystemSummaries, TiesGoByFewerJumpsThenSystemIdAndKillsByLargerId) {
    // All four kills share one time, so only the tie rules order the rows: 30004 and 30005 at one
    // jump go by id, then 30006 at two.
    const Alert alert = {{30006, 2}, {30005, 1}, {30004, 1}};
    const std::vector<GankKill> ganks = {
        {10, at("12:00"), 30006, 1, {}}, {11, at("12:00"), 30005, 1, {}},
        {12, at("12:00"), 30004, 1, {}}, {13, at("12:00"), 30004, 1, {}},
    };
    const auto rows = system_summaries(ganks, {}, {}, alert, kCutoff);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].system_id, 30004);
    EXPECT_EQ(rows[1].system_id, 30005);
    EXPECT_EQ(rows[2].system_id, 30006);
    EXPECT_EQ(rows[0].kills, (std::vector<SystemKill>{{at("12:00"), 13, KillClass::gank}, {at("12:00"), 12, KillClass::gank}}));
    EXPECT_TRUE(rows[0].groups.empty());
}

TEST(SystemSummaries, ACampIsThreeFightsInHalfAnHourSharingOnePilot) {
    struct Case {
        std::string name;
        std::vector<Fight> fights;
        bool camp;
    };
    // The half hour includes its end: 12:00 to 12:30 passes and 12:31 fails. In "a later window"
    // the 11:00 fight fits no trio, but 12:00, 12:10 and 12:30 do, so the search can't stop at the
    // first fight. Pilots listed twice still count per fight, and dropping the unreadable time
    // leaves two fights, one too few.
    const Case cases[] = {
        {"12:00, 12:20, 12:30, one pilot on all",
         {fight(1, "12:00", 1, {7, 8}), fight(2, "12:20", 1, {7}), fight(3, "12:30", 1, {9, 7})}, true},
        {"12:00, 12:20, 12:31", {fight(1, "12:00", 1, {7}), fight(2, "12:20", 1, {7}), fight(3, "12:31", 1, {7})},
         false},
        {"three fights, three pilots",
         {fight(1, "12:00", 1, {7}), fight(2, "12:10", 1, {8}), fight(3, "12:20", 1, {9})}, false},
        {"out of order", {fight(3, "12:30", 1, {7}), fight(1, "12:00", 1, {7}), fight(2, "12:20", 1, {7})}, true},
        {"a later window", {fight(1, "11:00", 1, {7}), fight(2, "12:00", 1, {7}), fight(3, "12:10", 1, {7}),
                            fight(4, "12:30", 1, {7})},
         true},
        {"twice on one fight counts once",
         {fight(1, "12:00", 1, {7, 7}), fight(2, "12:10", 1, {7, 7}), fight(3, "12:20", 1, {8})}, false},
        {"an unreadable time is left out",
         {fight(1, "12:00", 1, {7}), {2, "soon", 1, {7}}, fight(3, "12:20", 1, {7})}, false},
        {"two fights", {fight(1, "12:00", 1, {7}), fight(2, "12:01", 1, {7})}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_camp(c.fights), c.camp) << c.name;
}

}  // namespace
}  // namespace vantrel::domain
