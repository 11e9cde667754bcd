// The live previews on a display of the test's own (Xvfb with openbox), with
// client windows the test makes, owned by processes named as Wine names the
// game: the X11 layer (events, pictures, opacity, fonts) and the previews
// thread end to end (previews appear, follow settings and commands, answer
// real clicks, drags, the wheel and switch keys, and clients come forward),
// and the trade ticket's keys reaching a dashboard.
#include "app/market/trade_ticket.hpp"
#include "app/previews/preview_queue.hpp"
#include "app/previews/preview_settings_store.hpp"
#include "app/previews/preview_shared.hpp"
#include "app/previews/previews_actions.hpp"
#include "app/previews/previews_page.hpp"
#include "app/previews/previews_thread.hpp"
#include "app/previews/ticket_hotkeys.hpp"
#include "app/previews/window_focus.hpp"
#include "app/server/server_state.hpp"
#include "platform/desktop/game_clients.hpp"
#include "platform/desktop/x11_global_keys.hpp"
#include "platform/desktop/x11_preview_display.hpp"
#include "platform/desktop/preview_fonts.hpp"
#include "platform/window_raise.hpp"
#include "tests/support/display/x11_probe.hpp"
#include "tests/support/display/xvfb_session.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/named_process.hpp"
#include "tests/support/owned_threads.hpp"
#include "tests/support/temp_home.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
// After gtest: Xlib's macros would stand in for names of its own.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "tests/support/display/client_window.hpp"

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;
using platform::X11Window;
using test::ClientWindow;

constexpr const char* kWinePath = "C:\\EVE\\bin\\exefile.exe";
// Two distinct colours, so that one pixel of a preview tells whose client is in the picture.
constexpr unsigned long kAnnColour = 0x3070d0, kBobColour = 0xd07030;

// Our own connection for reading what the previews made.
class Screen {
public:
    // The open fails with null when there is no such display. The readers below use the connection
    // unchecked, so a test makes sure of the display first.
    explicit Screen(const std::string& display) : d_(XOpenDisplay(display.c_str())) {}
    ~Screen() {
        if (d_) XCloseDisplay(d_);
    }
    Display* get() const { return d_; }

    // Gives nullopt when the window has no such property. Xlib hands out 32-bit property items as
    // unsigned long, which takes 8 bytes on 64-bit Linux, so both the size check and the cast go
    // by that type and not by 4 bytes.
    std::optional<unsigned long> opacity(X11Window w) {
        int format = 0;
        auto bytes = platform::window_property(d_, w, XInternAtom(d_, "_NET_WM_WINDOW_OPACITY", False), XA_CARDINAL, format);
        if (!bytes || bytes->size() < sizeof(unsigned long)) return std::nullopt;
        return *reinterpret_cast<const unsigned long*>(bytes->data());
    }
    // The window's rectangle in root coordinates, with right and bottom just past the last pixel.
    // The attributes give x and y relative to the parent, which need not be the root, so the
    // origin is translated instead. A window that is gone gives an empty rectangle.
    platform::ScreenRect rect(X11Window w) {
        XWindowAttributes a{};
        int x = 0, y = 0;
        Window child = 0;
        if (!XGetWindowAttributes(d_, w, &a) || !XTranslateCoordinates(d_, w, DefaultRootWindow(d_), 0, 0, &x, &y, &child))
            return {};
        return {x, y, x + a.width, y + a.height};
    }
    // The colour of one pixel of a window, read back from the server.
    unsigned long pixel(X11Window w, int x, int y) {
        // Real colours are masked to 24 bits, so the 0xdeadbeef of a failed read can't equal one.
        // The mask also drops an alpha byte that a 32-bit visual may fill.
        XImage* image = XGetImage(d_, w, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return 0xdeadbeef;
        const unsigned long p = XGetPixel(image, 0, 0) & 0xffffff;
        XDestroyImage(image);
        return p;
    }

private:
    Display* d_;
};

// Ann's and Bob's clients side by side, owned by a process named as the game,
// with a home of their own and a connection that reads the screen.
struct TwoClients {
    // Members are built in the order they are declared, not the order written here: the home and
    // the owner process come first, because the windows need owner.pid().
    explicit TwoClients(const std::string& display)
        : ann(display, "EVE - Ann", owner.pid(), true, 50, kAnnColour), bob(display, "EVE - Bob", owner.pid(), true, 600, kBobColour),
          screen(display) {}
    test::TempHome home;
    test::NamedProcess owner{kWinePath};
    ClientWindow ann, bob;
    Screen screen;
};

// Starts an X server for each test, with one probe for input and window queries. The probe is
// declared after the display, so its connection closes before the server goes away.
class PreviewsDisplay : public ::testing::Test {
protected:
    PreviewsDisplay() {
        reset_preview_queue_for_tests();
        reset_preview_shared_for_tests();
        // A window manager on a loaded machine may take longer than a player's.
        platform::game_clients::set_front_wait_for_tests(3s);
    }
    ~PreviewsDisplay() override {
        // The threads come first: they still use the queue, the shared values and the display,
        // which are reset or destroyed after this.
        test::join_owned_threads_now();
        platform::game_clients::set_front_wait_for_tests(std::nullopt);
        reset_preview_queue_for_tests();
        reset_preview_shared_for_tests();
        reset_server_state_for_tests();
        set_hotkeys_in_use({});
    }
    // Whether the window manager came to list that many game clients.
    bool listed(size_t clients) {
        return wait([&] { return platform::game_clients::list_top_level_windows().size() == clients; });
    }
    // The one shown preview window of that title.
    X11Window preview(std::string_view title) {
        // Each poll replaces the list, so the last look counts. A failure here is recorded without
        // ending the test and may return 0, so callers have to check the window before using it.
        std::vector<X11Window> found;
        EXPECT_TRUE(wait([&] { return (found = probe().shown_unmanaged_titled(title)).size() == 1; })) << title;
        return found.empty() ? 0 : found.front();
    }
    bool wait(const std::function<bool()>& predicate, std::chrono::milliseconds limit = 3s) {
        return probe().wait_until(predicate, limit);
    }
    // Made on first use, because it connects to the display, and a test first checks with
    // REQUIRE_DISPLAY that there is one.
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
    TwoClients clients(display.display());
    const ClientWindow &ann = clients.ann, &bob = clients.bob;
    // The layer is driven by hand here, with no previews thread: the test takes the events and
    // paints in answer to them.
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
    // In the window's own coordinates: below the 26-pixel title bar and 2 pixels in from the sides
    // and the bottom.
    layer->place_thumbnail(*picture, {2, 26, 298, 193}, true);
    layer->show_window(*window, true);
    Screen& screen = clients.screen;
    // Painting and composing happen in their own time, so this polls, painting on each Paint
    // event, until the frame and the client's colour are both on screen.
    ASSERT_TRUE(wait([&] {
        for (const auto& e : layer->take_events())
            if (e.kind == platform::PreviewEvent::Kind::Paint) {
                // Each operation covers the ones before it. The panel starts at 1 and leaves a
                // one-pixel frame, so column 0 shows the frame, column 1 the panel, and (150, 110)
                // the client's picture laid over the last fill.
                const platform::PaintOp ops[] = {
                    {.kind = platform::PaintOp::Kind::Fill, .rect = {0, 0, 300, 195}, .rgb = 0x2a3038},
                    {.kind = platform::PaintOp::Kind::RoundFill, .rect = {1, 1, 299, 194}, .rgb = 0x161a1f, .corner = 10},
                    {.kind = platform::PaintOp::Kind::Fill, .rect = {2, 26, 298, 193}, .rgb = 0x111418},
                    {.kind = platform::PaintOp::Kind::Text, .rect = {9, 2, 293, 25}, .rgb = 0xeceff3, .text = "Ann"},
                };
                layer->paint(*window, ops);
            }
        // The pixels are read on another connection, so the requests buffered in the layer's must
        // reach the server first.
        layer->flush();
        return screen.pixel(*window, 0, 100) == 0x2a3038 && screen.pixel(*window, 150, 110) == kAnnColour;
    })) << "the frame painted and the client's colour in the picture area, got " << std::hex
        << screen.pixel(*window, 0, 100) << " and " << screen.pixel(*window, 150, 110);
    EXPECT_EQ(screen.pixel(*window, 1, 100), 0x161a1fu) << "the panel just inside the frame";
    // The property is a 32-bit share of full opacity. Multiplying by 0x01010101 repeats the 8-bit
    // alpha in all four bytes, so 127 (0x7f) becomes 0x7f7f7f7f.
    EXPECT_EQ(screen.opacity(*window), 127ul * 0x01010101ul);

    layer->watch_client(bob.id());
    // A round trip: the server takes the watch before the change, or the change is missed.
    EXPECT_FALSE(layer->minimised(bob.id()));
    probe().minimize(bob.id());
    // Taking events empties the layer's list, so all of them are gathered here. Otherwise the
    // wanted one could come in a poll along with others and be lost to the next.
    std::vector<platform::PreviewEvent> events;
    const auto seen = [&](platform::PreviewEvent wanted) {
        return wait([&] {
            for (const auto& e : layer->take_events()) events.push_back(e);
            return std::ranges::count(events, wanted) > 0;
        });
    };
    EXPECT_TRUE(seen({platform::PreviewEvent::Kind::ClientState, bob.id()})) << "minimising is a property change";
    EXPECT_TRUE(layer->minimised(bob.id()));
    // Forgets the events gathered so far, so that a change of front window seen while minimising
    // can't pass for the one expected next.
    events.clear();
    EXPECT_TRUE(focus_window(bob.id()));
    // The event carries 0 and no window id, so the window now in front has to be asked for with
    // foreground().
    EXPECT_TRUE(seen({platform::PreviewEvent::Kind::Foreground, 0})) << "the front window changed";
    EXPECT_EQ(layer->foreground(), bob.id());
    // Bringing a minimised client to the front restores it as well.
    EXPECT_FALSE(layer->minimised(bob.id()));
    layer->remove_thumbnail(*picture);
    layer->destroy_window(*window);
}

TEST_F(PreviewsDisplay, TheThreadShowsClientsAndFollowsSettingsAndCommands) {
    REQUIRE_DISPLAY(display);
    TwoClients clients(display.display());
    const ClientWindow &ann = clients.ann, &bob = clients.bob;
    Screen& screen = clients.screen;
    // Both clients must be listed before the thread starts, so that the strip is built with two
    // cells whose places the pixel checks below rely on.
    ASSERT_TRUE(listed(2));
    Settings settings;
    // A stored place, so that forgetting the positions further down has something to remove.
    settings.pos["Ann"] = {40, 700};
    ASSERT_TRUE(store_preview_settings(settings));

    // raise_game_client below goes through this raiser. It is process-wide and not among the
    // fixture's resets, so the test takes it out again at its end.
    install_game_window_raiser();
    ASSERT_TRUE(start_previews(platform::open_x11_preview_display));
    std::vector<X11Window> strip;
    ASSERT_TRUE(wait([&] { return (strip = probe().shown_unmanaged_titled("EVE client previews")).size() == 1; }))
        << "the strip of previews shows once they start";
    // Without a thread id wait_for_previews returns at once, and the checks after it would run
    // before the new settings were applied.
    ASSERT_TRUE(wait([&] { return previews_thread_id() != 0; }));
    // Ann's cell comes first in the strip, its picture below the 26-pixel bar.
    EXPECT_TRUE(wait([&] { return screen.pixel(strip[0], 150, 110) == kAnnColour; }))
        << std::hex << screen.pixel(strip[0], 150, 110);
    // Ann's cell is 195 pixels high with a gap of 6 after it, so Bob's begins at 201, and 311 is
    // the same spot in his cell as 110 is in hers.
    EXPECT_TRUE(wait([&] { return screen.pixel(strip[0], 150, 195 + 6 + 110) == kBobColour; }));

    settings = load_preview_settings();
    settings.opacity = 50;
    ASSERT_TRUE(store_preview_settings(settings));
    // Posts the change and returns once the thread has counted it as applied, so the next checks
    // read without polling. The count of 1 also shows that starting up is not counted.
    wait_for_previews();
    EXPECT_EQ(previews_applied_count(), 1u);
    EXPECT_EQ(probe().shown_unmanaged_titled("EVE client previews"), strip) << "the same window";
    // 50 percent of 255 is 127.5, cut to 127.
    EXPECT_EQ(screen.opacity(strip[0]), 127ul * 0x01010101ul);

    settings.layout = "free";
    ASSERT_TRUE(store_preview_settings(settings));
    wait_for_previews();
    EXPECT_TRUE(wait([&] {
        return probe().shown_unmanaged_titled("EVE client previews").empty() &&
               probe().shown_unmanaged_titled("Preview: Ann").size() == 1 &&
               probe().shown_unmanaged_titled("Preview: Bob").size() == 1;
    })) << "the strip went and two windows came";

    // Nothing waits for this command, so the store is polled until the thread has written it.
    post_to_ui_thread(kPreviewsForgetPositions, 0);
    EXPECT_TRUE(wait([&] { return load_preview_settings().pos.empty(); }));
    EXPECT_EQ(load_preview_settings().strip_pos, std::nullopt);

    game_window_bring_front("Ann");
    EXPECT_TRUE(wait([&] { return probe().active_window() == ann.id(); }));
    // The name is matched without regard to case here: "bob" finds Bob's client, while the
    // /previews/open route needs the exact name.
    EXPECT_TRUE(platform::raise_game_client("bob")) << "the market's window action goes through the raiser";
    EXPECT_TRUE(wait([&] { return probe().active_window() == bob.id(); }));
    EXPECT_TRUE(wait([&] {
        const auto flags = preview_flags().get().value_or(std::vector<PreviewFlag>{});
        return flags.size() == 2 && flags[1] == PreviewFlag{"Bob", true, true};
    })) << "the mark follows the client in front";
    (void)platform::set_window_raiser({});
}

TEST_F(PreviewsDisplay, PreviewsAnswerARealClickADragAndTheWheel) {
    REQUIRE_DISPLAY(display);
    TwoClients clients(display.display());
    const ClientWindow &ann = clients.ann, &bob = clients.bob;
    Screen& screen = clients.screen;
    ASSERT_TRUE(listed(2));
    Settings settings;
    // In the free layout each client has a window of its own with the pilot's name in its title,
    // so one can be clicked or dragged apart from the other.
    settings.layout = "free";
    ASSERT_TRUE(store_preview_settings(settings));
    ASSERT_TRUE(start_previews(platform::open_x11_preview_display));
    const X11Window ann_preview = preview("Preview: Ann"), bob_preview = preview("Preview: Bob");
    ASSERT_TRUE(ann_preview && bob_preview);
    // Bob has to be in front first, or the click on Ann's preview would change nothing and prove
    // nothing.
    ASSERT_TRUE(wait([&] { return probe().active_window() == bob.id(); })) << "the last client mapped is in front";

    // The middle of a preview in root coordinates, which is what the probe's clicks take.
    const auto centre = [&](X11Window w) {
        const auto r = screen.rect(w);
        return std::pair{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    const auto [ax, ay] = centre(ann_preview);
    probe().click_at(ax, ay);
    EXPECT_TRUE(wait([&] { return probe().active_window() == ann.id(); })) << "a click brings Ann's client in front";
    EXPECT_TRUE(wait([&] {
        const auto flags = preview_flags().get().value_or(std::vector<PreviewFlag>{});
        return flags.size() == 2 && flags[0] == PreviewFlag{"Ann", true, true};
    }));

    // Taken before the drag, because the place expected in the store is this one moved by 10
    // pixels.
    const auto before = screen.rect(ann_preview);
    probe().drag(ax, ay, 10, 0);
    EXPECT_TRUE(wait([&] {
        // The name is checked first because at() throws on a missing one, and the place is not
        // stored until the thread has handled the drag.
        const auto pos = load_preview_settings().pos;
        return pos.contains("Ann") && pos.at("Ann") == domain::previews::ScreenPoint{before.left + 10, before.top};
    })) << "a 10 pixel drag stores the place under the pilot's name";
    EXPECT_EQ(screen.rect(ann_preview).left, before.left + 10);

    const auto [bx, by] = centre(bob_preview);
    // X reports a wheel step upwards as a press of button 4. The step is made over Bob's preview,
    // yet the one stored width goes from 300 to 320 and Ann's preview must follow it.
    probe().click_at(bx, by, 4);
    EXPECT_TRUE(wait([&] {
        return load_preview_settings().width == 320 && screen.rect(ann_preview).right - screen.rect(ann_preview).left == 320 &&
               screen.rect(bob_preview).right - screen.rect(bob_preview).left == 320;
    })) << "one wheel step makes every preview 20 pixels wider";
}

TEST_F(PreviewsDisplay, SwitchKeysAndTheTicketKeysWorkSystemWideAndTakenOnesAreNamed) {
    REQUIRE_DISPLAY(display);
    // X keymaps commonly turn Ctrl+Alt with a function key into a console switch, so this comes
    // before any such key is grabbed or pressed.
    probe().let_console_keys_through();
    // Another program holds Ctrl+Alt+F6 and Ctrl+Alt+F12 first.
    Screen other(display.display());
    // The server lets one connection grab a given key combination and refuses a second one, and
    // that refusal is how a taken key comes to light. F6 is for the switch keys and F12 for the
    // ticket keys.
    for (KeySym key : {XK_F6, XK_F12})
        XGrabKey(other.get(), XKeysymToKeycode(other.get(), key), ControlMask | Mod1Mask, DefaultRootWindow(other.get()),
                 False, GrabModeAsync, GrabModeAsync);
    // Waits until the server has handled the grabs. Left in the buffer, they could arrive after
    // the program's own and the wrong side would be refused.
    XSync(other.get(), False);

    test::TempHome home;
    test::NamedProcess owner(kWinePath);
    ClientWindow ann(display.display(), "EVE - Ann", owner.pid(), true, 50, kAnnColour);
    ClientWindow bob(display.display(), "EVE - Bob", owner.pid(), true, 500, kBobColour);
    ClientWindow cat(display.display(), "EVE - Cat", owner.pid(), true, 950, kAnnColour);
    // With three clients a step forward differs from a step back, which it would not with two.
    ASSERT_TRUE(listed(3));
    ASSERT_TRUE(start_previews(platform::open_x11_preview_display));
    ASSERT_TRUE(wait([&] { return previews_thread_id() != 0; }));
    ASSERT_TRUE(wait([&] { return preview_flags().get().value_or(std::vector<PreviewFlag>{}).size() == 3; }));

    // No settings were stored in this test, so Ctrl+Alt+F6 is among the default switch keys. F12
    // is held too but missing here, as it belongs to the ticket keys.
    EXPECT_EQ(preview_taken_hotkeys().get(), std::vector<std::string>{"Ctrl+Alt+F6"});
    EXPECT_NE(render_previews_panel("").find(R"( · <span class="bad">Ctrl+Alt+F6 is taken by another program</span>)"),
              std::string::npos);
    // A taken key doesn't stop the save: the outcome is ok, and the message names the key to
    // change.
    const ActionOutcome saved = save_preview_settings({{"next_key", "Ctrl+Alt+F5"}, {"prev_key", "Ctrl+Alt+F6"}, {"enabled", "on"}});
    EXPECT_EQ(saved.message, "Saved. Another program already uses Ctrl+Alt+F6: pick another.");
    EXPECT_TRUE(saved.ok);

    ASSERT_TRUE(focus_window(ann.id()));
    // The thread must have noticed that Ann is in front before the first key press, or the next
    // client might be counted from another one.
    ASSERT_TRUE(wait([&] { return preview_flags().get().value_or(std::vector<PreviewFlag>{}).front().in_front; }));
    // Starts after the set-up, so the count below takes in just the switches made by the keys
    // pressed from here on.
    test::LogCapture logs;
    const auto switches = [&] {
        return std::ranges::count_if(logs.lines(),
                                     [](const std::string& l) { return l.find("previews: switch took") != l.npos; });
    };
    probe().press_keys("ctrl+alt+F5");
    EXPECT_TRUE(wait([&] { return probe().active_window() == bob.id(); })) << "next: Bob";
    // Held long enough for the server to repeat it (it starts after 660 ms):
    // how long a hand holds a key, never a bound on the program.
    probe().hold_keys("ctrl+alt+F5", 1200ms);
    EXPECT_TRUE(wait([&] { return probe().active_window() == cat.id(); })) << "next: Cat";
    // The keys are read in order: once a fresh press has switched on, round to
    // Ann, every repeat of the held key before it has been read.
    probe().press_keys("ctrl+alt+F5");
    // The three switches are the first press, the held key and the last press. The count is needed
    // beside the front window: with three clients, three extra switches would go full circle and
    // end on Ann all the same.
    EXPECT_TRUE(wait([&] { return switches() == 3 && probe().active_window() == ann.id(); }))
        << "held down, the key switched once; then on to Ann: " << switches() << " switches";

    test::HttpFake dashboard;
    dashboard.reply("POST", "/hotkey", test::FakeReply::json(200, R"({"message":"Buy — Tritanium","ok":true})"));
    // The notices are written on the ticket thread and read on this one.
    std::mutex mutex;
    std::vector<std::string> notices;
    // The callback refers to the mutex and the notices above, so the ticket thread has to be
    // joined before these leave scope.
    const HotkeyTarget target{.port = dashboard.port(),
                              .token = "t0k",
                              .show = [&](std::string_view title, std::string_view body, std::string_view) {
                                  std::scoped_lock lock(mutex);
                                  notices.push_back(std::string(title) + ": " + std::string(body));
                              }};
    auto keys = platform::open_x11_global_keys();
    ASSERT_TRUE(keys);
    std::stop_source stop;
    // A plain std::thread is not joined by its destructor, so the stop request and the join at the
    // end of the test are both needed.
    std::thread ticket([&] {
        hotkey_thread(*keys, [&](std::string_view command) { send_hotkey_command(command, target); }, stop.get_token());
    });
    // F12 alone is reported: the other program's F6 is not a ticket key.
    EXPECT_TRUE(wait([] { return hotkey_conflicts() == std::vector<std::string>{"Ctrl+Alt+F12"}; }));
    // The taken key is kept by its function key number as well, in a process-wide list that the
    // fixture's destructor empties.
    EXPECT_EQ(hotkeys_in_use(), std::vector<int>{12});
    probe().press_keys("ctrl+alt+F9");
    EXPECT_TRUE(wait([&] { return dashboard.count("POST", "/hotkey") == 1; }));
    EXPECT_EQ(dashboard.requests().at(0).body, R"({"command":"ticket.next"})");
    // The body of the notice is the message from the dashboard's JSON reply, under the title
    // "Trade ticket".
    EXPECT_TRUE(wait([&] {
        std::scoped_lock lock(mutex);
        return notices == std::vector<std::string>{"Trade ticket: Buy — Tritanium"};
    }));
    // Held until the repeats have come, however long the server takes to repeat.
    probe().keys_down("ctrl+alt+F9");
    // One request came from the earlier press, so 4 means at least three from this hold. Unlike a
    // switch key, a ticket key acts on every repeat.
    EXPECT_TRUE(wait([&] { return dashboard.count("POST", "/hotkey") >= 4; })) << "held down, it repeats";
    probe().keys_up("ctrl+alt+F9");
    // The thread is stopped and joined before the last check and before the keys and the fake
    // dashboard it uses are destroyed.
    stop.request_stop();
    ticket.join();
    EXPECT_EQ(switches(), 3) << "no switch came of the held key later";
}

}  // namespace
}  // namespace vantrel::app
