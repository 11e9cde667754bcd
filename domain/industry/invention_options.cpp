/*
 * Works out what one invented copy costs and earns, then compares the choices by profit per unit.
 * The chance and the copy's runs are settled first, because the costs and units that follow build
 * on them. The comparison starts from inventing without a decryptor and repeats the same
 * calculation for each priced one, so the candidates differ only by decryptor. Nothing is kept
 * between calls.
 */
#include "domain/industry/invention_options.hpp"

#include "domain/industry/industry_formulas.hpp"
#include "domain/planetary/pi_numbers.hpp"

#include <algorithm>

namespace vantrel::domain {

namespace {

const double* listed_price(std::span<const std::pair<std::string, double>> prices, std::string_view name) {
    for (const auto& [n, price] : prices)
        if (n == name) return &price;
    return nullptr;
}

}  // namespace

std::optional<InventionOption> invention_option(const InventionModel& model, const Decryptor* decryptor,
                                                double decryptor_price) {
    double factor = 1.0;
    int64_t extra_runs = 0;
    int32_t me = 2, te = 4;
    if (decryptor) {
        factor = decryptor->chance_factor;
        extra_runs = decryptor->runs;
        // The base is ME 2 and TE 4, so a decryptor's ME of 3 gives 5 and one of -2 gives 0.
        me = std::clamp(2 + decryptor->me, 0, 10);
        te = std::clamp(4 + decryptor->te, 0, 20);
    } else {
        decryptor_price = 0;
    }
    const double chance =
        invention_chance(model.base_chance, model.science_a, model.science_b, model.encryption, factor);
    // Negated so that a NaN chance is refused too; past this line neither the division by chance
    // nor those by units can meet a zero.
    if (!(chance > 0) || model.units_per_run < 1) return std::nullopt;

    InventionOption o;
    if (decryptor) o.decryptor = std::string(decryptor->name);
    o.chance = chance;
    o.runs = std::max<int64_t>(1, saturating_add(model.base_runs, extra_runs));
    o.me = me;
    o.te = te;
    double inputs = decryptor_price;
    for (const PricedLine& d : model.datacores) inputs += static_cast<double>(d.quantity) * d.unit_price;
    // Failed attempts are paid for as well: at a chance of 0.4 a success takes 2.5 attempts on
    // average, so fee and inputs count 2.5 times.
    o.invention_cost =
        (0.02 * model.item_value * (model.invention_cost_index + model.facility_tax + 0.04) + inputs) / chance;
    for (const PricedLine& m : model.materials)
        o.material_cost +=
            m.unit_price * static_cast<double>(material_amount(m.quantity, o.runs, me, model.material_factor));
    const double runs = static_cast<double>(o.runs);
    // The clamp keeps the cost factor within 0..1: 0.9 scales the index by 0.9, while 1.2 counts
    // as 1. Tax and the 0.04 are not reduced.
    o.job_fee = runs * model.item_value *
                (model.manufacturing_cost_index * (1 - std::clamp(1 - model.job_cost_factor, 0.0, 1.0)) +
                 model.facility_tax + 0.04);
    o.units = saturating_mul(model.units_per_run, o.runs);
    const double units = static_cast<double>(o.units);
    const double cost = o.invention_cost + o.material_cost + o.job_fee;
    o.profit = model.unit_price * units - cost;
    o.profit_per_unit = o.profit / units;
    o.cost_per_unit = cost / units;
    return o;
}

std::optional<InventionOption> best_invention_option(const InventionModel& model,
                                                     std::span<const std::pair<std::string, double>> prices) {
    std::optional<InventionOption> best = invention_option(model, nullptr, 0);
    for (const Decryptor& d : kDecryptors) {
        const double* price = listed_price(prices, d.name);
        if (!price || !(*price > 0)) continue;
        auto option = invention_option(model, &d, *price);
        // Sales a day limit how many units sell, so what counts is profit per unit.
        if (option && (!best || !total_less(option->profit_per_unit, best->profit_per_unit))) best = std::move(option);
    }
    return best;
}

}  // namespace vantrel::domain
