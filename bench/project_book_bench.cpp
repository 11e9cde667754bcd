// The project book's reader and writer on a book of 200 projects holding 20,000
// jobs and 100,000 claimed sales, each against the floor of a bare Boost.JSON
// parse or a bare json_text of the same text. Then the whole-book plan pass over
// 50 projects sharing two build places, against 50 bare plan_project calls.
#include "app/industry/project_context.hpp"
#include "base/json_text.hpp"
#include "domain/industry/project_book.hpp"
#include "tests/support/bench_ratio.hpp"

#include <benchmark/benchmark.h>

#include <boost/json/parse.hpp>

#include <random>

namespace {

using namespace vantrel;
using namespace vantrel::domain;

// The fixed seed gives the same book on each run, so timings of different runs can be compared.
Book big_book() {
    std::mt19937 rng(46);
    Book book;
    // Projects and jobs draw from one counter: the first project is 1, its jobs are 2 to 101, and
    // the second project is 102.
    uint64_t id = 1;
    for (int p = 0; p < 200; ++p) {
        Project project{.id = id++, .name = fmt::format("Project {}", p), .created = "2026-01-31T09:05:00Z"};
        project.targets = {{587, 10, Purpose::sell}, {11400, 2, Purpose::keep}};
        project.choices = {{34, false}, {700, true}, {12345, true}};
        project.costs = {{"Haul", 1234567.5}};
        // Odd jobs carry a game job number, an end time and a game state, while even ones leave
        // these empty, so both forms are read and written. Job 7, for example, makes type 587 in 8
        // runs for pilot 90000001.
        for (int j = 0; j < 100; ++j)
            project.jobs.push_back(Job{.id = id++,
                                       .type_id = 587 + j % 7,
                                       .runs = 1 + j % 30,
                                       .pilot = 90000000 + j % 3,
                                       .status = static_cast<ProjectStatus>(j % 6),
                                       .esi_job = j % 2 ? std::optional<int64_t>(500000000 + j) : std::nullopt,
                                       .end = j % 2 ? "2026-02-01T10:00:00Z" : "",
                                       .fee = 12345.67 * (j + 1),
                                       .material_cost = 9876543.21,
                                       .created = "2026-01-31T09:05:00Z",
                                       .game = j % 2 ? "active" : ""});
        book.projects.push_back(std::move(project));
    }
    // Adding 1 keeps the sale ids in 1 to 4,000,000,000, so zero never occurs.
    for (int s = 0; s < 100'000; ++s) book.claimed_sales.insert(static_cast<int64_t>(rng() % 4'000'000'000u) + 1);
    // One past the last id given out: 1 + 200 * 101 = 20,201. A lower value would let a new
    // project or job take an id already in the book.
    book.next_id = id;
    return book;
}

const Book& book() {
    static const Book b = big_book();
    return b;
}
// The text is the writer's own output, so the reader and the bare parse work on exactly the same
// bytes.
const std::string& book_text() {
    static const std::string t = json_compact(project_book_to_value(book()));
    return t;
}

void BM_ReadBook(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(project_book_from_text(book_text()));
}
void BM_ParseOnly(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(boost::json::parse(book_text()));
}
// Times both steps, building the JSON value from the book and turning it into text. The floor has
// only the second.
void BM_WriteBook(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(json_compact(project_book_to_value(book())));
}
void BM_TextOnly(benchmark::State& state) {
    // Static because Google Benchmark may call this function several times while it settles on an
    // iteration count; the parse is then done once, outside the timed loop.
    static const boost::json::value parsed = boost::json::parse(book_text());
    for (auto _ : state) benchmark::DoNotOptimize(json_compact(parsed));
}

// A context in memory: a home station holding stock, three levels of parts and
// one pilot owning every blueprint.
struct Planning {
    app::ProjectContext ctx;
    Book book;
};

// The tables and the scan are held by shared pointers, so they stay where they are when the
// finished Planning is returned.
Planning planning() {
    Planning p;
    auto tables = std::make_shared<app::ProjectStaticTables>();
    auto scan = std::make_shared<app::IndustryScan>();
    scan->build_station = 60003760;
    app::ScanPilot pilot{.name = "Ann", .character_id = 1};
    for (int64_t product = 1000; product < 1060; ++product) {
        app::BlueprintMake bp{.bp_id = product + 10'000, .product_id = product, .product_qty = 1, .time = 3600};
        // Products below 1040 need three of the product 20 higher, and the rest need only raw
        // types 34 and 35. So 1000 needs 1020, which needs 1040. Five of 1000 call for 15 and then
        // 45 parts, before stock and material savings. The highest part asked for is 1059, which
        // is the last one made.
        if (product < 1040) bp.materials = {{product + 20, 3}, {34, 100}};
        else bp.materials = {{34, 50}, {35, 20}};
        tables->plan_blueprints.emplace(product, PlanBlueprint{bp.materials, 1});
        tables->by_product.emplace(product, bp);
        pilot.blueprints.push_back({.type_id = bp.bp_id, .runs = -1, .me = 10, .te = 20});
    }
    scan->pilots.push_back(pilot);
    // Both stations hold some raw type 34 and one kind of part, 1030 or 1045, so a plan can meet
    // part of its need from stock instead of making it.
    scan->assets = {{60003760, {{34, 200'000}, {35, 30'000}, {1030, 40}}}, {60008494, {{34, 9'000}, {1045, 10}}}};
    p.ctx.tables = tables;
    p.ctx.scan = scan;
    // Keeps a plain pointer into scan->pilots. The pilot must be added before this line and the
    // vector must not grow afterwards, or the pointer would dangle.
    p.ctx.pilots.push_back({&scan->pilots[0], IndustryPilot{"Ann", SkillMap{}}});
    // Every fifth project, 10 of the 50, names the second station, and the others leave build_at
    // at 0. Targets repeat after 20 projects, so projects 0, 20 and 40 want the same product and
    // draw on the same parts.
    for (uint64_t i = 0; i < 50; ++i)
        p.book.projects.push_back(Project{.id = i + 1,
                                          .name = "p",
                                          .created = fmt::format("2026-01-{:02}", 1 + i % 28),
                                          .build_at = i % 5 == 0 ? 60008494 : 0,
                                          .targets = {{static_cast<int64_t>(1000 + i % 20), 5, Purpose::keep}}});
    return p;
}

const Planning& plans() {
    static const Planning p = planning();
    return p;
}

void BM_WholeBookPass(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(app::project_book_plans(plans().ctx, plans().book));
}

// One iteration plans the same 50 projects as one whole-book pass, but each stands alone: they are
// given the same home stock, and nothing one project uses is taken from the next.
void BM_BarePlans(benchmark::State& state) {
    const auto& p = plans();
    // Split once for the home station, before the timing, and used even for projects that build
    // elsewhere.
    const auto split = app::stock_at_location(p.ctx, 60003760);
    // Fixed answers stand in for the lookups: efficiency 10 for any blueprint, anything can be
    // made, and the runs stay in one batch. The floor therefore has no searching through pilots
    // and blueprints.
    const MeLookup me = [](int64_t) { return 10; };
    const CanMakeTest can = [](int64_t) { return true; };
    const RunSplitter runs = [](int64_t, int64_t n) { return std::vector<int64_t>{n}; };
    const PlanContext pc{p.ctx.tables->plan_blueprints, split.here, split.elsewhere, me, can, runs, 1.0, MakeRule::Owned};
    for (auto _ : state)
        for (const auto& project : p.book.projects) benchmark::DoNotOptimize(plan_project(project, pc));
}

BENCHMARK(BM_ReadBook)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBook)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeBookPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BarePlans)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    vantrel::test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The ratios can be printed only after the run, because the reporter gathers the timings as
    // the benchmarks finish.
    vantrel::test::print_ratio(reporter, "project_book_from_text", "BM_ReadBook", "BM_ParseOnly");
    vantrel::test::print_ratio(reporter, "project_book_to_value + json_text", "BM_WriteBook", "BM_TextOnly");
    vantrel::test::print_ratio(reporter, "project_book_plans", "BM_WholeBookPass", "BM_BarePlans");
    benchmark::Shutdown();
    return 0;
}
