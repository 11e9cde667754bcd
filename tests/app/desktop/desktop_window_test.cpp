// Where the window opens and how its event handler records, saves and shows.
#include "app/desktop/desktop_window.hpp"

#include "tests/app/desktop/fake_shell_window.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;
using platform::LoopControl;
using platform::WindowEvent;
using Kind = WindowEvent::Kind;
using Clock = std::chrono::steady_clock;

// The second rectangle ends 40 pixels above the first, as if a task bar took the bottom edge:
// monitor(0, 0, 1920, 1080) gives a full height of 1080 and a usable one of 1040.
platform::Monitor monitor(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    return {1, {left, top, right, bottom}, {left, top, right, bottom - 40}, true};
}

TEST(WindowOpening, TheSavedPlaceOnlyWhileItsTitleBarIsOnAMonitor) {
    const std::vector<platform::Monitor> monitors{monitor(0, 0, 1920, 1080)};
    struct Case {
        std::optional<WindowPlace> saved;
        std::vector<platform::Monitor> monitors;
        bool used;
    };
    // With a monitor from 0 to 1920, x = -1500 and a width of 1200 put the window between -1500
    // and -300, wholly off to the left, so the place is refused. A width of 399 is refused
    // although its position is on the monitor, and an empty monitor list refuses a place that
    // would otherwise do.
    const Case cases[] = {
        {WindowPlace{10, 10, 1200, 800, false}, monitors, true},
        {WindowPlace{10, 10, 1200, 800, true}, monitors, true},
        {WindowPlace{-1500, 10, 1200, 800, false}, monitors, false},   // its monitor is gone
        {WindowPlace{10, 10, 399, 800, false}, monitors, false},
        {WindowPlace{10, 10, 1200, 800, false}, {}, false},              // no monitor could be read
        {std::nullopt, monitors, false},
    };
    for (const auto& c : cases) {
        const WindowOpening o = window_opening(c.saved, c.monitors);
        EXPECT_EQ(o.spec.title, "Vantrel");
        EXPECT_EQ(o.spec.default_w, 1440);
        EXPECT_EQ(o.spec.default_h, 900);
        // An assertion rather than an expectation, because the branch below dereferences the
        // place.
        ASSERT_EQ(o.spec.place.has_value(), c.used);
        if (c.used) {
            EXPECT_EQ((std::array{o.spec.place->x, o.spec.place->y, o.spec.place->w, o.spec.place->h}),
                      (std::array{c.saved->x, c.saved->y, c.saved->w, c.saved->h}));
            EXPECT_EQ(o.spec.maximized, c.saved->maximized);
            // The maximised flag travels with the place, so the second case must come back whole;
            // a refused place is dropped from both the spec and the opening.
            EXPECT_EQ(o.place, c.saved);
        } else {
            EXPECT_FALSE(o.spec.maximized);
            EXPECT_EQ(o.place, std::nullopt);
        }
    }
}

struct HandlerRig {
    test::TempHome home;
    test::FakeShellWindow window;
    // The handler reads this through its clock callback, so a test moves time by changing it and
    // no test sleeps. The callback holds the rig's address, so a rig has to stay where it was
    // built.
    Clock::time_point now = Clock::time_point{} + 1h;
    WindowHandler handler{window, home.data() / "vantrel.db", 8770, std::nullopt, [this] { return now; }};

    LoopControl moved(std::int32_t x, std::int32_t y) {
        // Assigning the whole state puts the flags not named here back to their defaults, so a
        // move after a maximised state reads as normal again. The event carries no position: the
        // handler has to ask the window for it.
        window.window = {.visible = true, .active = true, .x = x, .y = y, .w = 1440, .h = 900};
        return handler.handle({Kind::MovedOrResized, {}});
    }
    // Reads the database file afresh, so nullopt means that nothing has been written yet, whatever
    // the handler remembers.
    std::optional<WindowPlace> saved() { return load_window_place(home.data() / "vantrel.db"); }
};

TEST(WindowHandler, ABurstOfMovesIsSavedOnceHalfASecondAfterTheLast) {
    HandlerRig rig;
    LoopControl c = rig.moved(100, 100);
    EXPECT_EQ(c.kind, LoopControl::Kind::WaitUntil);
    EXPECT_EQ(c.until, rig.now + 500ms);
    rig.now += 300ms;
    c = rig.moved(200, 150);
    EXPECT_EQ(c.until, rig.now + 500ms);   // the delay starts again
    // Counting from the first move, the second came at 300 ms and its deadline is 800 ms. The
    // timer at 799 ms must write nothing and keep waiting; the one at 800 ms writes the second
    // position.
    rig.now += 499ms;
    EXPECT_EQ(rig.handler.handle({Kind::Timer, {}}).kind, LoopControl::Kind::WaitUntil);
    EXPECT_EQ(rig.saved(), std::nullopt);
    rig.now += 1ms;
    EXPECT_EQ(rig.handler.handle({Kind::Timer, {}}).kind, LoopControl::Kind::Wait);
    EXPECT_EQ(rig.saved(), (WindowPlace{200, 150, 1440, 900, false}));
}

TEST(WindowHandler, MaximisingKeepsTheNormalPlaceEvenWhenTheMoveIsReportedFirst) {
    HandlerRig rig;
    // This place is saved before the maximising starts, so it is the normal place the handler has
    // to hold on to.
    rig.moved(123, 77);
    rig.now += 600ms;
    rig.handler.handle({Kind::Timer, {}});
    // X11 order: the frame goes to the corner while the state still reads normal...
    rig.moved(0, 0);
    // ...and only then the state says maximised.
    rig.window.window = {.maximized = true, .visible = true, .active = true, .x = 0, .y = 0, .w = 1920, .h = 1170};
    // No time passes between the corner move and this event. The 0,0 reading is therefore still
    // pending when the maximised state arrives, and must be discarded instead of becoming the
    // place to return to.
    rig.handler.handle({Kind::MovedOrResized, {}});
    rig.now += 600ms;
    rig.handler.handle({Kind::Timer, {}});
    EXPECT_EQ(rig.saved(), (WindowPlace{123, 77, 1440, 900, true}));

    // Un-maximised again: the place it returns to, no longer maximised.
    rig.moved(123, 77);
    // The clock hasn't moved since the last event, so the close itself has to write the pending
    // place.
    EXPECT_EQ(rig.handler.handle({Kind::CloseRequested, {}}).kind, LoopControl::Kind::Exit);
    EXPECT_EQ(rig.saved(), (WindowPlace{123, 77, 1440, 900, false}));
}

TEST(WindowHandler, CloseSavesAtOnceAndEndsWithStatusZero) {
    HandlerRig rig;
    rig.moved(40, 50);
    rig.window.window.minimized = true;   // closed from the task bar while minimised
    // A minimised window can report a position far off every monitor. The save 600 ms later and
    // the one at the close must both keep 40,50 from before.
    rig.window.window.x = -32000;
    rig.handler.handle({Kind::MovedOrResized, {}});
    rig.now += 600ms;
    rig.handler.handle({Kind::Timer, {}});
    const LoopControl c = rig.handler.handle({Kind::CloseRequested, {}});
    EXPECT_EQ(c.kind, LoopControl::Kind::Exit);
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(rig.saved(), (WindowPlace{40, 50, 1440, 900, false}));
}

TEST(WindowHandler, UserEventsLoadTheDashboardPathAndBringTheWindowForward) {
    HandlerRig rig;
    // The path is appended to the dashboard's own address as it stands, so %20 stays encoded. With
    // no move pending there is no deadline, hence a plain Wait.
    EXPECT_EQ(rig.handler.handle({Kind::User, "/previews/open?name=A%20B"}).kind, LoopControl::Kind::Wait);
    rig.handler.handle({Kind::User, "/"});
    EXPECT_EQ(rig.window.calls, (std::vector<std::string>{"load http://127.0.0.1:8770/previews/open?name=A%20B",
                                                          "present", "load http://127.0.0.1:8770/", "present"}));
}

}  // namespace
}  // namespace vantrel::app
