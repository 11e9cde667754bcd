// One live picture refresh on a display of the bench's own (Xvfb with
// openbox): a 1280 by 720 client paints a frame, the damage reaches the
// previews connection and the X server scales the client into a 300 by 195
// cell. The floor reads the same client area back once with XGetImage.
#include "platform/desktop/x11_preview_display.hpp"
#include "platform/wake_events.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/display/xvfb_session.hpp"
#include "tests/support/named_process.hpp"

#include <benchmark/benchmark.h>
// After the others: Xlib's macros would stand in for names of theirs.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/support/display/client_window.hpp"

#include <array>
#include <chrono>
#include <thread>

namespace vantrel {
namespace {

using namespace std::chrono_literals;

constexpr unsigned kClientW = 1280, kClientH = 720;

struct Scene {
    test::XvfbSession display;
    test::NamedProcess owner{"C:\\EVE\\bin\\exefile.exe"};
    std::unique_ptr<test::ClientWindow> client;
    std::unique_ptr<platform::PreviewDisplay> layer;
    platform::X11Window preview = 0;
    bool ready = false;

    Scene() {
        if (!display.ready()) return;
        client = std::make_unique<test::ClientWindow>(display.display(), "EVE - Ann", owner.pid(), true, 50, 0x3070d0,
                                                      kClientW, kClientH);
        layer = platform::open_x11_preview_display();
        if (!layer) return;
        for (int i = 0; i < 100 && layer->game_clients().empty(); ++i) std::this_thread::sleep_for(20ms);
        auto window = layer->create_window({.x = 1600, .y = 900, .w = 300, .h = 195, .title = "Preview: Ann"});
        if (!window) return;
        preview = *window;
        auto picture = layer->add_thumbnail(preview, client->id());
        if (!picture) return;
        layer->place_thumbnail(*picture, {2, 26, 298, 193}, true);
        layer->show_window(preview, true);
        layer->flush();
        ready = true;
    }
};

Scene& scene() {
    static auto* s = new Scene;
    return *s;
}

void BM_PictureRefresh(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready) return state.SkipWithError("no display with a client");
    const std::array<int, 1> fds = {s.layer->connection_fd()};
    unsigned long colour = 0x3070d0;
    for (auto _ : state) {
        colour ^= 0x00ff00;
        s.client->fill(colour);
        (void)platform::wait_readable(fds, 1000ms);
        (void)s.layer->take_events();
        // A round trip: the server has composed the picture once it answers.
        benchmark::DoNotOptimize(s.layer->client_size(s.preview));
    }
}

void BM_ReadClientArea(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready) return state.SkipWithError("no display with a client");
    Display* d = XOpenDisplay(s.display.display().c_str());
    for (auto _ : state) {
        XImage* image = XGetImage(d, s.client->id(), 0, 0, kClientW, kClientH, AllPlanes, ZPixmap);
        benchmark::DoNotOptimize(image);
        if (image) XDestroyImage(image);
    }
    XCloseDisplay(d);
}

BENCHMARK(BM_ReadClientArea)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PictureRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
    return vantrel::test::run_with_ratios(argc, argv, {
        {"Live picture refresh, 1280x720 into 300x195", "BM_PictureRefresh", "BM_ReadClientArea"},
    });
}
