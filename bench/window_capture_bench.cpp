// One scanner window's picture from the screen on a display of the bench's own
// (Xvfb with openbox): capture_window_region of a 400 by 600 rectangle of a
// game client's window, with its nine checks that nothing covers it and the
// conversion to picture bytes. The floor reads the same rectangle of the
// screen once with a bare XGetImage.
#include "platform/x11_capture.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/display/game_window.hpp"
#include "tests/support/display/xvfb_session.hpp"
#include "tests/support/named_process.hpp"
#include "tests/support/picture_paint.hpp"

#include <benchmark/benchmark.h>
// After the others: Xlib's macros would stand in for names of theirs.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <memory>
#include <thread>

namespace vantrel {
namespace {

using namespace std::chrono_literals;

constexpr unsigned kClientW = 1280, kClientH = 900;
constexpr int kLeft = 700, kTop = 150;
constexpr unsigned kWidth = 400, kHeight = 600;

struct Scene {
    test::XvfbSession display;
    test::NamedProcess owner{"C:\\EVE\\bin\\exefile.exe"};
    std::unique_ptr<test::GameWindow> client;
    Display* floor = nullptr;   // the floor's own connection
    int screen_x = 0, screen_y = 0;
    bool ready = false;

    Scene() {
        if (!display.ready()) return;
        client = std::make_unique<test::GameWindow>(display.display(), "EVE - Ann", owner.pid(), 0,
                                                    test::noise_picture(kClientW, kClientH, 3));
        floor = XOpenDisplay(display.display().c_str());
        if (!floor) return;
        // The window manager frames and maps the window in its own time.
        for (int i = 0; i < 100; ++i) {
            if (platform::capture_window_region(client->id(), kLeft, kTop, kWidth, kHeight)) {
                ready = true;
                break;
            }
            std::this_thread::sleep_for(20ms);
        }
        Window child = 0;
        XTranslateCoordinates(floor, client->id(), DefaultRootWindow(floor), kLeft, kTop, &screen_x, &screen_y,
                              &child);
    }
};

Scene& scene() {
    static auto* s = new Scene;
    return *s;
}

void BM_CaptureScannerRegion(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready) return state.SkipWithError("no display with a client");
    for (auto _ : state) {
        auto picture = platform::capture_window_region(s.client->id(), kLeft, kTop, kWidth, kHeight);
        if (!picture) return state.SkipWithError("the region was refused");
        benchmark::DoNotOptimize(picture->pixels.data());
    }
}

void BM_BareGetImage(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready) return state.SkipWithError("no display with a client");
    for (auto _ : state) {
        XImage* image = XGetImage(s.floor, DefaultRootWindow(s.floor), s.screen_x, s.screen_y, kWidth, kHeight,
                                  AllPlanes, ZPixmap);
        benchmark::DoNotOptimize(image);
        if (image) XDestroyImage(image);
    }
}

BENCHMARK(BM_BareGetImage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CaptureScannerRegion)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
    return vantrel::test::run_with_ratios(argc, argv, {
        {"Scanner window capture, 400x600 of the screen", "BM_CaptureScannerRegion", "BM_BareGetImage"},
    });
}
