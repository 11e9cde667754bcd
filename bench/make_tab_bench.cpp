// The Ideas tab over a scan of 5,000 ideas of which 800 pass the bar, in a
// fresh home (settings, project book and jobs archive empty), against its floor
// in the same run: copying the ideas, sorting them by ISK a day and appending
// their names to one string.
#include "app/industry/make_tab.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/temp_home.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace {

using namespace vantrel;

// Times the rendering of the Ideas tab against a plain copy, sort and join of the same ideas.
// make_scan builds a fixed scan without random numbers, so every run sees the same input. world()
// keeps that scan with a temporary home, and both benchmarks read it from there. main looks up the
// two wall-clock results by name and prints their ratio.
constexpr int kIdeas = 5'000;
constexpr int kEvery = 25;
constexpr int64_t kIndustry = 3380, kMass = 3387;

app::IndustryScan make_scan() {
    app::IndustryScan scan;
    scan.sell_hub.name = "Jita";
    scan.skill_index = {{"Industry", kIndustry}, {"Mass Production", kMass}};
    for (int p = 0; p < 4; ++p) {
        app::ScanPilot pilot;
        pilot.name = fmt::format("Pilot {}", p);
        pilot.character_id = 90000000 + p;
        // Uses the same ids as skill_index, so a skill looked up by name leads to a level every
        // pilot has.
        pilot.skills = {{kIndustry, 5}, {kMass, 4}};
        pilot.running_mfg_jobs = p;
        scan.pilots.push_back(std::move(pilot));
    }
    for (int i = 0; i < kIdeas; ++i) {
        app::MakeIdea idea;
        idea.product_type_id = 100'000 + i;
        idea.name = fmt::format("Item {}", i);
        idea.category_name = "Module";
        idea.group_name = "Shield Hardener";
        idea.units_per_run = 10;
        idea.batch_units = 10;
        idea.units_per_day = 40 + i % 70;
        idea.revenue = 1'000'000;
        // Of each 25, the first 4 pass: 800 in all.
        idea.material_cost = i % kEvery < 4 ? 600'000 : 990'000;
        idea.hub_daily_units = 50 + i % 300;
        // 7919 shares no factor with 5,000, so the products modulo 5,000 hit each value from 0 to
        // 4,999 once. The ideas get distinct figures from 1,000,000 to 5,999,000 in scattered
        // order; i = 1 gives 3,919,000. Sorting therefore has real work and no ties.
        idea.isk_per_day = 1e6 + (i * 7919 % 5000) * 1e3;
        idea.builders = {fmt::format("Pilot {}", i % 4)};
        // Reads builders.front(), so builders must be filled first.
        idea.owned_blueprints = {{.owner = idea.builders.front(), .runs = -1}};
        for (int m = 0; m < 6; ++m) {
            idea.materials.push_back({34 + m, 100 + m, 5.0 + m});
            // Every idea uses the same six materials, and emplace keeps the first entry, so names
            // gains only six.
            scan.names.emplace(34 + m, fmt::format("Material {}", m));
        }
        scan.ideas.push_back(std::move(idea));
    }
    // Covers exactly the material ids 34 to 39 used above.
    for (int64_t t = 34; t < 40; ++t) scan.home_stock[t] = 1000;
    return scan;
}

struct World {
    // Declared before scan, so the temporary home exists before make_scan runs.
    test::TempHome home;
    app::IndustryScan scan = make_scan();
};

World& world() {
    static World* w = new World;
    return *w;
}

void BM_MakeTab(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) {
        std::string html;
        app::render_make_tab(html, w.scan, std::nullopt);
        benchmark::DoNotOptimize(html);
    }
}

void BM_CopySortNames(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) {
        // The copy is part of the floor, and it leaves the shared scan in its original order for
        // the other benchmark.
        std::vector<app::MakeIdea> ideas = w.scan.ideas;
        std::stable_sort(ideas.begin(), ideas.end(),
                         [](const app::MakeIdea& a, const app::MakeIdea& b) { return a.isk_per_day > b.isk_per_day; });
        std::string names;
        for (const auto& idea : ideas) names += idea.name;
        benchmark::DoNotOptimize(names);
    }
}

BENCHMARK(BM_CopySortNames)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MakeTab)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // No iteration count is fixed above, so the names carry only the /real_time suffix.
    test::print_ratio(rep, "make tab", "BM_MakeTab/real_time", "BM_CopySortNames/real_time");
    benchmark::Shutdown();
    return 0;
}
