/*
 * Exercises the gank kill table through its store functions, with raw SQL used to plant or read
 * rows exactly as they sit in the file. Each test that touches the database creates a TempHome
 * before anything else, and the helpers then open core::db_path() again on each call, so the store
 * and the helpers meet only in the file. The remaining tests cover the time texts that serve as
 * cutoffs and the filter that turns parsed killmails into kills. Times are compared as ISO text
 * throughout, which works because their text order is their time order.
 */
#include "app/gankwatch/kill_store.hpp"

#include "core/db/db.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json/parse.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace vantrel::app {
namespace {

using domain::Attacker;
using domain::GankKill;

core::DbConn user_db() { return core::open_db(core::db_path()).value(); }

// Returns the column's raw text, so key order and spacing of the JSON are checked too, which a
// read through gank_kills_since would hide. "(no row)" keeps a missing row apart from a stored
// empty list, "[]"; a failed step gives it as well.
std::string stored_attackers(int64_t killmail_id) {
    auto db = user_db();
    auto st = db.prepare("SELECT attackers FROM gank_kills WHERE killmail_id = ?1").value();
    st.bind(1, killmail_id);
    return st.step().value_or(false) ? st.col_text(0) : "(no row)";
}

// value_sql is pasted into the statement while the rest is bound, so a caller can pass 'much' with
// its quotes and get text into the number column. That is why ?4 fills the fifth column. The
// values must follow the table's column order, since the INSERT names no columns.
void put_row(int64_t id, std::string_view time, int64_t system, std::string_view value_sql, std::string_view attackers) {
    auto db = user_db();
    auto st = db.prepare(fmt::format("INSERT INTO gank_kills VALUES (?1, ?2, ?3, {}, ?4)", value_sql)).value();
    st.bind(1, id).bind(2, time).bind(3, system).bind(4, attackers);
    // A failed ASSERT leaves only this helper, not the test that called it; it also needs the
    // helper to return void.
    ASSERT_TRUE(st.run());
}

// Orders by id so that the expectations don't depend on the order in which the store returns its
// rows.
std::vector<GankKill> sorted(std::vector<GankKill> kills) {
    std::ranges::sort(kills, {}, &GankKill::killmail_id);
    return kills;
}

TEST(KillStore, StoresAKillOnceWithItsFirstValues) {
    test::TempHome home;
    const GankKill first{1, "2025-03-01T12:00:00Z", 30002187, 2.5e6, {{90000001, 98000001, 0}, {90000002, 98000002, 99000002}}};
    // Same id as first but another time, value and attacker list, so whatever a second insert
    // changed would show in the final read.
    GankKill again = first;
    again.time = "2025-03-01T13:00:00Z";
    again.total_value = 9e9;
    again.attackers = {};
    const GankKill lonely{2, "2025-03-01T12:30:00Z", 30002188, 0, {}};

    EXPECT_EQ(insert_gank_kills(std::vector{first}), 1u);
    // The result counts rows added, not kills passed: id 1 is already there, so only lonely
    // counts.
    EXPECT_EQ(insert_gank_kills(std::vector{again, lonely}), 1u);
    EXPECT_EQ(insert_gank_kills({}), 0u);
    EXPECT_EQ(stored_attackers(1), R"([{"character_id":90000001,"corporation_id":98000001,"alliance_id":0},)"
                                   R"({"character_id":90000002,"corporation_id":98000002,"alliance_id":99000002}])");
    EXPECT_EQ(stored_attackers(2), "[]");
    EXPECT_EQ(attackers_json_text(std::vector<Attacker>{{1, 2, 0}}),
              R"([{"character_id":1,"corporation_id":2,"alliance_id":0}])");
    // Reading first back unchanged shows that a duplicate id is ignored rather than written over.
    EXPECT_EQ(sorted(gank_kills_since("2025-03-01T00:00:00Z", {30002187, 30002188})), (std::vector{first, lonely}));
}

TEST(KillStore, ReadsTheWindowOfTheAskedSystemsAndKeepsRowsItCantFullyRead) {
    test::TempHome home;
    // The time equals the cutoff used below, so this row also shows that the window includes its
    // start. The unknown member "x" doesn't spoil the attacker.
    put_row(1, "2025-03-01T12:00:00Z", 30001, "1.5", R"([{"character_id":1,"corporation_id":2,"alliance_id":0,"x":"y"}])");
    put_row(2, "2025-03-01T11:59:59Z", 30001, "1", "[]");                                  // before the cutoff
    put_row(3, "2025-03-01T12:00:01Z", 30009, "1", "[]");                                  // another system
    put_row(4, "2025-03-01T12:00:02Z", 30001, "7", R"([{"character_id":1}])");             // members missing
    // 0.5 is no whole number, and one bad member empties the attacker list while the kill itself
    // stays.
    put_row(5, "2025-03-01T12:00:03Z", 30001, "1", R"([{"character_id":1,"corporation_id":2,"alliance_id":0.5}])");
    put_row(6, "2025-03-01T12:00:04Z", 30001, "1", "not json");
    put_row(7, "2025-03-01T12:00:05Z", 30001, "'much'", "[]");                             // an unreadable value
    put_row(8, "2025-03-01T12:00:06Z", 30001, "1", R"({"character_id":1})");

    // 30002 has no rows and adds nothing. Row 7 is missing from the wanted list because an
    // unreadable value drops the whole row, unlike unreadable attackers.
    const auto got = sorted(gank_kills_since("2025-03-01T12:00:00Z", {30001, 30002}));
    const std::vector<GankKill> want = {
        {1, "2025-03-01T12:00:00Z", 30001, 1.5, {{1, 2, 0}}},
        {4, "2025-03-01T12:00:02Z", 30001, 7.0, {}},
        {5, "2025-03-01T12:00:03Z", 30001, 1.0, {}},
        {6, "2025-03-01T12:00:04Z", 30001, 1.0, {}},
        {8, "2025-03-01T12:00:06Z", 30001, 1.0, {}},
    };
    EXPECT_EQ(got, want);
    // The cutoff would let all the rows through, so the empty result comes from the empty set of
    // systems.
    EXPECT_TRUE(gank_kills_since("2025-01-01T00:00:00Z", {}).empty());
}

TEST(KillStore, PruneKeepsTheRowAtTheWindowStart) {
    test::TempHome home;
    const double now = 1'740'830'400;   // 2025-03-01T12:00:00Z
    const std::string start = window_start_text(30, now);
    // 30 days back from 1 March crosses the 28 days of February 2025 and two more, which gives 30
    // January at the same time of day.
    ASSERT_EQ(start, "2025-01-30T12:00:00Z");
    put_row(1, "2025-01-30T11:59:59Z", 30001, "1", "[]");
    put_row(2, start, 30001, "1", "[]");
    prune_gank_kills(start);
    // An empty text sorts before any time, so this reads whatever the prune left in the system.
    const auto left = gank_kills_since("", {30001});
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].killmail_id, 2);

    // Day counts below 1 are raised to 1, so 0 and -5 give the same start as 1.
    for (int64_t days : {0, -5, 1}) EXPECT_EQ(window_start_text(days, now), "2025-02-28T12:00:00Z") << days;
}

TEST(KillStore, ADatabaseThatWontOpenGivesNothingQuietly) {
    test::TempHome home;
    std::filesystem::create_directories(core::db_path());   // a folder where the database belongs
    EXPECT_EQ(insert_gank_kills(std::vector<GankKill>{{1, "2025-03-01T12:00:00Z", 30001, 1, {}}}), 0u);
    EXPECT_TRUE(gank_kills_since("", {30001}).empty());
    // There is no result to check: the call passes by returning without an exception.
    prune_gank_kills("2025-03-01T12:00:00Z");
}

// Fractions are rounded down, not toward zero: -0.5 belongs to the last second of 1969, where
// cutting off the fraction would give 1970. The last case shows that a year past 9999 gets its
// fifth digit.
TEST(KillStore, TimeTextsShowTheInstantsOwnSecond) {
    const std::pair<double, std::string_view> cases[] = {
        {0, "1970-01-01T00:00:00Z"},
        {86399.9, "1970-01-01T23:59:59Z"},
        {-0.5, "1969-12-31T23:59:59Z"},
        {1'740'830'400, "2025-03-01T12:00:00Z"},
        {253'402'300'800, "10000-01-01T00:00:00Z"},
    };
    for (const auto& [seconds, want] : cases) EXPECT_EQ(format_unix_time(seconds), want) << seconds;
}

TEST(KillStore, KeepsTheGanksOfEitherAreaInTheWindow) {
    domain::WatchArea area;
    area.area = {30001, 30002};
    // 30002 lies in both areas and 30003 only in the alert area, which maps a system to its jumps.
    // A kill is kept if either one holds its system.
    area.alert = {{30002, 1}, {30003, 2}};
    const auto killmail = [](int64_t id, std::string_view time, int64_t system, std::string_view labels) {
        return boost::json::parse(fmt::format(
            R"({{"esi":{{"killmail_id":{},"killmail_time":"{}","solar_system_id":{},"attackers":[]}},)"
            R"("zkb":{{"labels":{},"totalValue":10}}}})",
            id, time, system, labels));
    };
    const std::vector<boost::json::value> killmails = {
        killmail(1, "2025-03-01T12:00:00Z", 30003, R"(["ganked"])"),   // alert area only
        killmail(2, "2025-03-01T12:00:00Z", 30009, R"(["ganked"])"),   // neither area
        killmail(3, "2025-02-01T12:00:00Z", 30001, R"(["ganked"])"),   // before the cutoff
        killmail(4, "2025-03-01T12:00:00Z", 30001, R"(["pvp"])"),      // no gank
        killmail(5, "2025-03-01T11:00:00Z", 30001, R"(["ganked"])"),
        boost::json::parse(R"({"zkb":{"labels":["ganked"]}})"),          // no record
    };
    const auto kept = gank_kills_from_killmails(killmails, area, "2025-03-01T00:00:00Z");
    std::vector<int64_t> ids;
    for (const auto& k : kept) ids.push_back(k.killmail_id);
    // Kill 5 is older than kill 1 but comes second, so the result follows the input order and not
    // the time.
    EXPECT_EQ(ids, (std::vector<int64_t>{1, 5}));
    EXPECT_EQ(kept[1], (GankKill{5, "2025-03-01T11:00:00Z", 30001, 10, {}}));
}

}  // namespace
}  // namespace vantrel::app
