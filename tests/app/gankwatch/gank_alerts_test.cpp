/*
 * Checks which notices raise_gank_alerts shows for stored ganks, fights and CONCORD kills, and
 * what it remembers afterwards. AlertWorld sets up one pilot and a saved configuration around
 * kHub; a test then stores events, calls raise and reads back the notices. The state's toasted
 * field ties successive calls together: it holds the time of the newest event announced, and only
 * something newer is announced later. Tests that don't set the clock rely on the time GankWorld
 * starts with, which must keep 11:50 within fifteen minutes.
 */
#include "app/gankwatch/gank_alerts.hpp"

#include "app/gankwatch/area_lookup.hpp"
#include "app/gankwatch/gank_state.hpp"
#include "tests/support/gank_world.hpp"
#include "tests/support/raw_settings.hpp"

#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

using test::GankWorld;
using test::kHub;
using test::kL2;
using test::kL3;
using test::kL4;
using test::Notice;

constexpr int64_t kAnn = 2112000001;
constexpr std::string_view kSilent = "<audio silent='true'/>";
constexpr double kNoon = 1'740'830'400.0;   // 2025-03-01T12:00:00Z

// The attacker's id follows from the kill's, so kill 1 has pilot 91000001 and no two kills with
// different ids share one.
domain::GankKill gank(int64_t id, const std::string& time, int64_t system, double value) {
    return {id, time, system, value, {{91000000 + id, 98200001, 0}}};
}

domain::Fight fight(int64_t id, const std::string& time, int64_t system, std::vector<int64_t> pilots) {
    return {id, time, system, std::move(pilots)};
}

struct AlertWorld {
    GankWorld w;
    domain::Cfg cfg;
    // The pilot is added before the configuration is made and saved, since without a character
    // nothing is announced.
    AlertWorld() {
        w.add_pilot(kAnn, "Ann");
        cfg = w.watching();
        w.save_cfg(cfg);
    }
    void raise() { raise_gank_alerts(cfg, watch_area(cfg).value()); }
    // Reads the state first so that only its fights are replaced and the other fields stay as they
    // were.
    void with_fights(std::vector<domain::Fight> fights) {
        domain::State s = w.state();
        s.fights = std::move(fights);
        w.put_state(s);
    }
};

TEST(GankAlerts, AnnouncesWhatIsAtMostFifteenMinutesOld) {
    struct Case {
        double seen_after;
        size_t notices;
    };
    // The limit is inclusive: at 900 seconds the gank is still announced, at 901 it isn't. A gank
    // too old to announce leaves toasted empty as well.
    for (const Case c : {Case{899, 1}, Case{900, 1}, Case{901, 0}}) {
        SCOPED_TRACE(c.seen_after);
        AlertWorld a;
        a.w.store_kill(gank(1, "2025-03-01T12:00:00Z", kHub, 0));
        a.w.env.clock.set_now(kNoon + c.seen_after);
        a.raise();
        EXPECT_EQ(a.w.notices().size(), c.notices);
        EXPECT_EQ(a.w.state().toasted, c.notices ? "2025-03-01T12:00:00Z" : "");
    }
}

TEST(GankAlerts, TitlesAndBodiesSayWhatHappenedWhere) {
    AlertWorld a;
    // L3, two jumps out: two ganks worth 1.5 billion and one fight.
    a.w.store_kill(gank(1, "2025-03-01T11:50:00Z", kL3, 1.0e9));
    // The odd seconds show that the notice cuts the time to 11:54 and doesn't round it up, while
    // toasted keeps 11:54:56 in full. The two values add up to the 1.50B in the body.
    a.w.store_kill(gank(2, "2025-03-01T11:54:56Z", kL3, 0.5e9));
    // Hub itself: one gank with no value, and a CONCORD kill.
    a.w.store_kill(gank(3, "2025-03-01T11:53:00Z", kHub, 0));
    domain::State s;
    s.fights = {fight(4, "2025-03-01T11:52:00Z", kL3, {92000001})};
    s.concord = {{5, "2025-03-01T11:51:00Z", kHub, 91000003, 98200001, 0}};
    // L2, one jump: three fights in half an hour with the same pilot.
    for (int i = 0; i < 3; ++i) s.fights.push_back(fight(10 + i, fmt::format("2025-03-01T11:{}:00Z", 30 + 10 * i), kL2, {93000001}));
    // This replaces the whole state, so fights and CONCORD kills go in together. The ganks stored
    // earlier survive it because they aren't part of the state.
    a.w.put_state(s);
    a.raise();
    // Notices come newest event first: 11:54, 11:53, 11:50. A total of zero leaves out the "lost"
    // part, as for Hub, whose last time is the later of its gank at 11:53 and its CONCORD kill at
    // 11:51. One jump is singular, zero and two are plural.
    const std::vector<Notice> want = {
        {"Ganking in L3, 2 jumps from Hub", "2 ganks, 1.50B lost · 1 fight · last 11:54", std::string(kSilent)},
        {"Ganking in Hub, 0 jumps from Hub", "1 gank · 1 CONCORD kill · last 11:53", std::string(kSilent)},
        {"Possible camp in L2, 1 jump from Hub", "3 fights · last 11:50", std::string(kSilent)},
    };
    EXPECT_EQ(a.w.notices(), want);
    EXPECT_EQ(a.w.state().toasted, "2025-03-01T11:54:56Z");
}

TEST(GankAlerts, FightsWithoutACampAnnounceNothing) {
    AlertWorld a;
    // Three fights within eight minutes in one system, but each with a different pilot. The camp
    // in the test above had one pilot, 93000001, in all three of its fights.
    a.with_fights({fight(1, "2025-03-01T11:50:00Z", kL2, {93000001}), fight(2, "2025-03-01T11:55:00Z", kL2, {93000002}),
                   fight(3, "2025-03-01T11:58:00Z", kL2, {93000003})});
    a.raise();
    EXPECT_TRUE(a.w.notices().empty());
    EXPECT_TRUE(a.w.state().toasted.empty());
}

TEST(GankAlerts, FiveFreshSystemsGiveThreeNoticesOnce) {
    AlertWorld a;
    const int64_t systems[] = {kHub, kL2, kL3, kL4, test::kStarFirst};
    // Times rise with the index, from Hub at 11:50 to Star 1 at 11:54, so the order of the notices
    // can't be confused with the order of distance.
    for (int i = 0; i < 5; ++i) a.w.store_kill(gank(i + 1, fmt::format("2025-03-01T11:5{}:00Z", i), systems[i], 1e6));
    a.raise();
    const auto shown = a.w.notices();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].title, "Ganking in Star 1, 1 jump from Hub");
    EXPECT_EQ(shown[1].title, "Ganking in L4, 3 jumps from Hub");
    EXPECT_EQ(shown[2].title, "Ganking in L3, 2 jumps from Hub");
    EXPECT_EQ(a.w.state().toasted, "2025-03-01T11:54:00Z");

    // L2 and Hub missed the limit of three, but toasted already stands at 11:54, later than both,
    // so they aren't made up for on the next call.
    a.raise();
    EXPECT_EQ(a.w.notices().size(), 3u);
    // A new gank in a system already announced announces it again.
    a.w.store_kill(gank(9, "2025-03-01T11:59:00Z", kHub, 1e6));
    a.raise();
    ASSERT_EQ(a.w.notices().size(), 4u);
    // Hub's gank from 11:50 had no notice of its own, yet it counts here beside the new one: 2
    // ganks, 1e6 + 1e6 = 2.00M.
    EXPECT_EQ(a.w.notices()[3].body, "2 ganks, 2.00M lost · last 11:59");
}

TEST(GankAlerts, ASystemTheMapDoesntKnowIsNamedByItsId) {
    AlertWorld a;
    domain::WatchArea area = watch_area(a.cfg).value();
    // The alert map goes from system id to jumps from the center, which is where the 4 in the
    // title comes from.
    area.alert[30999999] = 4;
    a.w.store_kill(gank(1, "2025-03-01T11:59:00Z", 30999999, 0));
    raise_gank_alerts(a.cfg, area);
    ASSERT_EQ(a.w.notices().size(), 1u);
    EXPECT_EQ(a.w.notices()[0].title, "Ganking in 30999999, 4 jumps from Hub");
}

TEST(GankAlerts, NothingWithoutAnAlertAreaOrACharacter) {
    AlertWorld off;
    off.w.store_kill(gank(1, "2025-03-01T11:59:00Z", kHub, 0));
    // The area is worked out while alerts are still on, so it does contain Hub. What stops the
    // notice is alert_jumps being 0 in the configuration passed beside it.
    const domain::WatchArea area = watch_area(off.cfg).value();
    off.cfg.alert_jumps = 0;
    raise_gank_alerts(off.cfg, area);
    EXPECT_TRUE(off.w.notices().empty());

    // A bare GankWorld has the same configuration and a fresh gank but no pilot, unlike
    // AlertWorld.
    GankWorld nobody;
    nobody.save_cfg(nobody.watching());
    nobody.store_kill(gank(1, "2025-03-01T11:59:00Z", kHub, 0));
    raise_gank_alerts(nobody.watching(), watch_area(nobody.watching()).value());
    EXPECT_TRUE(nobody.notices().empty());
}

TEST(GankAlerts, AStateThatCantBeSavedStillShowsTheNotices) {
    AlertWorld a;
    a.w.store_kill(gank(1, "2025-03-01T11:59:00Z", kHub, 0));
    // A text where seq needs a number makes the whole state unreadable. The notice must still
    // appear, and the stored text must stay exactly as it was.
    test::put_raw_setting(kGankStateKey, R"({"seq":"not a number"})");
    a.raise();
    EXPECT_EQ(a.w.notices().size(), 1u);
    EXPECT_EQ(test::raw_setting(kGankStateKey), R"({"seq":"not a number"})");
    const auto lines = a.w.env.log_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "WARN vantrel::gankers: gank watch state not saved: " + std::string(kGankStateUnreadableText));
}

}  // namespace
}  // namespace vantrel::app
