// The pilot read with capture and location doubles: a synthetic Local window in
// a scripted client picture, a settings file saving its place, live locations
// in an installed universe map, and both clocks in the test's hand.
#include "app/localwatch/pilot_read.hpp"

#include "app/localwatch/kept_pictures.hpp"
#include "app/localwatch/local_alarms.hpp"
#include "app/localwatch/local_location.hpp"
#include "app/localwatch/local_model_offer.hpp"
#include "app/localwatch/local_simulation.hpp"
#include "app/localwatch/picture_files.hpp"
#include "app/localwatch/watch_state.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "tests/app/localwatch/pilot_read_fixture.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace vantrel::app {
namespace {

using test::kAnn;
using test::kAnnWindow;
using test::SavedLocalFixture;

// Spelt out in full, so a change to the text the player sees fails the comparisons that use it.
const std::string kNoLocalHint =
    "no Local window where EVE last saved it. Normal in planet view, the map or a loading screen. Otherwise open "
    "Local in EVE; after moving it, wait a minute for EVE to save its new place.";

// Left to itself, local_window would make 40 + 22 * 10 + 40 = 300 for ten members and 344 for
// twelve; 360 has room for either.
constexpr uint32_t kJumpWindowHeight = 360;

// Each read runs on the test's own thread, so its effects on the watcher's read_state and on the
// shared watch state can be checked as soon as it returns. Workers it may start are joined when
// the world goes.
class PilotReadTest : public ::testing::Test {
protected:
    // Model offers and the simulated neutral live outside the fixture, so they are cleared before
    // and after each test; one left pending would otherwise show up in the next.
    void SetUp() override {
        reset_local_model_offers_for_tests();
        reset_simulated_neutral_for_tests();
    }
    void TearDown() override {
        reset_local_model_offers_for_tests();
        reset_simulated_neutral_for_tests();
    }

    // The result says whether Local was looked at, not whether it could be read: an unreadable
    // list and a skipped copy also give true. What was found is in the published status.
    bool read(bool minimised = false, bool lookout = false) {
        return read_pilot_local(watcher, PilotReadCall{kAnnWindow, "Ann Pilot", kAnn, minimised, lookout});
    }
    // Reads `times` times, a quarter second apart.
    void read_times(int times) {
        // The clock moves after each read, so three reads fall at 0, 0.25 and 0.5 s and leave it
        // at 0.75 s. The timings in the tests below count on that last step.
        for (int i = 0; i < times; ++i) {
            read();
            world().advance(0.25);
        }
    }
    // With no status published this gives an empty one, whose reason is "" too; a check on the
    // reason alone can't tell the two apart.
    static PilotStatus front() {
        auto s = in_front_status();
        return s ? *s : PilotStatus{};
    }
    test::WatchWorld& world() { return w.world; }
    std::vector<std::string> log_with(std::string_view part) {
        std::vector<std::string> out;
        for (auto& l : world().env.log_lines())
            if (l.find(part) != std::string::npos) out.push_back(l);
        return out;
    }
    static std::vector<fs::path> kept(std::string_view kind) {
        std::vector<fs::path> out;
        for (auto& p : list_picture_files(local_watch_dir(), "pic"))
            if (p.filename().string().starts_with(std::string(kind) + "-")) out.push_back(p);
        return out;
    }
    // Reading's order is total, hostile, none, grey, orange, red, as the alarm's log line prints
    // it. Blue has no count of its own: tally(6, 1, 1) is one red and five others that aren't
    // hostile.
    static Reading tally(uint32_t total, uint32_t hostile, uint32_t red = 0, uint32_t grey = 0) {
        return Reading{total, hostile, 0, grey, 0, red};
    }

    test::PilotReadWorld w;
    LocalWatcher watcher{PilotReader{}};
};

TEST_F(PilotReadTest, PilotsThatCantBeWatchedGetTheirReason) {
    const auto good = test::PilotReadWorld::local_window(test::PilotReadWorld::members(5));
    const std::string not_saved(kLocalNotSavedText), no_copy(kCouldntCopyPictureText);
    // alone is the expected reason_alone and security the expected system security. A case changes
    // one thing in a setup that could otherwise be read.
    struct Case {
        std::string what;
        std::function<void()> arrange;
        bool minimised;
        std::string reason, system;
        bool alone;
        double security;
    };
    const Case cases[] = {
        {"location unknown", [&] { test::PilotReadWorld::unplace(kAnn); }, false, std::string(kWaitingLocationText), "",
         false, 0},
        {"a system the map doesn't know", [&] { test::PilotReadWorld::place(kAnn, 30009999); }, false,
         std::string(kWaitingLocationText), "", false, 0},
        {"wormhole space", [&] { test::PilotReadWorld::place(kAnn, test::kWormhole); }, false,
         std::string(kWormholeText), "J100001", false, -1.0},
        {"security 0.05", [&] { test::PilotReadWorld::place(kAnn, test::kLow); }, false, std::string(kEmpireSpaceText),
         "Oijanen", false, 0.05},
        {"client minimised", [] {}, true, std::string(kClientMinimisedText), "X-7OMU", true, -0.3},
        {"no settings file", [&] { fs::remove_all(w.local_app_data()); }, false, not_saved, "X-7OMU", true, -0.3},
        {"five numbers saved", [&] { w.save_settings(SavedLocalFixture{{100, 80, 300, 200, 1000}, 167}); }, false,
         not_saved, "X-7OMU", true, -0.3},
        {"a file that isn't EVE settings",
         [&] { test::write_char_settings(w.local_app_data(), static_cast<int64_t>(kAnn), "not settings"); }, false,
         not_saved, "X-7OMU", true, -0.3},
        {"client 199 x 1000", [&] { world().set_client_picture(kAnnWindow, test::filled_picture(199, 1000, {1, 1, 1})); },
         false, no_copy, "X-7OMU", true, -0.3},
        {"no copy works",
         [&] {
             world().set_screen_copy_works(false);
             world().set_window_copy_works(false);
         },
         false, no_copy, "X-7OMU", true, -0.3},
    };
    // Each case gets its own watcher, because the saved place and the copy limits are remembered
    // in it and would carry over. The place, settings, picture and copy switches belong to the
    // shared world, so they are put right again before arrange spoils one of them.
    for (const auto& c : cases) {
        LocalWatcher fresh{PilotReader{}};
        test::PilotReadWorld::place(kAnn, test::kNull);
        w.put_local(good);
        world().set_screen_copy_works(true);
        world().set_window_copy_works(true);
        // A stable reading planted beforehand shows which reasons throw it away and which keep it.
        fresh.read_state.stable_tallies[{kAnn, static_cast<uint64_t>(test::kNull)}] = tally(3, 0);
        c.arrange();
        // Taking the copies also sets their counts back to zero, so the check for the narrow
        // client sees just this case's read.
        world().take_copies();
        EXPECT_FALSE(read_pilot_local(fresh, PilotReadCall{kAnnWindow, "Ann Pilot", kAnn, c.minimised, false}))
            << c.what;
        const PilotStatus s = front();
        EXPECT_EQ(s.reason, c.reason) << c.what;
        EXPECT_EQ(s.reason_alone, c.alone) << c.what;
        EXPECT_EQ(s.system_name, c.system) << c.what;
        EXPECT_EQ(s.pilot_id, kAnn) << c.what;
        EXPECT_EQ(s.tally, Reading{}) << c.what;
        if (c.what != "location unknown" && c.what != "a system the map doesn't know") {
            EXPECT_DOUBLE_EQ(s.security, c.security) << c.what;
        }
        // Leaving watched space or having no location drops the stable reading. A system the map
        // doesn't know keeps it, though its reason text is the same, and so do faults of the
        // window, the settings file or the copy.
        const bool dropped = c.what == "location unknown" || c.what == "wormhole space" || c.what == "security 0.05";
        EXPECT_EQ(fresh.read_state.stable_tallies.empty(), dropped) << c.what;
        if (c.what == "client 199 x 1000") {
            EXPECT_EQ(world().take_copies(), (std::pair{0, 0})) << "nothing captured";
        }
    }
}

TEST_F(PilotReadTest, AStableReadingTakesThreeEqualOnesAndARedNewcomerRings) {
    w.put_local(test::PilotReadWorld::local_window(test::PilotReadWorld::members(5)));
    EXPECT_TRUE(read());
    EXPECT_EQ(front().tally, tally(5, 0));
    EXPECT_FALSE(front().partial);
    EXPECT_EQ(front().reason, "");
    EXPECT_EQ(front().system_name, "X-7OMU");
    // With the read above this makes four equal readings; the third one makes the reading stable.
    read_times(3);
    ASSERT_EQ(watcher.read_state.stable_tallies.size(), 1u);
    EXPECT_TRUE(LocalWatchGuard()->events.empty()) << "a first stable reading has nothing to compare";

    // A red newcomer: the status keeps the stable reading until the new one is stable.
    w.show(test::PilotReadWorld::local_window(test::PilotReadWorld::members(5, 1)));
    // The clock stands still during these three reads: what makes a reading stable is the number
    // of equal ones in a row, not the time they span.
    read();
    read();
    EXPECT_EQ(front().tally, tally(5, 0));
    EXPECT_TRUE(LocalWatchGuard()->alarms.empty());
    // Taken before the third read, since that is the one that rings: the event's time and the name
    // of the kept picture both come from this moment.
    const double rang_at = world().now();
    read();
    EXPECT_EQ(front().tally, tally(6, 1, 1));
    {
        LocalWatchGuard state;
        ASSERT_EQ(state->alarms.size(), 1u);
        const LocalAlarm& a = state->alarms[0];
        EXPECT_EQ(a.system_name, "X-7OMU");
        EXPECT_EQ(a.pilot_name, "Ann Pilot");
        EXPECT_EQ(a.members_before, 5u);
        EXPECT_FALSE(a.jump_suspect);
        ASSERT_EQ(state->events.size(), 1u);
        EXPECT_EQ(state->events[0], (LocalEvent{"X-7OMU", "+1 red", rang_at, 5, 6, true}));
    }
    EXPECT_EQ(current_local_alert().at("title"), "Red in X-7OMU");
    EXPECT_EQ(log_with("local watch alarm: "),
              std::vector<std::string>{"INFO vantrel::localwatch: local watch alarm: Reading { total: 6, hostile: 1, "
                                       "none: 0, grey: 0, orange: 0, red: 1 } rows [\"blue\", \"blue\", \"blue\", "
                                       "\"blue\", \"blue\", \"red\"]"});
    const auto alarm_pictures = kept("alarm");
    ASSERT_EQ(alarm_pictures.size(), 1u);
    // The clock has a fraction here, 0.75 s from read_times, and the file name keeps whole
    // seconds.
    EXPECT_EQ(alarm_pictures[0].filename(), fmt::format("alarm-{}.pic", static_cast<int64_t>(rang_at)));

    read();
    EXPECT_EQ(LocalWatchGuard()->alarms.size(), 1u) << "the same stable reading rings once";
}

TEST_F(PilotReadTest, AReadingThatChangesEveryTimeNeverBecomesStable) {
    const auto five = test::PilotReadWorld::local_window(test::PilotReadWorld::members(5));
    const auto six = test::PilotReadWorld::local_window(test::PilotReadWorld::members(5, 1));
    // The taller window is the one saved, 40 + 22 * 6 + 40 = 212 high against 190 for five, so the
    // box covers either drawing.
    w.save_local(six);
    for (int i = 0; i < 8; ++i) {
        w.show(i % 2 ? six : five);
        EXPECT_TRUE(read());
        // Even rounds show five members and odd rounds six, so no reading comes twice in a row and
        // the count of equal ones starts again each time.
        EXPECT_EQ(front().tally, i % 2 ? tally(6, 1, 1) : tally(5, 0)) << "the reading itself, with no stable one";
        world().advance(0.25);
    }
    EXPECT_TRUE(LocalWatchGuard()->alarms.empty());
    EXPECT_TRUE(LocalWatchGuard()->events.empty());
    EXPECT_TRUE(watcher.read_state.stable_tallies.empty());
}

TEST_F(PilotReadTest, UntrustedForLessThan8sIsAGlitchAndLongerIsBlindLoggedOnce) {
    const auto good = test::PilotReadWorld::local_window(test::PilotReadWorld::members(5));
    w.put_local(good);
    read_times(3);
    w.show_nothing();
    EXPECT_TRUE(read());
    // The run began with the read just above, so the next read is 7.9 s into it, below the limit
    // of 8 s.
    world().advance(7.9);
    EXPECT_TRUE(read());
    EXPECT_EQ(front().reason, "") << "a glitch shows the last stable reading";
    EXPECT_EQ(front().tally, tally(5, 0));
    w.show(good);
    world().advance(2);   // the window copy's own limit
    read();
    EXPECT_EQ(front().tally, tally(5, 0));
    EXPECT_TRUE(watcher.read_state.unreadable_since.empty()) << "a trusted reading ends the run";
    EXPECT_TRUE(log_with("can't see Local").empty());
    EXPECT_TRUE(kept("blind").empty());
    EXPECT_TRUE(world().toasts().empty());

    // A new run of failures has its own 8 s, line, picture and notice.
    w.show_nothing();
    world().advance(11);   // the screen copy is tried again
    read();
    // Exactly 8 s after the run's first failed read is already blind, unlike the notice's 10
    // minutes below, which have to be exceeded.
    world().advance(8);
    const double blind_at = world().now();
    read();
    const std::string reason = "can't see Local on Ann Pilot: " + kNoLocalHint;
    EXPECT_EQ(front().reason, reason);
    EXPECT_TRUE(front().reason_alone);
    EXPECT_EQ(front().tally, tally(5, 0)) << "the last stable reading";
    // The line names the window copy because the unreadable screen copy 8 s earlier turned the
    // next 10 s over to window copies. The box is the saved one: 40 + 22 * 5 + 40 = 190 high, at
    // kLocalLeft and kLocalTop.
    EXPECT_EQ(log_with("can't see Local"),
              std::vector<std::string>{"INFO vantrel::localwatch: local watch: can't see Local: no chat/member-list "
                                       "divider line; window copy, box 300x190 at 100,80 scale 1.00, client 1000x700"});
    ASSERT_EQ(kept("blind").size(), 1u);
    EXPECT_EQ(kept("blind")[0].filename(), fmt::format("blind-{}.pic", static_cast<int64_t>(blind_at)));
    EXPECT_EQ(world().toasts(), std::vector<std::string>{"Vantrel · Local watch | Can't see Local on Ann Pilot: " + kNoLocalHint});

    world().advance(60);
    read();
    EXPECT_EQ(log_with("can't see Local").size(), 1u) << "a minute later: no second line";
    EXPECT_EQ(kept("blind").size(), 1u);
    EXPECT_EQ(world().toasts().size(), 1u);
    // 60 + 540 s make exactly 600 since the first notice, and the next half second passes the
    // limit. The log line and the kept picture belong to the run and come once, while the notice
    // repeats as long as the run lasts.
    world().advance(540);
    read();
    EXPECT_EQ(world().toasts().size(), 1u) << "600 s is not more than 600 s";
    world().advance(0.5);
    read();
    EXPECT_EQ(world().toasts().size(), 2u) << "the notice again after 10 minutes";
    EXPECT_EQ(log_with("can't see Local").size(), 1u);
}

TEST_F(PilotReadTest, ALocalSavedMinimisedNamesThatFaultWhateverTheDiagnosis) {
    w.put_local(test::PilotReadWorld::local_window(test::PilotReadWorld::members(5)), true);
    // put_local shows the window as well as saving it, so the empty client has to come after it.
    w.show_nothing();
    read();
    world().advance(8);
    read();
    // The hint about opening or moving Local gives way to the saved minimised flag, which explains
    // the missing window better than the picture can.
    EXPECT_EQ(front().reason, "can't see Local on Ann Pilot: the Local window is minimized in EVE. Open it again.");
    EXPECT_EQ(log_with("can't see Local: Local is minimized;").size(), 1u);
}

TEST_F(PilotReadTest, TheScreenCopyComesFirstAndTheWindowCopyAtMostEvery2s) {
    w.put_local(test::PilotReadWorld::local_window(test::PilotReadWorld::members(5)));
    read();
    // The pair holds screen copies first, then window copies, tried since the last take.
    EXPECT_EQ(world().take_copies(), (std::pair{1, 0})) << "the screen copy served";

    world().set_screen_copy_works(false);   // another window covers Local
    world().advance(1);
    EXPECT_TRUE(read());
    // The screen copy is still tried first and fails, then the window copy serves the same read.
    EXPECT_EQ(world().take_copies(), (std::pair{1, 1}));
    const double read_at = front().read_at;
    // Just 1 s after the last window copy: the screen copy fails again and the window copy isn't
    // due, so this read has no picture at all.
    world().advance(1);
    EXPECT_TRUE(read()) << "skipped still counts as looked at";
    EXPECT_EQ(world().take_copies(), (std::pair{1, 0}));
    EXPECT_EQ(front().read_at, read_at) << "a skipped copy publishes nothing";

    // A screen copy whose list can't be read sends the next 10 s to window copies.
    world().set_screen_copy_works(true);
    w.show_nothing();
    world().advance(2);
    read();
    EXPECT_EQ(world().take_copies(), (std::pair{1, 0}));
    // The screen would work now, yet it isn't tried: 2 s after its unreadable list the read goes
    // straight to the window copy.
    world().advance(2);
    read();
    EXPECT_EQ(world().take_copies(), (std::pair{0, 1}));
    world().advance(8.5);
    read();
    EXPECT_EQ(world().take_copies(), (std::pair{1, 0})) << "10.5 s on, the screen again";
}

TEST_F(PilotReadTest, ABigChangeNextToHighSecIsHeldFor8sUnlessTheJumpShows) {
    // One window height for both lists, so that both show whole.
    const auto ten = test::PilotReadWorld::local_window(test::PilotReadWorld::members(10), kJumpWindowHeight);
    const auto twelve = test::PilotReadWorld::local_window(test::PilotReadWorld::members(10, 2), kJumpWindowHeight);
    // This null-sec system has a gate to a high-sec one. A sudden change in the list there may
    // mean that the pilot has jumped and the location hasn't caught up yet, so the alarm is held
    // back.
    test::PilotReadWorld::place(kAnn, test::kBorder);
    w.put_local(ten);
    read_times(3);
    w.show(twelve);
    read_times(3);
    EXPECT_TRUE(LocalWatchGuard()->alarms.empty()) << "held: it may be the pilot's own jump";
    // The status already shows the new stable reading; just the alarm and the event wait for the
    // hold.
    EXPECT_EQ(front().tally, tally(12, 2, 2));
    EXPECT_TRUE(LocalWatchGuard()->events.empty());
    // The twelve are read at 0.75, 1.0 and 1.25 s, so the hold starts at 1.25 s. The clock stands
    // at 1.5 s and goes to 9.0 s, which is 7.75 s into the hold; the 0.25 s after that reach the 8
    // s that ring.
    world().advance(7.5);
    read();
    EXPECT_TRUE(LocalWatchGuard()->alarms.empty()) << "7.75 s";
    world().advance(0.25);
    read();
    EXPECT_EQ(log_with("jump not confirmed"),
              std::vector<std::string>{"INFO vantrel::localwatch: local watch: jump not confirmed in 8 s, ringing"});
    {
        LocalWatchGuard state;
        ASSERT_EQ(state->alarms.size(), 1u);
        EXPECT_TRUE(state->alarms[0].jump_suspect);
        EXPECT_EQ(state->alarms[0].members_before, 10u);
        EXPECT_EQ(state->events.size(), 1u);
    }
    EXPECT_TRUE(watcher.read_state.jump_hold.empty());

    // The same while the location poll catches up: judged as a jump into the new system.
    LocalWatcher second{PilotReader{}};
    reset_local_watch_for_tests();
    test::PilotReadWorld::place(kAnn, test::kBorder);
    w.show(ten);
    for (int i = 0; i < 3; ++i) read_pilot_local(second, PilotReadCall{kAnnWindow, "Ann Pilot", kAnn, false, false});
    w.show(twelve);
    for (int i = 0; i < 3; ++i) read_pilot_local(second, PilotReadCall{kAnnWindow, "Ann Pilot", kAnn, false, false});
    EXPECT_TRUE(LocalWatchGuard()->alarms.empty());
    // The hold's 8 s run out in this step, but nothing reads meanwhile. The next read finds a new
    // system first, so the alarm is for X-7OMU and not an unconfirmed jump in the border system.
    world().advance(20);   // alarmed_recently looks 10 s back
    test::PilotReadWorld::place(kAnn, test::kNull);   // X-7OMU, null-sec away from empire space
    read_pilot_local(second, PilotReadCall{kAnnWindow, "Ann Pilot", kAnn, false, false});
    {
        LocalWatchGuard state;
        ASSERT_EQ(state->alarms.size(), 1u) << "entered with hostiles there";
        EXPECT_EQ(state->alarms[0].system_name, "X-7OMU");
        EXPECT_FALSE(state->alarms[0].jump_suspect) << "no baseline in the new system";
        EXPECT_TRUE(state->events.empty()) << "nothing to compare with";
    }
}

TEST_F(PilotReadTest, OffersGoOutOncePerSecondAndNeverForAnEmptyBox) {
    int starts = 0;
    // Counts how often the receiver is started. It answers true each time, and the count stays at
    // 1 over both offers: the first one starts it and later ones don't.
    register_local_model_receiver([&] { return ++starts > 0; });
    w.put_local(test::PilotReadWorld::local_window(test::PilotReadWorld::members(3, 1)));
    read();
    // A wait of 0 ms just looks whether an offer is there and never blocks the test.
    auto offer = wait_local_model_offer(std::chrono::milliseconds(0));
    ASSERT_TRUE(offer);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(offer->pilot_id, kAnn);
    EXPECT_EQ(offer->picture.width, 300u);
    EXPECT_EQ(offer->scale, 1.0);
    EXPECT_EQ(offer->marks, (std::vector<MarkKind>{MarkKind::blue, MarkKind::blue, MarkKind::blue, MarkKind::red}));
    EXPECT_EQ(offer->own_mark, 0) << "unknown";
    world().advance(0.9);
    read();
    EXPECT_FALSE(wait_local_model_offer(std::chrono::milliseconds(0))) << "0.9 s after the last";
    // Exactly 1 s after the last offer is enough. The read at 0.9 s made no offer and didn't push
    // the limit back.
    world().advance(0.1);
    w.show_nothing();
    read();
    offer = wait_local_model_offer(std::chrono::milliseconds(0));
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->marks, std::nullopt) << "untrusted: no marks";
    EXPECT_EQ(starts, 1);

    // A saved place beyond the client: a box of no width is read (and ends blind) but never offered.
    w.save_settings(SavedLocalFixture{{2000, 80, 300, 200, 1000, 700}, 167});
    // More than the 5 s between looks at the settings file, so the new place is taken up by the
    // next read.
    world().advance(6);
    read();
    // With these 8 s the failed reads span long enough to be blind, which shows that the box was
    // judged and not passed over.
    world().advance(8);
    read();
    EXPECT_FALSE(wait_local_model_offer(std::chrono::milliseconds(0)));
    EXPECT_EQ(front().reason, "can't see Local on Ann Pilot: " + kNoLocalHint);

    Config off;
    off.try_model = false;
    watcher.config = off;
    w.put_local(test::PilotReadWorld::local_window(test::PilotReadWorld::members(3)));
    // The saved place is looked at again and the offer limit is long past, so the try_model
    // setting is what keeps the offer back.
    world().advance(6);
    read();
    EXPECT_FALSE(wait_local_model_offer(std::chrono::milliseconds(0))) << "try_model off";
}

TEST_F(PilotReadTest, TheSettingsFileIsLookedAtEvery5sAndReadOnlyWhenItChanged) {
    // Writes a whole settings file in which just the window's left edge differs, so the left value
    // returned later tells which version was read.
    const auto write = [&](int64_t left) {
        return test::write_char_settings(
            w.local_app_data(), static_cast<int64_t>(kAnn),
            test::encode_settings_file(test::local_settings_tree(SavedLocalFixture{{left, 20, 300, 200, 1000, 700}, 150})));
    };
    PilotReadState state;
    const fs::path path = write(10);
    const auto written = fs::last_write_time(path);
    // A planted entry shows whether the file was really read: taking in new contents drops the
    // pilot's cached divider, while a mere look leaves it.
    state.divider_cache[kAnn] = {120, 0};
    const SavedLocalWindow first = refresh_saved_local(state, kAnn, path);
    EXPECT_EQ(first, (SavedLocalWindow{10, 20, 300, 200, 1000, 700, 150, false, SavedLocalState::shown}));
    EXPECT_FALSE(state.divider_cache.contains(kAnn)) << "the window may have moved";

    write(50);
    fs::last_write_time(path, written);   // rewritten, but its time says unchanged
    state.divider_cache[kAnn] = {120, 0};
    world().advance(5);
    EXPECT_EQ(refresh_saved_local(state, kAnn, path).left, 10) << "5.000 s is still too soon to look";
    // Long past the 5 s, so the file's time is looked at; it equals the remembered one, so left
    // stays 10 although the file now says 50.
    world().advance(60);
    EXPECT_EQ(refresh_saved_local(state, kAnn, path).left, 10) << "looked at, not read: its time is the same";
    EXPECT_TRUE(state.divider_cache.contains(kAnn));

    fs::last_write_time(path, written + std::chrono::seconds(1));   // the game saves
    world().advance(1);
    EXPECT_EQ(refresh_saved_local(state, kAnn, path).left, 10) << "the last look was 1 s ago";
    // 6 s after the last look, counting the 1 s above. The newer file time is seen now, the
    // contents are read and the cached divider goes.
    world().advance(5);
    EXPECT_EQ(refresh_saved_local(state, kAnn, path).left, 50);
    EXPECT_FALSE(state.divider_cache.contains(kAnn));

    fs::remove(path);
    world().advance(6);
    EXPECT_EQ(refresh_saved_local(state, kAnn, path).state, SavedLocalState::not_saved);
    // No time passes between the missing file and this write; an unknown place isn't subject to
    // the 5 s, so 70 is found at once.
    write(70);
    EXPECT_EQ(refresh_saved_local(state, kAnn, path).left, 70) << "while Local's place is unknown, every call reads";
}

TEST_F(PilotReadTest, SimulatingANeutralRingsOnceOnTheNextTrustedReadingInFront) {
    // Nothing has been read yet, so no client counts as in front.
    EXPECT_EQ(simulate_neutral().message, "No EVE client in front. Switch to a pilot in null-sec.");
    EXPECT_FALSE(simulate_neutral().ok);
    // The read publishes a reason for this system, and the refusal quotes it in brackets.
    test::PilotReadWorld::place(kAnn, test::kLow);
    read();
    const ActionOutcome idle = simulate_neutral();
    EXPECT_FALSE(idle.ok);
    EXPECT_EQ(idle.message, "Local watch isn't watching right now (high/low-sec: gank alert instead). Switch to a "
                            "pilot in null-sec with Local open.");
    // Taking the request also clears it, so one accepted request can give just one alarm.
    EXPECT_FALSE(take_simulated_neutral()) << "a refusal sets nothing";

    test::PilotReadWorld::place(kAnn, test::kNull);
    w.put_local(test::PilotReadWorld::local_window(test::PilotReadWorld::members(4)));
    read();
    // A single trusted reading in front is enough for the request to be accepted; it doesn't have
    // to be stable.
    const ActionOutcome ok = simulate_neutral();
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.message, "Simulating a neutral in X-7OMU on Ann Pilot's Local. Press Got it to stop it.");
    simulate_neutral();   // twice before the read: one test alarm
    read(false, true);
    EXPECT_TRUE(LocalWatchGuard()->alarms.empty()) << "a lookout's read leaves the request";
    // This read takes the request and rings; the one after it finds none left, so the count stays
    // at one.
    read();
    read();
    LocalWatchGuard state;
    ASSERT_EQ(state->alarms.size(), 1u);
    const LocalAlarm& a = state->alarms[0];
    EXPECT_TRUE(a.test);
    EXPECT_FALSE(a.lookout);
    // The four real members plus one made-up grey one, counted as hostile: total 5, with 4 before.
    EXPECT_EQ(a.tally, (Reading{5, 1, 0, 1, 0, 0}));
    EXPECT_EQ(a.members_before, 4u);
    EXPECT_EQ(a.system_name, "X-7OMU");
}

TEST_F(PilotReadTest, ALookoutsStatusGoesToTheLookoutsAndAClosedClientForgetsTheReadings) {
    w.put_local(test::PilotReadWorld::local_window(test::PilotReadWorld::members(4)));
    // A lookout's read files its status under the pilot's id and leaves the status of the client
    // in front unset.
    read(false, true);
    {
        LocalWatchGuard state;
        EXPECT_FALSE(state->in_front);
        ASSERT_TRUE(state->lookout_statuses.contains(kAnn));
        EXPECT_EQ(state->lookout_statuses[kAnn].tally, tally(4, 0));
    }
    read_times(3);
    ASSERT_FALSE(watcher.read_state.stable_tallies.empty());
    // The fixture's watcher is built with an empty PilotReader, so the real reader's forget is
    // called directly. It drops the pilot's readings, so a client opened again has no old list to
    // be compared with.
    local_pilot_reader().forget(watcher, kAnn);
    EXPECT_TRUE(watcher.read_state.stable_tallies.empty());
    EXPECT_TRUE(watcher.read_state.last_reading.empty());
    EXPECT_TRUE(watcher.read_state.saved_local.contains(kAnn)) << "kept for the thread's life";
}

}  // namespace
}  // namespace vantrel::app
