// The live previews on a display of the test's own (Xvfb with openbox), with
// client windows the test makes, owned by processes named as Wine names the
// game: the X11 layer (events, pictures, opacity, fonts) and the previews
// thread end to end (previews appear, follow settings and commands, and
// clients come forward).
#include "app/previews/preview_queue.hpp"
#include "app/previews/preview_settings_store.hpp"
#include "app/previews/preview_shared.hpp"
#include "app/previews/previews_thread.hpp"
#include "app/previews/window_focus.hpp"
#include "platform/desktop/x11_preview_display.hpp"
#include "platform/desktop/preview_fonts.hpp"
#include "platform/window_raise.hpp"
#include "tests/support/display/x11_probe.hpp"
#include "tests/support/display/xvfb_session.hpp"
#include "tests/support/named_process.hpp"
#include "tests/support/owned_threads.hpp"
#include "tests/support/temp_home.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
// After gtest: Xlib's macros would stand in for names of its own.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/support/display/client_window.hpp"

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;
using platform::X11Window;
using test::ClientWindow;

constexpr const char* kWinePath = "C:\\EVE\\bin\\exefile.exe";
constexpr unsigned long kAnnColour = 0x3070d0, kBobColour = 0xd07030;

// Our own connection for reading what the previews made.
class Screen {
public:
    explicit Screen(const std::string& display) : d_(XOpenDisplay(display.c_str())) {}
    ~Screen() {
        if (d_) XCloseDisplay(d_);
    }
    Display* get() const { return d_; }

    // Mapped children of the root (our previews are override-redirect, in no client list).
    std::vector<X11Window> shown_titled(std::string_view title) {
        XSync(d_, False);
        std::vector<X11Window> out;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d_, DefaultRootWindow(d_), &root, &parent, &children, &n)) return out;
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(d_, children[i], &a) && a.map_state == IsViewable &&
                platform::window_title(d_, children[i]) == title)
                out.push_back(children[i]);
        }
        if (children) XFree(children);
        return out;
    }
    std::optional<unsigned long> opacity(X11Window w) {
        int format = 0;
        auto bytes = platform::window_property(d_, w, XInternAtom(d_, "_NET_WM_WINDOW_OPACITY", False), XA_CARDINAL, format);
        if (!bytes || bytes->size() < sizeof(unsigned long)) return std::nullopt;
        return *reinterpret_cast<const unsigned long*>(bytes->data());
    }
    // The colour of one pixel of a window, read back from the server.
    unsigned long pixel(X11Window w, int x, int y) {
        XImage* image = XGetImage(d_, w, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return 0xdeadbeef;
        const unsigned long p = XGetPixel(image, 0, 0) & 0xffffff;
        XDestroyImage(image);
        return p;
    }

private:
    Display* d_;
};

class PreviewsDisplay : public ::testing::Test {
protected:
    PreviewsDisplay() {
        reset_preview_queue_for_tests();
        reset_preview_shared_for_tests();
    }
    ~PreviewsDisplay() override {
        test::join_owned_threads_now();
        reset_preview_queue_for_tests();
        reset_preview_shared_for_tests();
    }
    bool wait(const std::function<bool()>& predicate, std::chrono::milliseconds limit = 3s) {
        return probe().wait_until(predicate, limit);
    }
    test::X11Probe& probe() {
        if (!probe_) probe_ = std::make_unique<test::X11Probe>(display.display());
        return *probe_;
    }

    test::XvfbSession display;
    std::unique_ptr<test::X11Probe> probe_;
};

TEST_F(PreviewsDisplay, TheServerOffersWhatLivePicturesNeed) {
    REQUIRE_DISPLAY(display);
    Screen screen(display.display());
    const auto missing = platform::missing_preview_extensions(screen.get());
    EXPECT_TRUE(missing.empty()) << "the X server lacks " << fmt::format("{}", fmt::join(missing, ", "));
}

TEST_F(PreviewsDisplay, TheLayerComposesPicturesAndReportsFrontAndMinimise) {
    REQUIRE_DISPLAY(display);
    test::NamedProcess owner(kWinePath);
    ClientWindow ann(display.display(), "EVE - Ann", owner.pid(), true, 50, kAnnColour);
    ClientWindow bob(display.display(), "EVE - Bob", owner.pid(), true, 600, kBobColour);
    auto layer = platform::open_x11_preview_display();
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->fonts_missing(), 0);
    {
        platform::PreviewFonts fonts;
        EXPECT_TRUE(fonts.file_for(fonts.name(false)).starts_with("/proc/self/fd/")) << "the compiled-in Inter: " << fonts.file_for(fonts.name(false)) << " missing " << fonts.missing();
    }
    ASSERT_TRUE(wait([&] { return layer->game_clients().size() == 2; }));

    auto window = layer->create_window({.x = 1500, .y = 900, .w = 300, .h = 195, .title = "Preview: Ann", .alpha = 127});
    ASSERT_TRUE(window);
    auto picture = layer->add_thumbnail(*window, ann.id());
    ASSERT_TRUE(picture) << picture.error().text;
    layer->place_thumbnail(*picture, {2, 26, 298, 193}, true);
    layer->show_window(*window, true);
    Screen screen(display.display());
    ASSERT_TRUE(wait([&] {
        for (const auto& e : layer->take_events())
            if (e.kind == platform::PreviewEvent::Kind::Paint) {
                const platform::PaintCell cell{.cell = {0, 0, 300, 195}, .picture = {2, 26, 298, 193}, .label = "Ann"};
                layer->paint(*window, std::span(&cell, 1));
            }
        layer->flush();
        return screen.pixel(*window, 0, 100) == 0x2a3038 && screen.pixel(*window, 150, 110) == kAnnColour;
    })) << "the frame painted and the client's colour in the picture area, got " << std::hex
        << screen.pixel(*window, 0, 100) << " and " << screen.pixel(*window, 150, 110);
    EXPECT_EQ(screen.pixel(*window, 1, 100), 0x161a1fu) << "the panel just inside the frame";
    EXPECT_EQ(screen.opacity(*window), 127ul * 0x01010101ul);

    layer->watch_client(bob.id());
    probe().minimize(bob.id());
    std::vector<platform::PreviewEvent> events;
    const auto seen = [&](platform::PreviewEvent wanted) {
        return wait([&] {
            for (const auto& e : layer->take_events()) events.push_back(e);
            return std::ranges::count(events, wanted) > 0;
        });
    };
    EXPECT_TRUE(seen({platform::PreviewEvent::Kind::ClientState, bob.id()})) << "minimising is a property change";
    EXPECT_TRUE(layer->minimised(bob.id()));
    events.clear();
    EXPECT_TRUE(focus_window(bob.id()));
    EXPECT_TRUE(seen({platform::PreviewEvent::Kind::Foreground, 0})) << "the front window changed";
    EXPECT_EQ(layer->foreground(), bob.id());
    EXPECT_FALSE(layer->minimised(bob.id()));
    layer->remove_thumbnail(*picture);
    layer->destroy_window(*window);
}

TEST_F(PreviewsDisplay, TheThreadShowsClientsAndFollowsSettingsAndCommands) {
    REQUIRE_DISPLAY(display);
    test::TempHome home;
    test::NamedProcess owner(kWinePath);
    ClientWindow ann(display.display(), "EVE - Ann", owner.pid(), true, 50, kAnnColour);
    ClientWindow bob(display.display(), "EVE - Bob", owner.pid(), true, 600, kBobColour);
    Screen screen(display.display());
    ASSERT_TRUE(wait([&] { return platform::game_clients::list_top_level_windows().size() == 2; }));
    Settings settings;
    settings.pos["Ann"] = {40, 700};
    ASSERT_TRUE(store_preview_settings(settings));

    install_game_window_raiser();
    ASSERT_TRUE(start_previews(platform::open_x11_preview_display));
    std::vector<X11Window> strip;
    ASSERT_TRUE(wait([&] { return (strip = screen.shown_titled("EVE client previews")).size() == 1; }, 2s))
        << "previews within 2 seconds of the start";
    ASSERT_TRUE(wait([&] { return previews_thread_id() != 0; }));
    // Ann's cell comes first in the strip, its picture below the 26-pixel bar.
    EXPECT_TRUE(wait([&] { return screen.pixel(strip[0], 150, 110) == kAnnColour; }))
        << std::hex << screen.pixel(strip[0], 150, 110);
    EXPECT_TRUE(wait([&] { return screen.pixel(strip[0], 150, 195 + 6 + 110) == kBobColour; }));

    settings = load_preview_settings();
    settings.opacity = 50;
    ASSERT_TRUE(store_preview_settings(settings));
    wait_for_previews();
    EXPECT_EQ(previews_applied_count(), 1u);
    EXPECT_EQ(screen.shown_titled("EVE client previews"), strip) << "the same window";
    EXPECT_EQ(screen.opacity(strip[0]), 127ul * 0x01010101ul);

    settings.layout = "free";
    ASSERT_TRUE(store_preview_settings(settings));
    wait_for_previews();
    EXPECT_TRUE(wait([&] {
        return screen.shown_titled("EVE client previews").empty() && screen.shown_titled("Preview: Ann").size() == 1 &&
               screen.shown_titled("Preview: Bob").size() == 1;
    })) << "the strip went and two windows came";

    post_to_ui_thread(kPreviewsForgetPositions, 0);
    EXPECT_TRUE(wait([&] { return load_preview_settings().pos.empty(); }));
    EXPECT_EQ(load_preview_settings().strip_pos, std::nullopt);

    game_window_bring_front("Ann");
    EXPECT_TRUE(wait([&] { return probe().active_window() == ann.id(); }));
    EXPECT_TRUE(platform::raise_game_client("bob")) << "the market's window action goes through the raiser";
    EXPECT_TRUE(wait([&] { return probe().active_window() == bob.id(); }));
    EXPECT_TRUE(wait([&] {
        const auto flags = preview_flags().get().value_or(std::vector<PreviewFlag>{});
        return flags.size() == 2 && flags[1] == PreviewFlag{"Bob", true, true};
    })) << "the mark follows the client in front";
    (void)platform::set_window_raiser({});
}

}  // namespace
}  // namespace vantrel::app
