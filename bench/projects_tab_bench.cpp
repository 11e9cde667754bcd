// The projects tab with one open project of 300 steps (100 made items over 200
// bought materials), 1,000 jobs and 200 shopping lines, prices from a stub,
// against its floor in the same run: planning that project and adding up its
// totals alone, which every view does before drawing anything.
#include "app/industry/projects_tab.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/temp_home.hpp"

#include <fmt/format.h>

#include <memory>
#include <vector>

namespace {

using namespace vantrel;
using namespace vantrel::app;

constexpr int64_t kMade = 100;
constexpr int64_t kBought = 200;
constexpr int kJobs = 1'000;
constexpr int64_t kPilots = 5;
// The id ranges stay apart: made items are 1,000 to 1,099, bought materials 5,000 to 5,199, and
// the blueprints, at product id plus 100,000, 101,000 to 101,099.
constexpr int64_t kFirstMade = 1'000, kFirstBought = 5'000, kIndustry = 3380, kMassProduction = 3387;

struct World {
    test::TempHome home;   // no static data: nothing reads the user's own
    std::shared_ptr<IndustryScan> scan = std::make_shared<IndustryScan>();
    ProjectContext ctx;
    domain::Book book;
    domain::PriceMap prices;
    ProjectTabSources sources;

    World() {
        auto t = std::make_shared<ProjectStaticTables>();
        for (int64_t i = 0; i < kBought; ++i) {
            const int64_t id = kFirstBought + i;
            t->types[id] = {.name = fmt::format("Material {}", i), .group_name = i % 2 ? "Mineral" : "Gas",
                            .category_name = i % 3 ? "Material" : "Planetary Commodities"};
            // Ids whose index is a multiple of ten get no entry here, 20 of the 200, yet they
            // still get an adjusted price on the next line.
            if (i % 10) prices[id] = 5.0 + static_cast<double>(i);   // a tenth without a seller
            scan->adjusted_prices[id] = 4.0;
        }
        for (int64_t i = 0; i < kMade; ++i) {
            const int64_t id = kFirstMade + i;
            std::vector<domain::MaterialLine> materials;
            // Each item takes four neighbouring materials and starts two further on than the item
            // before. Item 0 uses 5,000 to 5,003 and item 1 uses 5,002 to 5,005, so each material
            // serves two items. The modulo lets item 99 wrap round to 5,198, 5,199, 5,000 and
            // 5,001.
            for (int64_t k = 0; k < 4; ++k) materials.push_back({kFirstBought + (i * 2 + k) % kBought, 100 + k});
            t->types[id] = {.name = fmt::format("Item {}", i), .group_name = "Frigate", .category_name = "Ship"};
            t->by_product[id] = BlueprintMake{.bp_id = id + 100'000, .product_id = id, .materials = materials};
            t->plan_blueprints[id] = {materials, 1};
            prices[id] = 1e6;
        }
        // Derived from by_product, so it has to follow the loop that fills that map.
        t->product_by_blueprint = product_by_blueprint(t->by_product);
        ctx.tables = t;
        ctx.settings.make_rule = domain::MakeRule::All;

        scan->skill_index = {{"Industry", kIndustry}, {"Mass Production", kMassProduction}};
        for (int64_t p = 0; p < kPilots; ++p)
            scan->pilots.push_back(ScanPilot{.name = fmt::format("Pilot {}", p),
                                             .character_id = 90'000'000 + p,
                                             .skills = {{kIndustry, 5}, {kMassProduction, 5}}});
        scan->scanned_at = 1'800'000'000;
        scan->build_station = 60'000'004;
        scan->cost_index = 0.05;
        ctx.scan = scan;
        // Takes the scan as it stands, so the skill index, pilots and station data must be filled
        // in before this call.
        ctx.pilots = context_pilots(*scan);

        domain::Project project{.id = 1, .name = "Fleet", .created = "2026-01-01T00:00:00Z"};
        for (int64_t i = 0; i < kMade; ++i)
            project.targets.push_back({kFirstMade + i, 20, i % 2 ? domain::Purpose::sell : domain::Purpose::keep});
        for (int j = 0; j < kJobs; ++j) {
            // Statuses rotate by number from 0, so the jobs are spread evenly over them. If one is
            // added to kProjectStatuses, the modulo picks it up.
            const auto status = static_cast<domain::ProjectStatus>(j % domain::kProjectStatuses.size());
            // Each item gets ten jobs, and since 100 is a multiple of 5 they all belong to one
            // pilot: jobs 7, 107 and 207 make item 1,007 for pilot 90,000,002. Every seventh job,
            // 143 in all, carries a material cost of -1 instead of 50,000.
            project.jobs.push_back({.id = static_cast<uint64_t>(10 + j),
                                    .type_id = kFirstMade + j % kMade,
                                    .runs = 1,
                                    .pilot = 90'000'000 + j % kPilots,
                                    .status = status,
                                    .fee = 1'000,
                                    .material_cost = j % 7 ? 50'000.0 : -1.0});
        }
        book.projects.push_back(std::move(project));
        // Lies above the highest job id, 1,009, so a new id would not clash with one in use.
        book.next_id = 2'000;

        // The lambda keeps a pointer to this World and reads its prices, so the object must not be
        // copied or moved; as a static local it stays in place. The stub ignores the station and
        // leaves types without a price out of its answer. The time equals scanned_at, which makes
        // the scan zero seconds old.
        sources = {.buy_hub = 60'008'494,
                   .market_hub = domain::TradeHub{.name = "Jita", .station_id = 60'003'760},
                   .ask =
                       [this](int64_t, std::span<const int64_t> types) {
                           domain::PriceMap out;
                           for (int64_t t : types)
                               if (auto it = prices.find(t); it != prices.end()) out.insert(*it);
                           return out;
                       },
                   .now = 1'800'000'000};
    }
};

World& world() {
    static World w;
    return w;
}

void BM_RenderProjectsTab(benchmark::State& state) {
    const World& w = world();
    for (auto _ : state) benchmark::DoNotOptimize(projects_tab_html(w.book, w.ctx, 1, w.sources));
}

void BM_PlanAndTotalsAlone(benchmark::State& state) {
    const World& w = world();
    for (auto _ : state) benchmark::DoNotOptimize(project_view(w.ctx, w.book.projects[0], w.book, w.sources));
}

BENCHMARK(BM_PlanAndTotalsAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderProjectsTab)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // The strings repeat the function names, which BENCHMARK uses as case names, so renaming a
    // function means changing them here too.
    test::print_ratio(rep, "projects tab", "BM_RenderProjectsTab", "BM_PlanAndTotalsAlone");
    benchmark::Shutdown();
    return 0;
}
