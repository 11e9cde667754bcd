/*
 * Runs archived_job_values over a table of jobs and compares the units made and the material cost
 * with the pair each row wants. Recipe and pricing are both optional, and the rows show what is
 * still known when one is missing. A cost of -1 means unknown, kept apart from 0, the real cost of
 * a job with nothing to buy.
 */
#include "domain/industry/job_archive.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace vantrel::domain {
namespace {

TEST(JobArchive, UnitsAndMaterialCostOfEachKindOfJob) {
    const std::vector<MaterialLine> materials = {{34, 100}, {35, 10}};
    const std::vector<MaterialLine> none;
    // JobPricing takes the address of a map, so these maps have to outlive the table that points
    // at them.
    const PriceMap prices = {{34, 5}, {35, 20}};
    // Lacks type 35: the known part, 200 × 5 = 1000, must not come out as the cost, so the whole
    // cost turns to -1.
    const PriceMap partial = {{34, 5}};
    const PriceMap empty;
    const JobRecipe recipe{10, materials};
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

    struct Case {
        const char* what;
        int64_t activity, runs;
        std::optional<JobRecipe> recipe;
        std::optional<JobPricing> pricing;
        ArchivedJobValues want;
    };
    const Case cases[] = {
        {"research", 3, 5, recipe, JobPricing{0, 1, &prices}, {0, 0}},
        {"copying", 5, 5, std::nullopt, std::nullopt, {0, 0}},
        {"no recipe", 1, 4, std::nullopt, JobPricing{0, 1, &prices}, {4, -1}},
        {"no scan", 1, 2, recipe, std::nullopt, {20, -1}},
        // 2 runs: 200 × 5 + 20 × 20
        {"priced", 1, 2, recipe, JobPricing{0, 1, &prices}, {20, 1400}},
        // ME 10 and a 0.99 place: 100 × 2 × 0.9 × 0.99 = 178.2 → 179; 10 × 2 × 0.891 = 17.82 → 18
        {"ME and place", 1, 2, recipe, JobPricing{10, 0.99, &prices}, {20, 179 * 5 + 18 * 20}},
        {"a price missing", 1, 2, recipe, JobPricing{0, 1, &partial}, {20, -1}},
        {"no prices", 1, 2, JobRecipe{1, materials}, JobPricing{0, 1, &empty}, {2, -1}},
        {"nothing to buy", 1, 3, JobRecipe{1, none}, JobPricing{0, 1, &prices}, {3, 0}},
        {"units saturate", 1, kMax, JobRecipe{2, none}, std::nullopt, {kMax, -1}},
    };
    for (const auto& c : cases) EXPECT_EQ(archived_job_values(c.activity, c.runs, c.recipe, c.pricing), c.want) << c.what;
}

}  // namespace
}  // namespace vantrel::domain
