// Painting the strip of 8 previews on a display of the bench's own (Xvfb with
// openbox): the steps of every cell worked out (texts measured in the Inter
// faces) and painted off screen, copied to the window in one go. The floor
// paints the same window with the background colour alone, through the same
// off-screen surface and copy.
#include "app/previews/preview_paint.hpp"
#include "platform/desktop/x11_preview_display.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/display/xvfb_session.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <memory>

namespace vantrel {
namespace {

constexpr int kPreviews = 8;
constexpr int32_t kCellW = 300, kCellH = 195, kGap = 6;
constexpr int32_t kStripH = kPreviews * kCellH + (kPreviews - 1) * kGap;

struct Scene {
    test::XvfbSession display;
    std::unique_ptr<platform::PreviewDisplay> layer;
    std::unique_ptr<app::PreviewState> state;
    platform::X11Window strip = 0;
    bool ready = false;

    Scene() {
        if (!display.ready()) return;
        layer = platform::open_x11_preview_display();
        if (!layer) return;
        auto window = layer->create_window({.x = 0, .y = 0, .w = kCellW, .h = kStripH, .title = "EVE client previews"});
        if (!window) return;
        strip = *window;
        layer->show_window(strip, true);
        state = std::make_unique<app::PreviewState>(*layer, app::Settings{}, app::PreviewClock::now());
        state->strip_window = strip;
        state->windows[strip] = 0;
        const char* ships[] = {"Rifter", "Raven Navy Issue", "Procurer", "Astero"};
        for (int i = 0; i < kPreviews; ++i) {
            app::ClientPreview p;
            p.pilot = fmt::format("Pilot Number {}", i + 1);
            p.client_window = 100 + static_cast<platform::X11Window>(i);
            p.window = strip;
            p.cell = {0, i * (kCellH + kGap)};
            p.size = {kCellW, kCellH};
            p.shown = true;
            p.status = {0.1 * i, fmt::format("System {}", i), ships[i % 4], i % 3 == 0 ? "queue empty" : ""};
            p.is_active = i == 2;
            if (i == 5) p.alert = "Red in System 5";
            state->previews.push_back(std::move(p));
        }
        layer->flush();
        ready = true;
    }
};

Scene& scene() {
    static auto* s = new Scene;
    return *s;
}

// A round trip: the server has drawn what was sent once it answers.
void settle(Scene& s) { benchmark::DoNotOptimize(s.layer->client_size(s.strip)); }

void BM_PaintStrip(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready) return state.SkipWithError("no display");
    for (auto _ : state) {
        app::paint_preview_window(*s.state, s.strip);
        settle(s);
    }
}

void BM_FillBackground(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready) return state.SkipWithError("no display");
    const platform::PaintOp fill{.rect = {0, 0, kCellW, kStripH}, .rgb = app::kPreviewBackgroundRgb};
    for (auto _ : state) {
        s.layer->paint(s.strip, std::span(&fill, 1));
        settle(s);
    }
}

BENCHMARK(BM_FillBackground)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintStrip)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
    return vantrel::test::run_with_ratios(argc, argv, {
        {"Painting a strip of 8 previews", "BM_PaintStrip", "BM_FillBackground"},
    });
}
