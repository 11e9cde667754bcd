/*
 * Fills in the archive values step by step, returning early with kCostNotKnown when the recipe is
 * missing.
 */
#include "domain/industry/job_archive.hpp"

namespace vantrel::domain {

ArchivedJobValues archived_job_values(int64_t activity, int64_t runs, std::optional<JobRecipe> recipe,
                                      std::optional<JobPricing> pricing) {
    if (activity != kManufacturingActivityId) return {0, 0};
    if (!recipe) return {runs, kCostNotKnown};
    // Three runs of a recipe that makes 10 give 30 units; the cost stays -1 unless pricing yields
    // one.
    ArchivedJobValues out{saturating_mul(runs, recipe->product_qty), kCostNotKnown};
    if (pricing && pricing->prices)
        if (auto cost = job_material_cost(recipe->materials, runs, pricing->me, pricing->material_factor,
                                          *pricing->prices))
            out.material_cost = *cost;
    return out;
}

}  // namespace vantrel::domain
