#include "app/mining/ice_watch.hpp"

#include "app/bin/wiring.hpp"
#include "app/mining/mining_routes.hpp"
#include "app/mining/mining_screen.hpp"
#include "app/records/settings_values.hpp"
#include "platform/toast.hpp"
#include "tests/support/fake_page_clock.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::app {
namespace {

using domain::IceTimer;

TEST(IceWatchTexts, ClockAndDurations) {
    struct Clock {
        double t;
        std::string_view want;
    };
    // Only the time within the UTC day counts and seconds are cut, not rounded: 23:58:59.9 stays
    // 23:58. Times before the epoch must wrap to the previous day, so -60 gives 23:59 and not a
    // negative clock.
    const Clock clocks[] = {{0, "00:00"}, {86'400 * 3 + 23 * 3600 + 58 * 60 + 59.9, "23:58"},
                            {4 * 3600 + 58 * 60, "04:58"}, {-60, "23:59"}, {-86'400 * 2 + 65, "00:01"}};
    for (const auto& c : clocks) EXPECT_EQ(eve_clock_text(c.t), c.want) << c.t;
    struct Duration {
        int64_t m;
        std::string_view want;
    };
    // A part that is zero is left out, so 60 gives 1 h, but 0 must still print something.
    const Duration durations[] = {{300, "5 h"}, {90, "1 h 30 min"}, {45, "45 min"}, {60, "1 h"}, {0, "0 min"}, {61, "1 h 1 min"}};
    for (const auto& d : durations) EXPECT_EQ(ice_duration_text(d.m), d.want) << d.m;
}

TEST(IceWatchSettingsRead, RespawnFirstThenTheLead) {
    struct Case {
        std::string_view stored;
        IceWatchSettings want;
    };
    // Respawn is held to 10..1440 first, and the lead then to 0..respawn - 1. So a stored 5
    // becomes 10, which pulls the default lead of 15 down to 9. A value of the wrong type, such as
    // 240.0, "5" or a number too big for int64_t, falls back to its own default instead of being
    // converted.
    const Case cases[] = {
        {"null", {300, 15, true}},
        {"[1]", {300, 15, true}},
        {R"({"respawn_min":5})", {10, 9, true}},
        {R"({"respawn_min":2000,"lead_min":-3,"warn":false})", {1440, 0, false}},
        {R"({"respawn_min":20,"lead_min":30})", {20, 19, true}},
        {R"({"respawn_min":240.0,"lead_min":"5","warn":"no"})", {300, 15, true}},
        {R"({"respawn_min":18446744073709551615})", {300, 15, true}},
    };
    for (const auto& c : cases) EXPECT_EQ(ice_watch_settings_read(boost::json::parse(c.stored)), c.want) << c.stored;
}

class IceWatch : public ::testing::Test {
protected:
    test::TempHome home;
    struct Shown {
        std::string title, body, sound;
        bool operator==(const Shown&) const = default;
    };
    std::vector<Shown> shown;
    // The views are only borrowed for the call, so the texts are copied before they are kept for
    // comparing.
    IceNotice show = [this](std::string_view t, std::string_view b, std::string_view s) {
        shown.push_back({std::string(t), std::string(b), std::string(s)});
    };
};

TEST_F(IceWatch, TimersAreStoredWholeOrReadAsNone) {
    const std::vector<IceTimer> timers = {{30000142, "Jita", 1000.5, 19000.5, true}, {0, "Belt <b>", 2000, 20000, false}};
    ASSERT_TRUE(ice_timers_save(timers));
    // Compares the stored text itself, so the key names, their order and the decimal point on
    // whole times are all fixed. A change here would mean that timers already saved may no longer
    // read back.
    EXPECT_EQ(test::raw_setting(kIceWatchStateKey),
              R"({"timers":[{"done_at":1000.5,"name":"Jita","respawn_at":19000.5,"system_id":30000142,"warned":true},)"
              R"({"done_at":2000.0,"name":"Belt <b>","respawn_at":20000.0,"system_id":0,"warned":false}]})");
    EXPECT_EQ(ice_timers_load(), timers);

    struct Case {
        std::string_view stored;
        size_t count;
    };
    // One bad entry voids the whole list: in the second case timer A is fine, yet B has no
    // respawn_at and the count is 0. A missing warned is accepted, but a number in its place is
    // not, and system_id must be an integer while the times may be either kind.
    const Case cases[] = {
        {R"({"timers":[{"system_id":1,"name":"A","done_at":1,"respawn_at":2}]})", 1},   // integers read as times
        {R"({"timers":[{"system_id":1,"name":"A","done_at":1,"respawn_at":2},{"system_id":1,"name":"B","done_at":1}]})", 0},
        {R"({"timers":[{"system_id":1.0,"name":"A","done_at":1,"respawn_at":2}]})", 0},
        {R"({"timers":[{"system_id":1,"name":"A","done_at":1,"respawn_at":2,"warned":1}]})", 0},
        {R"({"timers":{}})", 0},
        {R"({"other":[]})", 0},
        {"not json", 0},
    };
    for (const auto& c : cases) {
        test::put_raw_setting(kIceWatchStateKey, c.stored);
        EXPECT_EQ(ice_timers_load().size(), c.count) << c.stored;
    }
}

TEST_F(IceWatch, TheTickAnnouncesEachTimerOnce) {
    // Midnight makes the expected clock texts easy to work out, and 300 min before it is 19:00.
    const double now = 1'000'000 * 86'400.0;   // 00:00 UTC
    // Nothing stored: nothing shown, nothing saved.
    ice_watch_tick(now, show);
    EXPECT_TRUE(shown.empty());
    // An empty round must not even create the key.
    EXPECT_FALSE(test::raw_setting(kIceWatchStateKey));

    ASSERT_TRUE(ice_timers_save({
        {1, "Due", now - 300 * 60 + 900, now + 900, false},       // 15 min: due with the default lead
        {2, "Back", now - 300 * 60 - 300, now - 300, false},      // back 5 min ago
        {3, "Late", now - 300 * 60 - 720, now - 720, false},      // back 12 min ago: too late
        {4, "Later", now - 60, now + 3600, false},                // beyond the lead
        {5, "Almost", now - 300 * 60 + 24, now + 24, false},      // 0.4 min
        {6, "Soon", now - 300 * 60 + 36, now + 36, false},        // 0.6 min
        {7, "Gone", now - 300 * 60 - 3600, now - 3600, false},    // an hour after: pruned
    }));
    ice_watch_tick(now, show);
    const std::string_view sound = platform::kToastReminderSound;
    // Notices come in stored order. The minutes left are rounded: 24 s is 0.4 min, which becomes 0
    // and reads as back, while 36 s is 0.6 min and reads as 1 min. Late and Later are silent, and
    // so is Gone.
    EXPECT_EQ(shown, (std::vector<Shown>{
                         {"Ice back in 15 min: Due", "Belt finished 19:15 EVE, respawns 00:15 EVE.", std::string(sound)},
                         {"Ice is back: Back", "Belt finished 18:55 EVE, respawns 23:55 EVE.", std::string(sound)},
                         {"Ice is back: Almost", "Belt finished 19:00 EVE, respawns 00:00 EVE.", std::string(sound)},
                         {"Ice back in 1 min: Soon", "Belt finished 19:00 EVE, respawns 00:00 EVE.", std::string(sound)},
                     }));
    auto left = ice_timers_load();
    ASSERT_EQ(left.size(), 6u);
    // A timer is marked only when it was announced. Late stays in the list unmarked until its hour
    // has passed.
    for (const auto& t : left) EXPECT_EQ(t.warned, t.name != "Late" && t.name != "Later") << t.name;

    shown.clear();
    // A minute later the announced timers are still near their time, so only the warned mark keeps
    // them quiet. Later is 59 min away, still beyond the 15 min lead.
    ice_watch_tick(now + 60, show);
    EXPECT_TRUE(shown.empty());

    // Notices off: the round still prunes and saves, and shows nothing.
    ASSERT_TRUE(settings_set(kIceWatchKey, boost::json::parse(R"({"warn":false,"lead_min":120})")));
    // Due came back at now + 900, which is 3,800 s ago and past the hour. Later came back at now +
    // 3600, only 1,100 s ago, so it stays.
    ice_watch_tick(now + 4700, show);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(ice_timers_load().size(), 1u);   // only "Later" is still within its hour
}

TEST_F(IceWatch, ATickRacingTimerChangesLosesNone) {
    const double now = 1'000'000;
    // A minute before each belt is back, so every round warns and saves.
    std::jthread ticks([&] {
        // An empty callback is passed on purpose: a round without one must still mark and save.
        for (int i = 0; i < 200; ++i) ice_watch_tick(now + 300 * 60 - 60, {});
    });
    for (int64_t id = 1; id <= 50; ++id) {
        // The lock spans load, change and save. Without it a tick could load the list, wait while
        // a timer is added here, and then save its older copy over it.
        std::scoped_lock hold(ice_lock());
        auto timers = ice_timers_load();
        domain::ice_timer_set(timers, id, "S", now, 300);
        ASSERT_TRUE(ice_timers_save(timers));
    }
    // No tick may still be rewriting the list when it is counted.
    ticks.join();
    EXPECT_EQ(ice_timers_load().size(), 50u);
}

// The ice-watch job through the job runner, with a notify-send on PATH that
// writes its arguments, one a line, to a file of its own per run.
TEST_F(IceWatch, TheJobShowsEachNoticeOnceThroughTheDesktop) {
    namespace fs = std::filesystem;
    // The job takes no time argument, so its time must come from this clock.
    test::FakePageClock clock{1'000'000 * 86'400.0};
    const double now = 1'000'000 * 86'400.0;
    Router router;
    ScreenTable screens;
    add_mining_routes(router, screens);
    const fs::path bin = home.home() / "bin";
    fs::create_directories(bin);
    // Each run writes a .part file and then renames it, so a reader never meets half a file. The
    // shell's process id in the name keeps runs apart.
    std::ofstream(bin / platform::kNotifyProgram)
        << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/run.$$.part\"\n"
           "mv \"$(dirname \"$0\")/run.$$.part\" \"$(dirname \"$0\")/run.$$\"\n";
    fs::permissions(bin / platform::kNotifyProgram, fs::perms::owner_all);
    // Copied into a string at once, since setenv may invalidate the pointer that getenv returned.
    // The old path stays behind bin because the script itself needs dirname and mv.
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    ::setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);
    auto runs = [&] {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(bin))
            if (e.path().filename().string().starts_with("run.") && !e.path().string().ends_with(".part")) {
                std::ifstream in(e.path());
                std::stringstream text;
                text << in.rdbuf();
                out.push_back(text.str());
            }
        return out;
    };
    // The notify program runs as a separate process, so its file may appear after run_job returns.
    // This polls until no child is left, for at most 500 x 10 ms = 5 s.
    auto settle = [] {
        for (int i = 0; i < 500 && platform::reap_toasts() != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };

    ASSERT_TRUE(ice_timers_save({{30000142, "Jita", now - 300 * 60 + 900, now + 900, false}}));
    run_job("ice-watch");
    settle();
    // The -- before the title ends the options, so a title or body that begins with a dash can't
    // be taken for one.
    EXPECT_EQ(runs(), (std::vector<std::string>{"--app-name=Vantrel\n--hint=string:sound-name:alarm-clock-elapsed\n--\n"
                                                "Ice back in 15 min: Jita\nBelt finished 19:15 EVE, respawns 00:15 "
                                                "EVE.\n"}));
    // At 14 min before the respawn the timer is still within its lead, so a second file would mean
    // that the warned mark was not saved.
    clock.set_now(now + 60);
    run_job("ice-watch");
    settle();
    EXPECT_EQ(runs().size(), 1u);

    // Without the program nothing shows and nothing fails; the timer is marked all the same.
    ::setenv("PATH", (home.home() / "nowhere").c_str(), 1);
    ASSERT_TRUE(ice_timers_save({{30000144, "Perimeter", now - 300 * 60 + 600, now + 600, false}}));
    run_job("ice-watch");
    EXPECT_TRUE(ice_timers_load().at(0).warned);
    ::setenv("PATH", old_path.c_str(), 1);
    // The job's work and the ice section are held outside this test's router and screens, so they
    // are emptied before those locals go away.
    set_job_work("ice-watch", {});
    set_mining_ice_section({});
}

}  // namespace
}  // namespace vantrel::app
