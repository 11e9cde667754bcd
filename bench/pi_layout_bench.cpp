// The colony diagram and setup steps of a three-tier chain, against the floor of
// writing the same coordinates and numbers through fmt into one string.
#include "app/planetary/pi_layout.hpp"
#include "tests/support/bench_ratio.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cmath>
#include <numbers>

namespace vantrel {
namespace {

// Holds just what the two renderers are given: the chain, the report and default settings.
struct Fixture {
    app::PiReport report;
    app::ChainCandidate chain;
    app::PiSettings settings;
};

// Built once by the lambda on first use and read-only afterwards, so both benchmarks draw the same
// chain.
const Fixture& fixture() {
    static const Fixture f = [] {
        Fixture x;
        x.report.command_center_level = 5;
        x.report.type_names = {{2267, "Base Metals"}, {2268, "Aqueous Liquids"}, {2270, "Noble Metals"}};
        const std::pair<int64_t, std::string> schematics[] = {{121, "Water"}, {122, "Reactive Metals"},
                                                              {65, "Coolant"}, {66, "Mechanical Parts"},
                                                              {100, "Robotics"}};
        // Runs parallel to schematics by position and needs one entry for each: Water is tier 1,
        // Robotics tier 3.
        const uint8_t tiers[] = {1, 1, 2, 2, 3};
        for (size_t i = 0; i < std::size(schematics); ++i) {
            const auto& [id, name] = schematics[i];
            // Output ids are simply the schematic id plus 1000, so Water's is 1121. Factory counts
            // rise with the position, from 1 for Water to 5 for Robotics.
            x.report.schematics[id] = {.id = id, .name = name, .cycle = 3600, .output_id = id + 1000, .output_qty = 5};
            x.report.schematic_tiers[id] = tiers[i];
            x.chain.option.figures.layout.factories.push_back({id, static_cast<uint32_t>(i + 1)});
        }
        x.chain.option.figures.layout.extractors = {{2267, 9}, {2268, 8}, {2270, 7}};
        x.chain.option.figures.layout.rate = 3.2;
        x.chain.option.name = "Robotics";
        // The figures agree with each other: 3.2 * 24 is 76.8, and 76.8 * 6 is the 460.8 the floor
        // writes at its end.
        x.chain.option.units_a_day = 76.8;
        x.chain.option.volume = 6;
        x.chain.units_per_head = 412;
        return x;
    }();
    return f;
}

void BM_DiagramAndSteps(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        // Both texts are rendered anew in each iteration and joined, so one figure covers the two.
        std::string out = app::render_pi_diagram_svg(f.chain, f.report) + app::pi_setup_steps_html(f.chain, f.report, f.settings);
        benchmark::DoNotOptimize(out);
    }
}

// Every number the diagram writes (ECU and head circles, box corners, route
// points) and the steps' figures, into one string with no markup around them.
void BM_NumbersThroughFmt(benchmark::State& state) {
    const Fixture& f = fixture();
    const auto& layout = f.chain.option.figures.layout;
    for (auto _ : state) {
        std::string out;
        for (size_t k = 0; k < layout.extractors.size(); ++k) {
            // Extractor rows stand 62 apart: 86, 148 and 210 for the three here.
            const double y = 86.0 + 62.0 * static_cast<double>(k);
            fmt::format_to(std::back_inserter(out), "{} {} {} {}", y, y - 2, y + 11, layout.extractors[k].heads * 412);
            for (uint32_t i = 0; i < layout.extractors[k].heads; ++i) {
                // Spreads the heads evenly on a circle of radius 20 around (42, y); nine heads
                // stand 40 degrees apart. With no heads the loop doesn't run, so nothing is
                // divided by zero.
                const double a = i * 2 * std::numbers::pi / layout.extractors[k].heads;
                fmt::format_to(std::back_inserter(out), "{:.1f} {:.1f}", 42 + 20 * std::cos(a), y + 20 * std::sin(a));
            }
            fmt::format_to(std::back_inserter(out), "{} {} {} {} {} {} {} {}", 160, y, 165, y, 150, 148.5, 168, 148.5);
        }
        // The first factory gets one route and each later one two, so five factories write 1 + 4 *
        // 2 = 9 routes.
        double sources = 1;
        for (size_t j = 0; j < layout.factories.size(); ++j) {
            // The integer division picks the column and the remainder the row, two factories to a
            // column: factory 3 stands at (470, 148) and factory 4 at (620, 86).
            const double x0 = 320 + 150.0 * static_cast<double>(j / 2), y = 86.0 + 62.0 * static_cast<double>(j % 2);
            fmt::format_to(std::back_inserter(out), "{} {} {} {} {} {:.1f}", x0, y - 22, x0 + 8, y - 3, y + 12, 5.0 * (j + 1));
            for (double s = 0; s < sources; ++s)
                fmt::format_to(std::back_inserter(out), "{} {} {} {} {} {} {} {}", x0 - 22, y, x0 - 4, y, x0 - 18, y, x0 - 2, y);
            sources = 2;
        }
        fmt::format_to(std::back_inserter(out), "{} {} {:.0f} {:.1f} {:.2f}", 5, 7, 21.7, 460.8, 3.2);
        benchmark::DoNotOptimize(out);
    }
}

BENCHMARK(BM_DiagramAndSteps);
BENCHMARK(BM_NumbersThroughFmt);

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    vantrel::test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names are matched as text, so renaming a benchmark function means changing them here
    // too.
    vantrel::test::print_ratio(reporter, "colony diagram and steps", "BM_DiagramAndSteps", "BM_NumbersThroughFmt");
    benchmark::Shutdown();
    return 0;
}
