// The money of one manufacturing decision: one blueprint's runs priced at the
// pilots' build place (materials, job fee, hauling both ways, sales fees and
// revenue), and how much of its material value a set of types covers. The
// make-ideas scan costs every buildable item with it and ranks the results.
#pragma once
#include "domain/industry/industry_formulas.hpp"

#include <cstdint>
#include <span>
#include <unordered_set>
#include <vector>

namespace vantrel::domain {

struct BlueprintCosting {
    std::vector<MaterialLine> materials;   // base quantities of one run
    int64_t product_type_id = 0;
    int64_t product_quantity = 1;          // units one run makes
};

// Filled once per scan.
struct CostingContext {
    PriceMap material_prices;   // at the buying hub
    PriceMap adjusted_prices;   // ESI's, for the estimated item value
    PriceMap volumes;           // m³ to ship one unit
    double cost_index = 0;      // the build system's, for manufacturing
    double facility_tax = 0;    // a fraction
    double fee_rate = 0;        // sales fees, a fraction
    double per_jump = 0;        // ISK per jump of a courier load
    double load_m3 = 0;         // m³ per courier load
    double collateral_cap = 0;  // ISK per courier load
    double own_per_m3 = 0;      // ISK per m³ the player's own hauling costs
    int32_t jumps = 0;          // of the courier route
    StructureFactors factors;
};

struct CostedMaterial {
    int64_t type_id = 0;
    int64_t units = 0;
    double unit_price = 0;   // 0 when the material has no price
    bool operator==(const CostedMaterial&) const = default;
};

// Profit = revenue − (material_cost + job_fee + haul_cost + courier_cost + sales_fees).
struct ItemCosting {
    std::vector<CostedMaterial> materials;     // in blueprint order
    std::vector<int64_t> unpriced_materials;   // without a price above 0, in blueprint order
    int64_t batch_units = 0;
    double material_cost = 0;
    double job_fee = 0;
    double haul_cost = 0;      // materials to the build place
    double courier_cost = 0;   // the product to the market
    double sales_fees = 0;
    double revenue = 0;
};

// `unit_price` is what one unit of the product sells for; runs below 1 count as 1.
ItemCosting cost_item_runs(const BlueprintCosting& blueprint, int32_t me, double unit_price,
                           const CostingContext& context, int64_t runs);
ItemCosting cost_item(const BlueprintCosting& blueprint, int32_t me, double unit_price, const CostingContext& context);

struct ValueShare {
    bool all_covered = false;
    double share = 0;   // of the material value, 0..1
    bool operator==(const ValueShare&) const = default;
};

// A share is only told when every line outside the set has a price.
ValueShare material_value_share(std::span<const CostedMaterial> lines, const std::unordered_set<int64_t>& covered);

}  // namespace vantrel::domain
