// The console's window checks on a display of the test's own (Xvfb with
// openbox), with the real client list, client size and captures: a game
// client started as Wine starts the game shows a synthetic Local and two
// scanner windows at the places its settings save, one of them under another
// window. The clocks, the pause and the readers are the test's.
#include "app/bin/local_commands.hpp"
#include "app/bin/scanner_check.hpp"
#include "app/ocr/ocr.hpp"
#include "domain/localwatch/pictures.hpp"
#include "synth/local_window.hpp"
#include "tests/support/display/game_window.hpp"
#include "tests/support/display/x11_probe.hpp"
#include "tests/support/display/xvfb_session.hpp"
#include "tests/support/eve_settings_file.hpp"
#include "tests/support/named_process.hpp"
#include "tests/support/picture_paint.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>
// After gtest: Xlib's macros would stand in for names of its own.
#include <X11/Xlib.h>

#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>

namespace vantrel::app::cli {
namespace {

using namespace std::chrono_literals;
using domain::game_settings::WindowPlacement;

// Ties the parts together: the settings file is written for this id, the pilot map gives it for
// the name in the window title, and the layout reader expects it.
constexpr int64_t kAnn = 90000001;
constexpr uint32_t kClientW = 1000, kClientH = 700;
// The wall clock the checks are given. The settings file's time is set relative to it, so the
// reported age doesn't depend on when the test runs.
constexpr double kNow = 1'800'000'000;

// A window of another program laid over the client at client position (x, y):
// override-redirect, so the window manager leaves it where it is put.
class Cover {
public:
    Cover(const std::string& display, X11Window client, int x, int y, unsigned w, unsigned h)
        : d_(XOpenDisplay(display.c_str())) {
        int sx = 0, sy = 0;
        Window child = 0;
        // The cover is a child of the root window and needs root coordinates, while its place is
        // given relative to the client, which the window manager may have put anywhere.
        XTranslateCoordinates(d_, client, DefaultRootWindow(d_), x, y, &sx, &sy, &child);
        XSetWindowAttributes attrs{};
        attrs.override_redirect = True;
        attrs.background_pixel = 0xffffff;
        const Window cover = XCreateWindow(d_, DefaultRootWindow(d_), sx, sy, w, h, 0, CopyFromParent, InputOutput,
                                           CopyFromParent, CWOverrideRedirect | CWBackPixel, &attrs);
        XMapRaised(d_, cover);
        // Waits until the server has handled the requests, so the cover is on the screen before
        // the first capture.
        XSync(d_, False);
    }
    // Closing the connection also destroys the window made through it.
    ~Cover() { XCloseDisplay(d_); }

private:
    Display* d_;
};

class WindowChecksDisplay : public ::testing::Test {
protected:
    // Runs while the display still exists, as members are destroyed after TearDown, and keeps
    // capture state from reaching a test with another display.
    void TearDown() override { platform::reset_x11_capture_for_tests(); }

    test::XvfbSession display;
};

TEST_F(WindowChecksDisplay, ReadTheClientsWindowsFromTheScreen) {
    REQUIRE_DISPLAY(display);
    test::TempHome home;
    const auto app_data = home.root() / "AppData" / "Local";
    home.set_env("LOCALAPPDATA", app_data.string());

    synth::LocalWindowSpec spec;
    spec.scale = 1.0;
    spec.members = {{"Kim Valdor", synth::MarkKind::blue}, {"Ann Pilot", synth::MarkKind::red}};
    // 124 pixels: two rows of 22 between 40 above and 40 below. The report repeats it as 300x124.
    spec.height = 40 + 2 * 22 + 40;
    const auto local = synth::draw_local_window(spec);
    Picture client = test::filled_picture(kClientW, kClientH, {5, 6, 7});
    for (uint32_t y = 0; y < local.picture.height; ++y)
        for (uint32_t x = 0; x < local.picture.width; ++x)
            for (int c = 0; c < 3; ++c)
                client.pixels[client.offset(100 + x, 80 + y) + c] = local.picture.pixels[local.picture.offset(x, y) + c];
    // Noise rather than one colour, so that a capture shifted by a single pixel would differ from
    // it in the comparison at the end.
    const Picture probe_scanner = test::noise_picture(200, 350, 11);
    for (uint32_t y = 0; y < probe_scanner.height; ++y)
        for (uint32_t x = 0; x < probe_scanner.width; ++x)
            for (int c = 0; c < 3; ++c)
                client.pixels[client.offset(450 + x, 300 + y) + c] = probe_scanner.pixels[probe_scanner.offset(x, y) + c];

    // Saves the place Local was painted at and the width of its member list, here 300 - 133 = 167.
    // The report shows that 167 and works back to the 133 of the chat pane.
    const auto file = test::write_char_settings(
        app_data, kAnn,
        test::encode_settings_file(test::local_settings_tree(
            {{100, 80, local.picture.width, local.picture.height, kClientW, kClientH},
             local.picture.width - local.divider_x})));
    // Seven seconds before the test's clock, which the report gives as "saved 7 s ago".
    const timespec written{static_cast<time_t>(kNow) - 7, 0};
    const timespec times[2] = {written, written};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    // The window is given this process's id, so its owner looks like the game client run under
    // Wine. The pilot's name comes from the window title.
    test::NamedProcess owner("C:\\EVE\\bin\\exefile.exe");
    ASSERT_GT(owner.pid(), 0u);
    test::GameWindow ann(display.display(), "EVE - Ann Pilot", owner.pid(), 0, client);
    test::X11Probe probe(display.display());
    // The cover works out its place from where the client is, so the client has to be on the
    // screen first.
    ASSERT_TRUE(probe.wait_until([&] { return probe.viewable(ann.id()); }, 3s));
    // Spans 760 to 860 across and 200 to 400 down. That is inside the D-scan window (700 to 950,
    // 100 to 600) and clear of Local, which ends at 400 across, and of the Probe Scanner, which
    // ends at 650.
    const Cover cover(display.display(), ann.id(), 760, 200, 100, 200);

    WindowCheckDesk desk = real_window_check_desk();
    std::chrono::steady_clock::time_point mono{};
    // Moves on 2 ms with each reading, so a step timed by one reading before and one after comes
    // out as exactly 2 ms, however slow the machine is.
    desk.mono_now = [&] { return mono += 2ms; };
    desk.wall_now = [] { return kNow; };
    // Returns at once, so the pause between the frames costs no time.
    desk.sleep = [](std::chrono::milliseconds) {};
    const PilotMap pilots = {{"Ann Pilot", kAnn}};

    // Finds no words in any picture, which is why the report says 0 of 2 names and no own row. The
    // marks are still read, as they don't come from the recogniser.
    const auto previous = app::set_text_recogniser(app::TextRecogniser{
        [](std::span<const uint8_t>, int, int) -> Result<std::vector<app::RecognisedWord>> {
            return std::vector<app::RecognisedWord>{};
        }});
    // An EXPECT and not an ASSERT, so that a difference in the text still lets the old recogniser
    // be put back below.
    EXPECT_EQ(local_check_report(desk, pilots, 2, std::nullopt),
              "Ann Pilot\n"
              "  settings saved 7 s ago: Local 100,80 300x124 of 1000x700, list 167\n"
              "  client 1000x700, box 300x124 at 100,80 scale 1.00, chat pane 133 px\n"
              "  frame 0: divider 133, READ [\"blue\", \"red\"]\n"
              "  2 rows, longer than the window: scrollbar false, full false\n"
              "  names read: 0 of 2, your own row: None, 2 ms\n"
              "  frame 1: divider 133, READ [\"blue\", \"red\"]\n");
    app::set_text_recogniser(previous);

    Picture read;
    // The layout is given directly and in the client's present size, so places need no scaling.
    // The probe reader keeps the picture it was handed; the D-scan reader would return an empty
    // reading, but the report shows the cover was noticed instead.
    const ScannerReaders readers{
        [](int64_t id) {
            EXPECT_EQ(id, kAnn);
            return WindowLayout{
                {"probeScannerWindow", WindowPlacement{std::nullopt, 450, 300, 200, 350, 1000, 700}},
                {"directionalScannerWindow", WindowPlacement{std::nullopt, 700, 100, 250, 500, 1000, 700}}};
        },
        [&](const Picture& p, double) -> Result<ProbeScanStatus> {
            read = p;
            return ProbeScanStatus{};
        },
        [](const Picture&, double) -> Result<DscanReading> { return DscanReading{}; },
    };
    EXPECT_EQ(scanner_check_report(desk, pilots, readers),
              "Ann Pilot\n"
              "  Probe Scanner (2 ms): 0 rows, 0 read, complete: false, filtered: None\n"
              "  D-scan: covered by another window\n");
    // Compares size and pixels, so cutting, placing and colour order are checked in one go.
    EXPECT_TRUE(read == probe_scanner) << "the saved place, as the screen shows it";
}

}  // namespace
}  // namespace vantrel::app::cli
