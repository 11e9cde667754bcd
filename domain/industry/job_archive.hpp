// What the job archive stores for one industry job beside ESI's own fields: the
// units it makes and the cost of the materials it consumed, or the mark that
// the cost is not known yet. The industry jobs sync calls it.
#pragma once
#include "domain/industry/industry_formulas.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace vantrel::domain {

inline constexpr int64_t kManufacturingActivityId = 1;
// The stored material cost of a manufacturing job whose materials have no price yet.
inline constexpr double kCostNotKnown = -1;

// The static data's manufacturing recipe of the job's blueprint.
struct JobRecipe {
    int64_t product_qty = 1;
    std::span<const MaterialLine> materials;
};

// What the last scan knew about the job's build: the blueprint copy's ME, the
// build place's material multiplier and the material prices.
struct JobPricing {
    int32_t me = 0;
    double material_factor = 1;
    const PriceMap* prices = nullptr;
};

struct ArchivedJobValues {
    int64_t units = 0;
    double material_cost = 0;
    bool operator==(const ArchivedJobValues&) const = default;
};

// Research, copying and every other activity make no units and cost nothing
// here. A manufacturing job makes runs × the recipe's quantity (runs alone
// without a recipe) and costs its materials, or kCostNotKnown without a recipe,
// without pricing or while a material lacks a price.
ArchivedJobValues archived_job_values(int64_t activity, int64_t runs, std::optional<JobRecipe> recipe,
                                      std::optional<JobPricing> pricing);

}  // namespace vantrel::domain
