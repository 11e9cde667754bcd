// The Local watch on a display of the test's own (Xvfb with openbox): game
// clients started as Wine starts the game, whose windows show a synthetic Local
// at the place their settings files save, read by the watch's passes with the
// real client list, window in front and captures; the alarm, its sealed
// picture and its notice; and the Local check over the real route.
#include "app/localwatch/kept_pictures.hpp"
#include "app/localwatch/local_watch_routes.hpp"
#include "app/localwatch/pilot_read.hpp"
#include "app/localwatch/picture_files.hpp"
#include "core/storage/seal.hpp"
#include "tests/app/localwatch/pilot_read_fixture.hpp"
#include "tests/support/display/game_window.hpp"
#include "tests/support/display/x11_probe.hpp"
#include "tests/support/display/xvfb_session.hpp"
#include "tests/support/named_process.hpp"
#include "tests/support/served_router.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;
using test::GameWindow;
using test::PilotReadWorld;

constexpr uint32_t kClientW = 700, kClientH = 600;
// The same height, 40 + 264 + 60 = 364, is used for eleven and for twelve members. The newcomer
// then changes the rows but not the window, so the place saved at the start stays right.
constexpr uint32_t kLocalHeight = 40 + 12 * 22 + 60;   // twelve members and room below

class LocalWatchDisplay : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so the capture state is reset while the
    // display still exists.
    void TearDown() override { platform::reset_x11_capture_for_tests(); }

    test::XvfbSession display;
};

// Ann's client is in front with eleven blue members, and Bea's shows a list too long for its
// window. Once the watcher has a steady count for Ann, a red twelfth member is drawn and has to
// lead to an alarm, an event, a notice and a sealed picture. The check route must then read both
// clients, including the one that isn't in front.
TEST_F(LocalWatchDisplay, ARedNewcomerRingsAndTheCheckReadsEveryClient) {
    REQUIRE_DISPLAY(display);
    PilotReadWorld w(kClientW, kClientH);
    // The notice can come from a worker thread while the test's own thread reads the list, so both
    // take this lock.
    std::mutex toasts_mutex;
    std::vector<std::string> toasts;
    // The real clients, window in front, captures and clocks; notices recorded.
    const WatchDesk scripted = set_watch_desk(WatchDesk{
        .toast =
            [&](std::string_view title, std::string_view body) {
                std::lock_guard lock(toasts_mutex);
                toasts.push_back(std::string(title) + " | " + std::string(body));
            },
    });

    const auto eleven = PilotReadWorld::local_window(PilotReadWorld::members(11), kLocalHeight);
    const auto twelve = PilotReadWorld::local_window(PilotReadWorld::members(11, 1), kLocalHeight);
    const auto scrolled = PilotReadWorld::local_window(PilotReadWorld::members(20, 0, 0, 9), 40 + 14 * 22);
    ASSERT_TRUE(scrolled.scrollbar);
    w.save_local(eleven, false, test::kAnn);
    w.save_local(scrolled, false, test::kBea);

    test::NamedProcess client("C:\\EVE\\bin\\exefile.exe");
    ASSERT_GT(client.pid(), 0u);
    GameWindow bea(display.display(), "EVE - Bea Pilot", client.pid(), 760, w.client_picture(scrolled));
    GameWindow ann(display.display(), "EVE - Ann Pilot", client.pid(), 0, w.client_picture(eleven));
    test::X11Probe probe(display.display());
    // The window manager maps and activates windows in its own time, so this waits up to 3 s
    // before any pass relies on Ann being in front.
    ASSERT_TRUE(probe.wait_until([&] { return probe.active_window() == ann.id() && probe.viewable(bea.id()); }, 3s))
        << "Ann's client in front";

    LocalWatcher watcher(local_pilot_reader());
    // Runs up to 40 passes with 50 ms between them, about 2 s of waiting plus the passes
    // themselves. The condition is tested after each pass, so at least one is made.
    const auto pass_until = [&](auto done) {
        for (int i = 0; i < 40; ++i) {
            watcher.pass();
            if (done()) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    };
    // The newcomer may be drawn only after a steady count of the eleven exists; without it there
    // would be nothing to measure the change against.
    ASSERT_TRUE(pass_until([&] { return watcher.read_state.stable_tallies.contains({test::kAnn, test::kNull}); }))
        << (in_front_status() ? in_front_status()->reason : "no status");
    EXPECT_EQ(in_front_status()->tally.total, 11u);

    ann.show(w.client_picture(twelve));
    ASSERT_TRUE(pass_until([&] { return !LocalWatchGuard()->alarms.empty(); }));
    // The alarm is listed before its worker has finished, and the notice checked below comes from
    // that worker.
    w.world.join_workers();

    Router router;
    ScreenTable screens;
    add_local_watch_routes(router, screens);
    test::ServedRouter server(std::move(router));
    ASSERT_TRUE(server.listening());
    const auto state = server.get("/localwatch/state");
    ASSERT_TRUE(state);
    EXPECT_NE(state->body.find(R"("title":"Red in X-7OMU")"), std::string::npos) << state->body;

    {
        LocalWatchGuard s;
        ASSERT_FALSE(s->events.empty());
        EXPECT_EQ(s->events.front().change, "+1 red");
        EXPECT_EQ(s->events.front().members_before, 11u);
        EXPECT_EQ(s->events.front().members, 12u);
    }
    {
        std::lock_guard lock(toasts_mutex);
        ASSERT_EQ(toasts.size(), 1u);
        // Only the start is compared, since the rest of the text depends on what was read as the
        // newcomer's name.
        EXPECT_TRUE(toasts[0].starts_with("Vantrel · Red in X-7OMU | Local 11 → 12: 1 red (Ann Pilot).")) << toasts[0];
    }
    const auto pictures = list_picture_files(local_watch_dir(), "pic");
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_TRUE(pictures[0].filename().string().starts_with("alarm-")) << pictures[0];
    // The file on disk is sealed. Only the opened content is a plain bitmap, which begins with the
    // letters BM.
    const auto bmp = core::read_sealed_file_strict(pictures[0]);
    ASSERT_TRUE(bmp) << "sealed";
    EXPECT_TRUE(bmp->starts_with("BM"));

    const auto check = server.post("/localwatch/check", "application/x-www-form-urlencoded", "");
    ASSERT_TRUE(check);
    EXPECT_EQ(check->body,
              R"({"rows":[["Bea Pilot","Only 14 names in Local fit its window, so anyone out of view is missed. )"
              R"(Make the Local window taller.",false],["Ann Pilot","Local reads fine: 12 in it, 1 red.",true]]})");
    // The desk in use refers to this test's toasts and mutex, so the earlier one goes back before
    // those end.
    set_watch_desk(scripted);
}

}  // namespace
}  // namespace vantrel::app
