/*
 * Builds a ColonyDay in two passes and then puts values on its rows. classify_colony has to see
 * the colonies first, because feed_factory_planets takes its supply from the rows they added and
 * its work list from the factory planets they left. Run the feeding pass once per day, since
 * another call would append the factory rows again. main_products, pi_row_price and
 * daily_row_value keep no state and work on what they are given.
 */
#include "domain/planetary/colony_day.hpp"

#include "domain/planetary/customs_tax.hpp"

#include <algorithm>
#include <cmath>

namespace vantrel::domain {

namespace {

std::optional<uint8_t> tier_of(const TierByType& tiers, int64_t type) {
    auto it = tiers.find(type);
    return it == tiers.end() ? std::nullopt : std::optional(it->second);
}

void add_row(ColonyDay& day, const ColonySite& site, int64_t product, double per_hour) {
    day.daily_rows.push_back(DailyRow{site.character_id, site.planet_id, product, per_hour * 24, site.solar_system_id,
                                      site.customs_level});
}

using Supply = std::map<std::pair<int64_t, int64_t>, SupplyByType>;   // (character, system) -> product -> an hour

}  // namespace

// A colony ends in one of three ways: put off as a factory planet, given a row per basic recipe,
// or given a single row for its top output. The last also takes colonies without known factories
// and those that make tier 2 or more while still extracting.
void classify_colony(ColonyDay& day, const ColonyRecipes& recipes, const ColonySite& site,
                     std::span<const int64_t> factories, const SupplyByType& rates, uint32_t extractors) {
    bool known = false;
    uint8_t top_tier = 0;
    for (int64_t id : factories) {
        auto it = recipes.by_id.find(id);
        if (it == recipes.by_id.end()) continue;
        known = true;
        // A product without a tier counts as 0 here, so it can't turn a colony into a factory
        // planet or a basic one.
        top_tier = std::max(top_tier, tier_of(recipes.tiers, it->second.output_id).value_or(0));
    }
    if (known && extractors == 0 && top_tier >= 2) {
        day.factory_planets.push_back(FactoryPlanet{site, {factories.begin(), factories.end()}});
        return;
    }
    if (known && top_tier == 1) {
        const auto outputs = basic_colony_outputs(factories, rates, recipes.by_id);
        // If one of two recipes runs, both rows stay, even the one at 0. If neither runs, just the
        // first is kept, which is the lowest product id because the outputs come sorted.
        const bool any = std::ranges::any_of(outputs, [](const auto& o) { return o.second > 0; });
        // Stopped extractors still leave the colony its product, at 0 units.
        const size_t kept = any ? outputs.size() : std::min<size_t>(outputs.size(), 1);
        for (size_t i = 0; i < kept; ++i) add_row(day, site, outputs[i].first, outputs[i].second);
        return;
    }
    if (auto out = colony_top_output(factories, rates, recipes.by_id, recipes.by_output, recipes.tiers))
        add_row(day, site, out->product, out->rate);
}

void feed_factory_planets(ColonyDay& day, const ColonyRecipes& recipes) {
    Supply supply;
    // The supply is summed before any factory row is added, so what one factory planet makes is
    // never offered to another.
    for (const DailyRow& row : day.daily_rows) {
        const auto tier = tier_of(recipes.tiers, row.product_id);
        // An empty optional differs from both numbers, so a product of unknown tier is skipped
        // too.
        if (tier != 1 && tier != 2) continue;
        supply[{row.character_id, row.solar_system_id}][row.product_id] += row.units / 24;
    }
    // Two copies are needed: remaining shrinks as planets take their part, while supply stays
    // whole as the base for the shares.
    Supply remaining = supply;
    for (const FactoryPlanet& planet : day.factory_planets) {
        const ColonySite& site = planet.site;
        const std::pair<int64_t, int64_t> key{site.character_id, site.solar_system_id};
        auto left = remaining.find(key);
        const SupplyByType available = left != remaining.end() ? left->second : SupplyByType{};
        const auto out =
            factory_colony_output(planet.factories, available, recipes.by_id, recipes.by_output, recipes.tiers);
        // A planet whose output can't be worked out takes nothing from the supply and gets neither
        // inputs nor a row.
        if (!out) continue;
        const auto full = supply.find(key);
        ImportedInputs& inputs = day.factory_inputs[{site.character_id, site.planet_id}];
        inputs.clear();
        for (const auto& [input, consumed] : out->consumed) {
            if (left != remaining.end())
                if (auto it = left->second.find(input); it != left->second.end())
                    it->second = std::max(it->second - consumed, 0.0);
            // Shares are measured against the full supply. Of 100 units an hour, a first planet
            // taking 60 and a second taking the last 40 add 0.6 and 0.4; measured against the
            // remainder, the second would count as 1.
            if (full != supply.end())
                if (auto it = full->second.find(input); it != full->second.end() && it->second > 0)
                    day.consumed_share[{site.character_id, site.solar_system_id, input}] += consumed / it->second;
            inputs.emplace_back(tier_of(recipes.tiers, input).value_or(1), consumed * 24);
        }
        add_row(day, site, out->product, out->rate);
    }
}

std::map<ColonyId, MainProduct> main_products(std::span<const DailyRow> rows) {
    std::map<ColonyId, MainProduct> best;
    for (const DailyRow& row : rows) {
        auto [it, added] = best.try_emplace({row.character_id, row.planet_id}, MainProduct{row.product_id, row.units});
        if (!added && row.units >= it->second.per_day) it->second = MainProduct{row.product_id, row.units};
    }
    return best;
}

double pi_row_price(std::optional<double> hub_sell, std::optional<double> history) {
    const bool history_counts = history && *history > 0;
    // std::min would return a first argument that is not a number, so that case is sorted out
    // before the comparison.
    if (hub_sell && history_counts) return std::isnan(*hub_sell) ? *history : std::min(*hub_sell, *history);
    if (hub_sell) return *hub_sell > 0 ? *hub_sell : 0;
    return history_counts ? *history : 0;
}

double daily_row_value(double price, double units, double fee, unsigned tier, double rate,
                       std::optional<double> consumed_share, std::span<const std::pair<uint8_t, double>> imported) {
    double value = price * units * (1 - fee) - units * customs_base_value(tier) * rate;
    // The share scales sales and customs tax together, as units used up by a factory planet are
    // not sold: a share of 0.6 leaves 40% of the value. It must come before the import loop, whose
    // charges are not reduced by it.
    if (consumed_share) value *= 1 - std::clamp(*consumed_share, 0.0, 1.0);
    for (const auto& [input_tier, units_a_day] : imported) {
        const double x = units_a_day * customs_base_value(std::min<unsigned>(input_tier, 4)) * rate;
        // Half the tax for bringing the input in plus the full tax once more: an x of 1,000 takes
        // off 1,500.
        value -= x * 0.5 + x;
    }
    return value;
}

}  // namespace vantrel::domain
