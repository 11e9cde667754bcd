// The window system under GTK on X11, on a display of the test's own: the monitor
// list from GDK, and raising another program's window by its exact title.
#include "platform/desktop/gtk_window_system.hpp"

#include "tests/support/display/x11_probe.hpp"
#include "tests/support/display/xvfb_session.hpp"

#include <gtest/gtest.h>
// After gtest: Xlib's macros would stand in for names of its own.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vantrel::platform {
namespace {

using namespace std::chrono_literals;

// A plain X client's top-level window, standing in for another copy's.
class OtherProgramWindow {
public:
    OtherProgramWindow(const std::string& display, const std::string& title) : d_(XOpenDisplay(display.c_str())) {
        w_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 10, 10, 640, 480, 0, 0, 0);
        XStoreName(d_, w_, title.c_str());
        XChangeProperty(d_, w_, XInternAtom(d_, "_NET_WM_NAME", False), XInternAtom(d_, "UTF8_STRING", False), 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                        static_cast<int>(title.size()));
        XMapWindow(d_, w_);
        XSync(d_, False);
    }
    ~OtherProgramWindow() { XCloseDisplay(d_); }
    X11Window id() const { return w_; }

private:
    Display* d_;
    X11Window w_;
};

TEST(GtkWindowSystem, ListsTheDisplaysMonitorInPhysicalPixels) {
    auto& display = test::gtk_test_display();
    REQUIRE_DISPLAY(display);
    GtkWindowSystem windows;
    const auto monitors = windows.monitors();
    ASSERT_EQ(monitors.size(), 1u);
    EXPECT_EQ(monitors[0].number, 1);
    EXPECT_EQ(monitors[0].area, (ScreenRect{0, 0, test::XvfbSession::kWidth, test::XvfbSession::kHeight}));
    // openbox keeps no panel, so the work area is the whole screen.
    EXPECT_EQ(monitors[0].work, monitors[0].area);
}

TEST(GtkWindowSystem, RaisesAMinimisedWindowByItsExactTitle) {
    test::XvfbSession display;
    REQUIRE_DISPLAY(display);
    test::X11Probe probe(display.display());
    OtherProgramWindow other(display.display(), "Vantrel");
    OtherProgramWindow near_miss(display.display(), "Vantrel ");
    ASSERT_TRUE(probe.wait_until([&] { return probe.viewable(other.id()) && probe.viewable(near_miss.id()); }, 5s));
    probe.minimize(other.id());
    ASSERT_TRUE(probe.wait_until([&] { return probe.has_state(other.id(), "_NET_WM_STATE_HIDDEN"); }, 5s));

    GtkWindowSystem windows;
    EXPECT_FALSE(windows.raise_window_titled("vantrel"));
    EXPECT_TRUE(windows.raise_window_titled("Vantrel"));
    EXPECT_TRUE(probe.wait_until(
        [&] { return probe.viewable(other.id()) && probe.active_window() == other.id(); }, 5s));
}

}  // namespace
}  // namespace vantrel::platform
