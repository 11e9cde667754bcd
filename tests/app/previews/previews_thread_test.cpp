// The previews thread's rules over a window system double: the sync, the
// commands of the queue, the cycle's statuses and alert blink, the window
// events, the visibility rules and what is stored and published.
#include "app/previews/previews_thread.hpp"

#include "app/localwatch/watch_state.hpp"
#include "app/previews/preview_layout.hpp"
#include "app/previews/preview_set.hpp"
#include "app/previews/preview_shared.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "platform/process.hpp"
#include "tests/app/previews/previews_fixture.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/saved_pilots.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;
using platform::PreviewEvent;

using PreviewsThread = PreviewsFixture;

// Follows one state through three settings changes, from the cheapest to the most drastic: an
// opacity the strip window can take over, a layout that needs other windows, and previews switched
// off.
TEST_F(PreviewsThread, FirstTickMakesTheStripAndSettingsChangesKeepOrRebuildIt) {
    PreviewState& s = start();
    ASSERT_EQ(s.previews.size(), 2u);
    ASSERT_TRUE(s.strip_window);
    EXPECT_EQ(display.windows.size(), 1u) << "one strip window";
    const auto& strip = display.windows.at(*s.strip_window);
    EXPECT_EQ(strip.spec.title, "EVE client previews");
    EXPECT_TRUE(strip.shown);
    EXPECT_EQ(strip.spec.h, 195 + 6 + 195) << "two 300 by 195 cells down, 6 apart";
    EXPECT_EQ(strip.spec.x, 1920 - 300 - 8) << "down: the work area's right edge";
    EXPECT_EQ(display.thumbnails.size(), 2u);
    // Bob's cell starts at y = 195 + 6 = 201. The picture keeps 2 pixels free at the sides and
    // bottom and 26 at the top: 296 wide at 16:9 is about 167 high, and 26 + 167 + 2 gives the
    // cell's 195.
    EXPECT_EQ(display.picture_of(kBob)->target, (platform::ScreenRect{2, 201 + 26, 298, 201 + 193}));
    EXPECT_TRUE(display.picture_of(kBob)->visible);
    EXPECT_EQ(flag_keys(), (std::vector<std::string>{"Ann", "Bob"}));
    EXPECT_EQ(preview_shown_pilots().get(), (std::vector<std::string>{"Ann", "Bob"}));
    EXPECT_EQ(display.watched, (std::set<X11Window>{kAnn, kBob}));

    store([](Settings& x) { x.opacity = 50; });
    // Counts windows ever created, so a strip that was destroyed and made again would show up even
    // though the number of open windows stays at one.
    const int created = display.created;
    command(kPreviewsSettingsChanged);
    EXPECT_EQ(display.created, created) << "opacity alone keeps the windows";
    // 50 percent of 255 is 127.5, cut to 127.
    EXPECT_EQ(display.windows.at(*s.strip_window).spec.alpha, 127);
    // Counts handled settings commands; the first tick doesn't add to it.
    EXPECT_EQ(previews_applied_count(), 1u);

    store([](Settings& x) { x.layout = "free"; });
    command(kPreviewsSettingsChanged);
    EXPECT_FALSE(s.strip_window);
    ASSERT_EQ(display.windows.size(), 2u) << "the strip went, two windows came in the same event";
    ASSERT_TRUE(display.titled("Preview: Ann") && display.titled("Preview: Bob"));
    EXPECT_EQ(display.titled("Preview: Ann")->spec.alpha, 127);
    EXPECT_TRUE(display.titled("Preview: Ann")->shown);
    EXPECT_GT(display.titled("Preview: Ann")->shape_rects, 1u) << "rounded";
    EXPECT_EQ(display.thumbnails.size(), 2u) << "the strip's pictures went with it";
    EXPECT_EQ(previews_applied_count(), 2u);

    // Switching off must also clear what was published, or readers of the flags would go on seeing
    // two previews.
    store([](Settings& x) { x.enabled = false; });
    command(kPreviewsSettingsChanged);
    EXPECT_TRUE(display.windows.empty());
    EXPECT_TRUE(display.thumbnails.empty());
    EXPECT_EQ(flag_keys(), std::vector<std::string>{});
}

TEST_F(PreviewsThread, SeparatePreviewsGoToFreeSlotsOrTheirSavedPlaceAndForgetThem) {
    display.screens = {{1, {0, 0, 1920, 1080}, {0, 0, 1920, 1050}, true}, {2, {1920, 0, 3840, 1080}, {1920, 0, 3840, 1080}, false}};
    store([](Settings& x) {
        x.layout = "free";
        x.pos["Bob"] = {2500, 400};
        // Zed has no client and the point lies on neither screen, so this entry can only disappear
        // by being forgotten, not by a preview being moved.
        x.pos["Zed"] = {9000, 9000};
        x.strip_pos = domain::previews::ScreenPoint{5, 5};
        x.order = {"Keep"};
    });
    start();
    const auto* ann = display.titled("Preview: Ann");
    const auto* bob = display.titled("Preview: Bob");
    ASSERT_TRUE(ann && bob);
    // Ann has no saved place and gets the first slot of the second screen, at its top right: 3840
    // - 300 - 8 = 3532.
    EXPECT_EQ((std::pair{ann->spec.x, ann->spec.y}), (std::pair{3840 - 300 - 8, 8})) << "away from the game's monitor";
    EXPECT_EQ((std::pair{bob->spec.x, bob->spec.y}), (std::pair{2500, 400})) << "its saved place";

    command(kPreviewsForgetPositions);
    const Settings stored = load_preview_settings();
    EXPECT_TRUE(stored.pos.empty());
    EXPECT_EQ(stored.strip_pos, std::nullopt);
    EXPECT_EQ(stored.order, std::vector<std::string>{"Keep"}) << "what the thread doesn't own stays";
    // Windows are looked up again after each command, since a command may have replaced them.
    bob = display.titled("Preview: Bob");
    ASSERT_TRUE(bob);
    // Ann holds the first slot, so Bob goes below it: 8 + 195 + 8 = 211.
    EXPECT_EQ((std::pair{bob->spec.x, bob->spec.y}), (std::pair{3840 - 300 - 8, 8 + 195 + 8})) << "placed afresh";

    command(kPreviewsLineUp, 7);   // no screen 7: the first one
    ann = display.titled("Preview: Ann");
    bob = display.titled("Preview: Bob");
    EXPECT_EQ((std::pair{ann->spec.x, ann->spec.y}), (std::pair{8, 8}));
    // Lining up runs across the screen from the left: Ann at 8, then Bob at 8 + 300 + 8 = 316. The
    // places are stored like ones chosen by hand, as the last check shows.
    EXPECT_EQ((std::pair{bob->spec.x, bob->spec.y}), (std::pair{316, 8}));
    EXPECT_EQ(load_preview_settings().pos, (std::map<std::string, domain::previews::ScreenPoint>{{"Ann", {8, 8}}, {"Bob", {316, 8}}}));
}

TEST_F(PreviewsThread, ClientsComingGoingAndMinimisedKeepTheSetTrue) {
    store([](Settings& x) { x.layout = "free"; });
    PreviewState& s = start();
    // The window stays the same and only the name is gone, so the preview changes its identity:
    // the title becomes "Character select" and the key comes from the client's number 100.
    display.clients = {{"", kAnn, 100, false}, {"Bob", kBob, 101, false}};   // Ann logged out
    // The first tick was at 200 ms; 1600 ms later the client list is due to be read again.
    previews_tick(s, t0 + 1800ms);
    EXPECT_FALSE(display.titled("Preview: Ann"));
    EXPECT_TRUE(display.titled("Preview: Character select"));
    EXPECT_EQ(flag_keys(), (std::vector<std::string>{"Bob", "client 100"}));

    // The client list still says not minimised. Only the window's own state changes, and no tick
    // follows, so the event alone must hide the picture.
    display.minimised_now.insert(kBob);
    const int repaints = display.titled("Preview: Bob")->repaints;
    on_preview_event(s, {PreviewEvent::Kind::ClientState, kBob});
    EXPECT_FALSE(display.picture_of(kBob)->visible) << "at once, not at the next sync";
    EXPECT_GT(display.titled("Preview: Bob")->repaints, repaints);
    display.minimised_now.clear();
    on_preview_event(s, {PreviewEvent::Kind::ClientState, kBob});
    EXPECT_TRUE(display.picture_of(kBob)->visible);

    display.clients.clear();
    previews_tick(s, t0 + 3500ms);
    EXPECT_TRUE(display.windows.empty());
    EXPECT_TRUE(display.thumbnails.empty());
    EXPECT_EQ(preview_shown_pilots().get(), std::vector<std::string>{});
}

// Each step changes who is in front and checks the three things that depend on it: the published
// mark, the order in the strip and whether the strip is shown at all.
TEST_F(PreviewsThread, FrontClientMarksAndTheActiveClientRules) {
    store([](Settings& x) { x.active_client = "last"; });
    PreviewState& s = start();
    display.front = kAnn;
    on_preview_event(s, {PreviewEvent::Kind::Foreground, 0});
    EXPECT_EQ(flag_keys(), (std::vector<std::string>{"Ann*", "Bob"}));
    EXPECT_EQ(s.strip_members, (std::vector<std::string>{"Bob", "Ann"})) << "the client in front moves to the end";
    EXPECT_EQ(display.windows.at(*s.strip_window).raises, 1) << "kept above";

    // Window 999 belongs to neither client, so it can't become the active one, and Ann keeps the
    // star.
    display.front = 999;   // another program
    on_preview_event(s, {PreviewEvent::Kind::Foreground, 0});
    EXPECT_EQ(flag_keys(), (std::vector<std::string>{"Ann*", "Bob"})) << "the last client in front stays active";
    EXPECT_TRUE(display.windows.at(*s.strip_window).shown);

    store([](Settings& x) {
        x.only_with_eve = true;
        x.active_client = "hide";
        x.hidden = {"Bob"};
    });
    command(kPreviewsSettingsChanged);
    EXPECT_FALSE(display.windows.at(*s.strip_window).shown) << "another program in front hides everything";
    // Window 999 now belongs to this very process, which counts as Vantrel in front. The
    // only_with_eve rule no longer hides the strip, so what still hides it is the lack of members.
    display.processes[999] = platform::current_process_id();
    refresh_preview_visibility(s);
    EXPECT_FALSE(display.windows.at(*s.strip_window).shown) << "Ann active and hidden away, Bob hidden: nothing to show";
    // Bob becomes the active client, which brings Ann back; Bob stays out both as active and by
    // the hidden list.
    display.front = kBob;
    refresh_preview_visibility(s);
    EXPECT_EQ(s.strip_members, std::vector<std::string>{"Ann"});
    EXPECT_TRUE(display.windows.at(*s.strip_window).shown);
}

TEST_F(PreviewsThread, StatusesEveryTwoSecondsAndTheAlertBlink) {
    store([](Settings& x) { x.layout = "free"; });
    PreviewState& s = start();
    // Set after the first tick, so the status can only arrive with a later one: not at 1000 ms,
    // but at 2000 ms.
    preview_pilot_status().set({{"Ann", PreviewStatus{0.9, "Jita", "Raven", ""}}});
    previews_tick(s, t0 + 1000ms);
    EXPECT_EQ(s.previews[0].status.system, "") << "not two seconds yet";
    previews_tick(s, t0 + 2000ms);
    EXPECT_EQ(s.previews[0].status.system, "Jita");

    {
        // The block ends the guard's hold on the watch state before the next tick looks for
        // alarms.
        LocalWatchGuard watch;
        LocalAlarm alarm;
        alarm.pilot_name = "Bob";
        alarm.system_name = "Tama";
        alarm.id = 1;
        watch->alarms.push_back(alarm);
    }
    const X11Window bob = *s.previews[1].window;
    auto repaints = [&] { return display.windows.at(bob).repaints; };
    // The alert is taken up only 200 ms after the last status update, so it doesn't wait for the
    // two second cycle.
    previews_tick(s, t0 + 2200ms);
    ASSERT_EQ(s.previews[1].alert, local_alerts_for_previews().front().second);
    const int after_alert = repaints();
    previews_tick(s, t0 + 2300ms);
    EXPECT_EQ(repaints(), after_alert) << "same phase: nothing to paint";
    // Counted from t0 in steps of 400 ms, 2200 and 2300 are both in step 5 and 2400 starts step 6.
    previews_tick(s, t0 + 2400ms);
    EXPECT_EQ(repaints(), after_alert + 1) << "the blink turns every 400 ms";
    reset_local_watch_for_tests();
    // 2600 is still in step 6, so this repaint comes from the alert going away and not from the
    // blink.
    previews_tick(s, t0 + 2600ms);
    EXPECT_EQ(s.previews[1].alert, std::nullopt);
    EXPECT_EQ(repaints(), after_alert + 2);
}

TEST_F(PreviewsThread, LookoutsGetTheSmallerRowAndAFailedPictureIsLoggedOnce) {
    display.failing_pictures = {kBob};
    // Must exist before start(), because the failing picture is logged during the first tick.
    test::LogCapture logs;
    PreviewState& s = start();
    EXPECT_EQ(logs.lines(), (std::vector<std::string>{
                                "WARN vantrel::previews: previews: DWM thumbnail for Bob failed (the window can't be composed)"}));
    EXPECT_EQ(s.previews.size(), 2u) << "the preview stays without a picture";

    preview_lookouts().set({"Bob"});
    previews_tick(s, t0 + 1800ms);
    EXPECT_TRUE(s.previews[1].lookout);
    // The size is the telling check: a full-size second cell would start at the same point, 201
    // down.
    EXPECT_EQ(s.previews[1].size, (domain::previews::Size{120, 89}));
    EXPECT_EQ(s.previews[1].cell, (domain::previews::Point{0, 195 + 6})) << "under the main line";
    // Another sync with the picture still set to fail; a new attempt would add a second log line.
    previews_tick(s, t0 + 3600ms);
    EXPECT_EQ(logs.lines().size(), 1u) << "no retry while the preview exists";

    on_preview_event(s, {PreviewEvent::Kind::Paint, *s.strip_window});
    ASSERT_EQ(display.paints.size(), 1u);
    // One paint of the strip window draws all its cells, so Bob's must be there too, although it
    // is a lookout and has no picture.
    EXPECT_EQ(std::ranges::count(display.paints[0].second, platform::PaintOp::Kind::RoundFill, &platform::PaintOp::kind), 2)
        << "both cells";
}

TEST_F(PreviewsThread, WithoutADisplayThePreviewsDontRun) {
    test::LogCapture logs;
    // Runs on the test's own thread, so the call has to return by itself when the factory gives no
    // display; the id of 0 then says that no previews thread is running.
    previews_thread([] { return std::unique_ptr<platform::PreviewDisplay>(); });
    EXPECT_EQ(logs.lines(), std::vector<std::string>{"WARN vantrel::previews: previews: no X display"});
    EXPECT_EQ(previews_thread_id(), 0u);
}

}  // namespace
}  // namespace vantrel::app
