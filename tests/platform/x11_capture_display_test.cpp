// Window pictures on a display of the test's own: windows the test makes and
// paints itself with XPutImage, again on every Expose as the game does, and
// other windows laid over them.
#include "platform/x11_capture.hpp"

#include "domain/localwatch/pictures.hpp"
#include "synth/local_window.hpp"
#include "tests/support/display/xvfb_session.hpp"

#include <gtest/gtest.h>
// After gtest: Xlib's macros would stand in for names of its own.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <chrono>
#include <cstring>
#include <thread>

namespace vantrel::platform {
namespace {

using namespace std::chrono_literals;

// A client's window that shows `picture` and paints it again whenever the
// server says part of it was lost.
class PaintedWindow {
public:
    PaintedWindow(const std::string& display, Picture picture, bool override_redirect = false, int x = 40, int y = 60)
        : d_(XOpenDisplay(display.c_str())), picture_(std::move(picture)) {
        XSetWindowAttributes attrs{};
        attrs.override_redirect = override_redirect;
        attrs.background_pixel = 0;
        attrs.event_mask = ExposureMask | StructureNotifyMask;
        const int screen = DefaultScreen(d_);
        w_ = XCreateWindow(d_, RootWindow(d_, screen), x, y, picture_.width, picture_.height, 0,
                           DefaultDepth(d_, screen), InputOutput, DefaultVisual(d_, screen),
                           CWOverrideRedirect | CWBackPixel | CWEventMask, &attrs);
        XMapRaised(d_, w_);
        XSync(d_, False);
        Visual* v = DefaultVisual(d_, screen);
        data_.resize(static_cast<size_t>(picture_.width) * picture_.height);
        for (size_t i = 0; i < data_.size(); ++i) {
            const uint8_t* p = picture_.pixels.data() + i * 3;
            data_[i] = place(p[0], v->red_mask) | place(p[1], v->green_mask) | place(p[2], v->blue_mask);
        }
        image_ = XCreateImage(d_, v, static_cast<unsigned>(DefaultDepth(d_, screen)), ZPixmap, 0,
                              reinterpret_cast<char*>(data_.data()), picture_.width, picture_.height, 32, 0);
        gc_ = XCreateGC(d_, w_, 0, nullptr);
    }
    ~PaintedWindow() {
        image_->data = nullptr;   // ours, not Xlib's to free
        XDestroyImage(image_);
        XFreeGC(d_, gc_);
        XCloseDisplay(d_);
    }

    X11Window id() const { return w_; }
    const Picture& picture() const { return picture_; }

    // Handles what the server sent: a repaint for every Expose.
    void pump() {
        XSync(d_, False);
        while (XPending(d_)) {
            XEvent e;
            XNextEvent(d_, &e);
            if (e.type == Expose) paint();
        }
    }
    void paint() {
        XPutImage(d_, w_, gc_, image_, 0, 0, 0, 0, picture_.width, picture_.height);
        XSync(d_, False);
    }
    // Where the client area's top-left pixel is on the screen.
    std::pair<int, int> on_screen() {
        int x = 0, y = 0;
        X11Window child = 0;
        XTranslateCoordinates(d_, w_, DefaultRootWindow(d_), 0, 0, &x, &y, &child);
        return {x, y};
    }
    bool viewable() {
        XWindowAttributes a{};
        return XGetWindowAttributes(d_, w_, &a) && a.map_state == IsViewable;
    }

private:
    static uint32_t place(uint8_t v, unsigned long mask) {
        return static_cast<uint32_t>((static_cast<unsigned long>(v) << std::countr_zero(mask)) & mask);
    }

    Display* d_;
    Picture picture_;
    X11Window w_ = 0;
    std::vector<uint32_t> data_;
    XImage* image_ = nullptr;
    GC gc_ = nullptr;
};

Picture test_colour(uint32_t w, uint32_t h) {
    Picture p{std::vector<uint8_t>(static_cast<size_t>(w) * h * 3), w, h};
    for (size_t i = 0; i < p.pixels.size(); i += 3) p.pixels[i + 1] = 200, p.pixels[i + 2] = 80;
    return p;
}

class X11Capture : public ::testing::Test {
protected:
    void TearDown() override { reset_x11_capture_for_tests(); }

    // Pumps the painters until `done` holds; bounded.
    template <class F>
    bool settle(std::initializer_list<PaintedWindow*> windows, F done) {
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        while (std::chrono::steady_clock::now() < deadline) {
            for (auto* w : windows) w->pump();
            if (done()) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    static Picture local_window(uint32_t width, uint32_t height) {
        synth::LocalWindowSpec spec;
        spec.scale = 1.0;
        for (const auto& name : synth::pilot_names(12, 3)) spec.members.push_back({name, synth::MarkKind::red});
        spec.height = height;
        spec.chat_width = width / 3;
        spec.list_width = width - width / 3;
        return synth::draw_local_window(spec).picture;
    }

    test::XvfbSession display;
};

TEST_F(X11Capture, ClientCopyIsThePaintedPictureAlsoWhileCovered) {
    REQUIRE_DISPLAY(display);
    PaintedWindow game(display.display(), local_window(320, 240));
    ASSERT_TRUE(settle({&game}, [&] { return game.viewable(); }));
    game.paint();
    // The first capture redirects the window, which then paints itself again.
    ASSERT_TRUE(settle({&game}, [&] { return capture_window_bitmap(game.id()) == game.picture(); }));

    // A window of another program over the whole game window.
    const auto [x, y] = game.on_screen();
    PaintedWindow cover(display.display(), test_colour(400, 300), true, x - 20, y - 20);
    ASSERT_TRUE(settle({&game, &cover}, [&] { return cover.viewable(); }));
    cover.paint();
    for (int i = 0; i < 3; ++i) {
        game.pump();
        EXPECT_EQ(capture_window_bitmap(game.id()), game.picture()) << "capture " << i << " while covered";
    }
    set_x11_capture_shm_for_tests(false);
    EXPECT_EQ(capture_window_bitmap(game.id()), game.picture()) << "read with XGetImage";
    set_x11_capture_shm_for_tests(true);
}

TEST_F(X11Capture, ClientCopyNeedsTwoHundredPixelsEachWay) {
    REQUIRE_DISPLAY(display);
    PaintedWindow square(display.display(), local_window(200, 200));
    PaintedWindow narrow(display.display(), local_window(199, 800), false, 400, 60);
    ASSERT_TRUE(settle({&square, &narrow}, [&] { return square.viewable() && narrow.viewable(); }));
    // While the window manager still frames a new window, a capture may find it unmapped.
    std::optional<Picture> picture;
    ASSERT_TRUE(settle({&square}, [&] { return (picture = capture_window_bitmap(square.id())).has_value(); }));
    EXPECT_EQ(picture->pixels.size(), 120'000u);
    EXPECT_EQ(capture_window_bitmap(narrow.id()), std::nullopt);
    EXPECT_EQ(capture_window_bitmap(0x7fffff), std::nullopt) << "no such window";
}

TEST_F(X11Capture, RegionCopyIsTakenOnlyWhereTheWindowIsInFront) {
    REQUIRE_DISPLAY(display);
    PaintedWindow game(display.display(), local_window(320, 240));
    ASSERT_TRUE(settle({&game}, [&] { return game.viewable(); }));
    game.paint();
    const Picture want = domain::localwatch::capture_crop(game.picture(), 10, 20, 100, 80);
    ASSERT_TRUE(settle({&game}, [&] { return capture_window_region(game.id(), 10, 20, 100, 80) == want; }));
    EXPECT_EQ(capture_window_region(game.id(), 10, 20, 7, 80), std::nullopt) << "7 wide";
    EXPECT_TRUE(capture_window_region(game.id(), 10, 20, 8, 8)) << "8 x 8";

    // A small window over the middle probe point alone (50, 40 into the region).
    const auto [x, y] = game.on_screen();
    PaintedWindow over(display.display(), test_colour(4, 4), true, x + 10 + 48, y + 20 + 38);
    ASSERT_TRUE(settle({&game, &over}, [&] { return over.viewable(); }));
    EXPECT_EQ(capture_window_region(game.id(), 10, 20, 100, 80), std::nullopt);
    // Redirected for the first time while covered, the window has to paint
    // itself again before its own copy is whole.
    EXPECT_TRUE(settle({&game, &over}, [&] { return capture_window_bitmap(game.id()) == game.picture(); }));
    // A region above the small window: none of its probe points is covered.
    EXPECT_TRUE(capture_window_region(game.id(), 10, 20, 100, 30)) << "probe rows 22, 35 and 47";
}

}  // namespace
}  // namespace vantrel::platform
