/*
 * Turns a blueprint and a set of prices into the costs and revenue of a batch, and measures how
 * much of a material list's value a set of types covers. Costing one item is the batch calculation
 * with a single run. The costed lines have the form the share calculation takes, and the price of
 * 0 they carry for unpriced materials is what it reads as unknown.
 */
#include "domain/industry/item_costing.hpp"

#include <algorithm>
#include <cmath>

namespace vantrel::domain {

namespace {

double found_or_zero(const PriceMap& map, int64_t type_id) {
    auto it = map.find(type_id);
    return it == map.end() ? 0 : it->second;
}

// How many courier loads one unit fills: by volume or by collateral, whichever
// is more; a figure that is not a number (a NaN price) has no say.
double loads_per_unit(double volume, double unit_price, const CostingContext& c) {
    // A limit of 0 or less switches its measure off. With 10,000 m³ and 1,000,000,000 ISK per
    // load, a unit of 50 m³ worth 20,000,000 fills 0.005 by volume and 0.02 by value, so 0.02
    // counts.
    const double by_volume = c.load_m3 > 0 ? volume / c.load_m3 : 0;
    const double by_value = c.collateral_cap > 0 ? unit_price / c.collateral_cap : 0;
    if (std::isnan(by_value)) return std::isnan(by_volume) ? 0 : by_volume;
    if (std::isnan(by_volume)) return by_value;
    return std::max(by_volume, by_value);
}

}  // namespace

ItemCosting cost_item_runs(const BlueprintCosting& blueprint, int32_t me, double unit_price,
                           const CostingContext& context, int64_t runs) {
    runs = std::max<int64_t>(1, runs);
    ItemCosting out;
    out.materials.reserve(blueprint.materials.size());
    for (size_t i = 0; i < blueprint.materials.size(); ++i) {
        const MaterialLine& m = blueprint.materials[i];
        const int64_t units = material_amount(m.quantity, runs, me, context.factors.material);
        const double price = found_or_zero(context.material_prices, m.type_id);
        // A missing, negative or NaN price fails this test and is stored as 0, so material_cost
        // covers the priced lines only and is incomplete whenever unpriced_materials has entries.
        if (price > 0) {
            out.materials.push_back({m.type_id, units, price});
            out.material_cost += static_cast<double>(units) * price;
        } else {
            out.materials.push_back({m.type_id, units, 0});
            // One allocation however many of the rest turn out unpriced too.
            if (out.unpriced_materials.empty()) out.unpriced_materials.reserve(blueprint.materials.size() - i);
            out.unpriced_materials.push_back(m.type_id);
        }
        // Outside the price branch on purpose of the sum: an unpriced material still has to be
        // hauled.
        out.haul_cost += static_cast<double>(units) * found_or_zero(context.volumes, m.type_id) * context.own_per_m3;
    }
    out.batch_units = saturating_mul(runs, std::max<int64_t>(1, blueprint.product_quantity));
    const double batch = static_cast<double>(out.batch_units);
    // The fee rests on the base quantities, not the ME-reduced units above, and the structure's
    // reduction touches the cost index alone.
    out.job_fee = (context.cost_index * (1 - structure_cost_reduction(context.factors)) + context.facility_tax + 0.04) *
                  materials_value(blueprint.materials, context.adjusted_prices) * static_cast<double>(runs);
    const double volume = found_or_zero(context.volumes, blueprint.product_type_id);
    // Loads stay fractional: 100 units of 0.02 loads pay for 2 loads on each jump. A negative jump
    // count is taken as 0.
    out.courier_cost = (context.own_per_m3 * volume + std::max(0, context.jumps) * context.per_jump *
                                                          loads_per_unit(volume, unit_price, context)) *
                       batch;
    out.revenue = unit_price * batch;
    out.sales_fees = context.fee_rate * out.revenue;
    return out;
}

ItemCosting cost_item(const BlueprintCosting& blueprint, int32_t me, double unit_price, const CostingContext& context) {
    return cost_item_runs(blueprint, me, unit_price, context, 1);
}

ValueShare material_value_share(std::span<const CostedMaterial> lines, const std::unordered_set<int64_t>& covered) {
    if (lines.empty()) return {};
    const bool all = !covered.empty() && std::all_of(lines.begin(), lines.end(), [&](const CostedMaterial& l) {
        return covered.contains(l.type_id);
    });
    // Full coverage needs no prices, so it is answered before unpriced lines can make the share
    // unknown.
    if (all) return {true, 1.0};
    double total = 0, inside = 0;
    for (const CostedMaterial& l : lines) {
        const double value = static_cast<double>(l.units) * l.unit_price;
        total += value;
        if (covered.contains(l.type_id))
            inside += value;
        else if (l.unit_price <= 0)
            return {};   // an unpriced line outside the set leaves the share unknown
    }
    if (total <= 0) return {};
    // With 300 of 400 covered the share is 0.75. Having 0.0 as the first argument also turns a NaN
    // ratio into 0.
    return {false, std::max(0.0, inside / total)};
}

}  // namespace vantrel::domain
