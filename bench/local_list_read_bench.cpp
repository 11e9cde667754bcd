// Today's reader of one synthetic Local window of 100 members (divider search,
// member rows, scrollbar, fit to the scale) against the floor of one pass over
// the same bytes counting every pixel's brightness and spread into 256 bins;
// and reading the names of 20 rows against recognising their strip alone.
#include "app/ocr/ocr.hpp"
#include "domain/localwatch/local_frame.hpp"
#include "domain/localwatch/local_rows.hpp"
#include "domain/localwatch/pictures.hpp"
#include "domain/localwatch/pixel_terms.hpp"
#include "synth/local_window.hpp"
#include "tests/support/bench_ratio.hpp"

#include <benchmark/benchmark.h>

#include <array>

namespace vantrel {
namespace {

using namespace domain::localwatch;

// The pictures are drawn at this scale and the readers are handed the same one, so the row
// geometry, the scrollbar search and the scale check all agree with what was drawn.
constexpr double kScale = 1.0;

// Marks repeat in a cycle of five, so member 7 gets marks[2], red, and a window of 100 holds 20 of
// each kind.
synth::DrawnLocal draw(size_t members) {
    synth::LocalWindowSpec spec;
    spec.scale = kScale;
    const auto names = synth::pilot_names(members, 100);
    const MarkKind marks[] = {MarkKind::none, MarkKind::blue, MarkKind::red, MarkKind::grey, MarkKind::orange};
    for (size_t i = 0; i < members; ++i) spec.members.push_back({names[i], marks[i % 5]});
    return synth::draw_local_window(spec);
}

// Drawn on the first call and kept; callers fetch it before their timing loop, so the drawing
// isn't measured.
const synth::DrawnLocal& hundred() {
    static const auto drawn = draw(100);
    return drawn;
}

// Each step feeds the next: the divider gives the crop's left edge, the crop gives the rows, and
// the rows go to the scale check. The row count outlives the loop so that a reader that stopped
// finding the members fails the run instead of giving a fast, meaningless time.
void BM_ReadLocalWindow(benchmark::State& state) {
    const auto& drawn = hundred();
    const ListGeometry g = list_geometry_at_scale(kScale);
    size_t found = 0;
    for (auto _ : state) {
        const auto divider = find_divider_line(drawn.picture, g.rows_top, drawn.divider_x + 4);
        // Without a divider the crop starts at column 0 and covers the whole picture; only the row
        // count after the loop judges the outcome.
        const uint32_t x = divider.value_or(0);
        const Picture list = capture_crop(drawn.picture, x, 0, drawn.picture.width - x, drawn.picture.height);
        const auto rows = find_local_rows(list, g);
        // The scrollbar is looked for in the uncropped picture, unlike the rows.
        const bool scrollbar = has_scrollbar(drawn.picture, g.rows_top, kScale);
        const bool fit = local_rows_fit_scale(rows, kScale);
        found = rows.size();
        benchmark::DoNotOptimize(scrollbar);
        benchmark::DoNotOptimize(fit);
    }
    if (found != 100) state.SkipWithError("the reader didn't find the 100 rows");
}

void BM_BrightnessAndSpreadCounts(benchmark::State& state) {
    const Picture& p = hundred().picture;
    for (auto _ : state) {
        std::array<uint32_t, 256> brightness_bins{}, spread_bins{};
        // Pixels are three bytes each. Adding 2 to i, rather than taking 2 from the size, keeps an
        // empty picture from wrapping round; with 7 bytes the loop reads at 0 and 3 and leaves the
        // odd byte.
        for (size_t i = 0; i + 2 < p.pixels.size(); i += 3) {
            ++brightness_bins[brightness(p.pixels.data() + i)];
            ++spread_bins[spread(p.pixels.data() + i)];
        }
        benchmark::DoNotOptimize(brightness_bins);
        benchmark::DoNotOptimize(spread_bins);
    }
}

// The rows were found in this very list and the strip was built from both, so the four fields must
// be replaced together.
struct TwentyRows {
    Picture list;
    std::vector<LocalRow> rows;
    uint32_t x0 = 0;
    app::LocalOcrStrip strip;
};

const TwentyRows& twenty() {
    static const TwentyRows t = [] {
        TwentyRows out;
        const auto drawn = draw(20);
        const ListGeometry g = list_geometry_at_scale(kScale);
        // Cropped at the divider position the drawing reports, so this setup doesn't depend on the
        // divider search.
        out.list = capture_crop(drawn.picture, drawn.divider_x, 0, drawn.picture.width - drawn.divider_x,
                                drawn.picture.height);
        out.rows = find_local_rows(out.list, g);
        out.x0 = g.mark_right;
        out.strip = app::build_local_ocr_strip(out.list.pixels, out.list.width, out.list.height, out.x0, out.rows);
        return out;
    }();
    return t;
}

// The read gets the list's pixels and rows, not the ready strip, so its time includes all it does
// beyond recognition.
void BM_LocalOcrRead20(benchmark::State& state) {
    const auto& t = twenty();
    (void)app::ocr_image_text(t.strip.picture.pixels, 8, 8);   // the engine starts outside the timing
    for (auto _ : state) {
        auto texts = app::local_ocr_read(t.list.pixels, t.list.width, t.list.height, t.x0, t.rows);
        benchmark::DoNotOptimize(texts);
    }
}

// Starts the engine itself as well, since a filter can run this benchmark without the other.
void BM_OcrStripAlone(benchmark::State& state) {
    const auto& t = twenty();
    (void)app::ocr_image_text(t.strip.picture.pixels, 8, 8);
    for (auto _ : state) {
        auto words = app::ocr_image_text(t.strip.picture.pixels, static_cast<int32_t>(t.strip.picture.width),
                                         static_cast<int32_t>(t.strip.picture.height));
        benchmark::DoNotOptimize(words);
    }
}

BENCHMARK(BM_ReadLocalWindow);
BENCHMARK(BM_BrightnessAndSpreadCounts);
// MinTime adds "/min_time:2.000" to the reported name, and main must look the result up under that
// full name.
BENCHMARK(BM_LocalOcrRead20)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OcrStripAlone)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    vantrel::test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    vantrel::test::print_ratio(reporter, "reading a 100-member Local window", "BM_ReadLocalWindow",
                               "BM_BrightnessAndSpreadCounts");
    vantrel::test::print_ratio(reporter, "names of 20 rows", "BM_LocalOcrRead20/min_time:2.000",
                               "BM_OcrStripAlone/min_time:2.000");
    benchmark::Shutdown();
    return 0;
}
