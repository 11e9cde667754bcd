// The progress rules over 100 projects of 5,000 jobs each, 20,000 game jobs and
// 50,000 sales, against their floor in the same run: building a hash index of
// the same rows by job id and by transaction id. Each iteration works on a
// fresh copy of the book; the copy is made outside the timing.
#include "domain/industry/project_progress.hpp"
#include "tests/support/bench_ratio.hpp"

#include <fmt/format.h>

#include <random>
#include <unordered_map>
#include <vector>

namespace {

using namespace vantrel;
using namespace vantrel::domain;

constexpr int kProjects = 100;
constexpr int kJobsPerProject = 5'000;
constexpr int kRows = 20'000;
constexpr int kSales = 50'000;
// Targets take the types 1, 4, 7 and so on up to 199, which is 67 of the 200, while jobs, rows and
// sales draw from the whole range. About two thirds of the jobs therefore make a type their
// project has no target for.
constexpr int64_t kTypes = 200;
// The distribution includes both ends, so seven character ids occur, 90000000 to 90000006, in jobs
// and rows alike.
constexpr int64_t kPilots = 6;

struct World {
    Book book;
    std::vector<JobRow> rows;
    std::vector<SaleRow> sales;
    UnplannedRuns unplanned;

    World() {
        std::mt19937_64 rng(11);
        std::uniform_int_distribution<int64_t> type(1, kTypes), pilot(0, kPilots), runs(1, 20), day(1, 28);
        // One counter numbers projects and jobs, so no id occurs twice: project 0 gets 1, its jobs
        // 2 to 5,001, and project 1 gets 5,002.
        uint64_t id = 1;
        for (int p = 0; p < kProjects; ++p) {
            Project project{.id = id++, .name = fmt::format("P{}", p), .created = "2026-01-01T00:00:00Z"};
            for (int64_t t = 1; t <= kTypes; t += 3) project.targets.push_back({t, 100, Purpose::sell});
            for (int j = 0; j < kJobsPerProject; ++j) {
                Job job{.id = id++, .type_id = type(rng), .runs = runs(rng), .pilot = 90000000 + pilot(rng)};
                // A third already finished and waiting for sales; a tenth linked to a row.
                if (j % 3 == 0) {
                    job.status = ProjectStatus::done;
                    job.end = fmt::format("2026-02-{:02}T00:00:00Z", day(rng));
                }
                // Only the first 20 projects pass the limit of 100,000. Every tenth job there gets
                // an odd row id: job 0 gets 1, job 10 gets 3, and the last, 99,990, gets 19,999.
                // No two jobs share a row and no link points past the 20,000 rows.
                if (j % 10 == 0 && p * kJobsPerProject + j < kRows * 5) job.esi_job = (p * kJobsPerProject + j) / 5 + 1;
                project.jobs.push_back(std::move(job));
            }
            unplanned[{project.id, type(rng)}] = 50;
            book.projects.push_back(std::move(project));
        }
        // Braced initializers are evaluated left to right, so the order of the fields fixes the
        // order of the random draws; moving a field that draws changes the data.
        for (int r = 0; r < kRows; ++r)
            rows.push_back(JobRow{.status = r % 7 == 0 ? "delivered" : "active",
                                  .start_date = fmt::format("2026-01-{:02}T00:00:00Z", day(rng)),
                                  .end_date = fmt::format("2026-02-{:02}T00:00:00Z", day(rng)),
                                  .job_id = r + 1,
                                  .character_id = 90000000 + pilot(rng),
                                  .product_type_id = type(rng),
                                  .runs = runs(rng),
                                  .cost = 1000,
                                  .material_cost = 50'000,
                                  .units_per_run = 1});
        // Sales fall in March, after every end date in the book and the rows, which lie in
        // February.
        for (int s = 0; s < kSales; ++s)
            sales.push_back(SaleRow{.date = fmt::format("2026-03-{:02}T00:00:00Z", day(rng)),
                                    .transaction_id = s + 1,
                                    .type_id = type(rng),
                                    .quantity = runs(rng),
                                    .net_price = 1e6});
    }
};

World& world() {
    // Built on the first call, which both cases make before their loop, so no iteration pays for
    // it.
    static World w;
    return w;
}

void BM_ProgressFromJobsAndSales(benchmark::State& state) {
    const World& w = world();
    for (auto _ : state) {
        state.PauseTiming();
        Book book = w.book;
        UnplannedRuns unplanned = w.unplanned;
        state.ResumeTiming();
        // The time passed in lies in the middle of the rows' February end dates, so active rows
        // both before and after their end occur. Both calls get the same copy of the book, jobs
        // first and then sales.
        benchmark::DoNotOptimize(project_progress_from_jobs(book, w.rows, unplanned, "2026-02-15T00:00:00Z"));
        benchmark::DoNotOptimize(project_progress_from_sales(book, w.sales));
    }
}

void BM_HashIndexOfTheRows(benchmark::State& state) {
    const World& w = world();
    for (auto _ : state) {
        // The maps are made anew in each iteration, so allocation counts towards the floor;
        // reserving for the known sizes keeps rehashing out of it.
        std::unordered_map<int64_t, const JobRow*> jobs;
        jobs.reserve(w.rows.size());
        for (const JobRow& r : w.rows) jobs.insert_or_assign(r.job_id, &r);
        std::unordered_map<int64_t, const SaleRow*> sales;
        sales.reserve(w.sales.size());
        for (const SaleRow& s : w.sales) sales.insert_or_assign(s.transaction_id, &s);
        benchmark::DoNotOptimize(jobs);
        benchmark::DoNotOptimize(sales);
    }
}

BENCHMARK(BM_HashIndexOfTheRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgressFromJobsAndSales)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    test::print_ratio(rep, "project progress", "BM_ProgressFromJobsAndSales", "BM_HashIndexOfTheRows");
    benchmark::Shutdown();
    return 0;
}
