/*
 * Works out a factory plan's daily money from hourly flows, so each rate is multiplied by 24 on
 * the way. value_factory_chain finds the price and gathers the facts, then chain_money_row does
 * the sums. valued_factory_plans runs that for each candidate it can plan and keeps the ones whose
 * revenue beats their taxes.
 */
#include "domain/planetary/chain_value.hpp"

#include "domain/planetary/customs_tax.hpp"

#include <algorithm>
#include <cmath>

namespace vantrel::domain {

std::optional<double> chain_unit_price(int64_t type_id, const SellSpeeds& sell_speeds, const PriceByType& sell_prices) {
    const auto s = sell_prices.find(type_id);
    const auto a = sell_speeds.find(type_id);
    double price = 0;
    if (s != sell_prices.end() && a != sell_speeds.end()) {
        // An average of 0 carries no price, so it must not win the minimum. A sell of 120 with an
        // average of 100 gives 100; with an average of 0 it gives 120.
        price = a->second.vwap > 0 ? std::min(s->second, a->second.vwap) : s->second;
    } else if (s != sell_prices.end()) {
        price = s->second;
    } else if (a != sell_speeds.end()) {
        price = a->second.vwap;
    } else {
        return std::nullopt;
    }
    // Written as a negated test so that a price that is not a number is rejected along with 0 and
    // below.
    if (!(price > 0)) return std::nullopt;
    return price;
}

std::vector<std::pair<int64_t, double>> chain_surplus(std::span<const InputFlow> inputs) {
    std::vector<std::pair<int64_t, double>> out;
    for (const InputFlow& f : inputs) {
        // Supplying 12 an hour where 10 are needed leaves 2 * 24 = 48 a day; a shortfall is cut to
        // 0 and then falls under the floor.
        const double per_day = std::max(0.0, (f.supplied - f.needed) * 24);
        if (per_day > kSurplusFloorPerDay) out.emplace_back(f.type_id, per_day);
    }
    return out;
}

ChainValue chain_money_row(const FactoryPlan& plan, ChainRowFacts facts,
                           const std::unordered_map<int64_t, double>& input_volumes, const PriceByType& surplus_prices,
                           std::span<const double> feeder_rates, double chain_rate, double fee_rate) {
    ChainValue v;
    v.name = std::move(facts.name);
    v.plan = plan;
    v.price = facts.price;
    v.tier = facts.tier;
    v.traded_per_day = facts.traded_per_day;
    v.volume = facts.volume;
    for (size_t i = 0; i < plan.feeders.size(); ++i) {
        // feeder_rates is matched to plan.feeders by position, so both must be in the same order.
        // An empty span is fine: each feeder then pays chain_rate.
        const double rate = i < feeder_rates.size() ? feeder_rates[i] : chain_rate;
        v.feeder_tax += plan.feeders[i].layout.rate * 24 * kIntermediateBaseValue * rate;
    }
    for (const InputFlow& f : plan.inputs) {
        v.inputs_per_day += f.needed * 24;
        const auto vol = input_volumes.find(f.type_id);
        // An input without a known volume adds 0 m3 but still counts in inputs_per_day, which the
        // import tax rests on.
        v.inputs_m3_per_day += f.needed * 24 * (vol != input_volumes.end() ? vol->second : 0.0);
    }
    v.surplus = chain_surplus(plan.inputs);
    for (const auto& [type_id, per_day] : v.surplus) {
        const auto p = surplus_prices.find(type_id);
        v.surplus_value += per_day * (p != surplus_prices.end() ? p->second : 0.0) * (1 - fee_rate);
    }
    v.units_per_day = plan.rate * 24;
    // surplus_value already has the fee taken off, so the factor covers the product's sales alone;
    // applying it to the sum would charge the surplus twice.
    v.revenue = (1 - fee_rate) * v.units_per_day * v.price + v.surplus_value;
    // Imports are taxed at half the rate: 100 inputs a day at a rate of 0.1 cost 7200 * 100 * 0.1
    // * 0.5 = 36,000 ISK.
    v.import_tax = kIntermediateBaseValue * v.inputs_per_day * chain_rate * 0.5;
    v.product_tax = customs_base_value(std::min<unsigned>(v.tier, 4)) * v.units_per_day * chain_rate;
    return v;
}

std::optional<ChainValue> value_factory_chain(const ChainPricing& pricing, const FactoryPlan& plan,
                                              std::span<const double> feeder_rates, double chain_rate) {
    const auto price = chain_unit_price(plan.product, pricing.sell_speeds, pricing.sell_prices);
    if (!price) return std::nullopt;
    // Lookups that miss below leave the defaults in place: an empty name, tier 3, and 0 for trade
    // and volume. A missing price alone ends the valuation.
    ChainRowFacts facts{.price = *price};
    if (auto n = pricing.names.find(plan.product); n != pricing.names.end()) facts.name = n->second;
    if (auto t = pricing.tiers.find(plan.product); t != pricing.tiers.end()) facts.tier = t->second;
    if (auto s = pricing.sell_speeds.find(plan.product); s != pricing.sell_speeds.end())
        facts.traded_per_day = s->second.daily_volume;
    // Calling an empty std::function throws, so a pricing without volume_of must skip this and
    // keep volume 0.
    if (pricing.volume_of) facts.volume = pricing.volume_of(plan.product);
    return chain_money_row(plan, std::move(facts), pricing.input_volumes, pricing.surplus_prices, feeder_rates,
                           chain_rate, pricing.fee_rate);
}

bool chain_covers_costs(const ChainValue& value) {
    return value.revenue > value.feeder_tax + value.import_tax + value.product_tax;
}

std::vector<ChainValue> valued_factory_plans(std::span<const int64_t> candidates, const FactoryPlanning& planning,
                                             const ChainPricing& pricing, double system_rate) {
    std::vector<ChainValue> out;
    for (int64_t product : candidates) {
        auto plan = plan_pi_factory(product, planning.inputs, planning.colony_count, planning.level,
                                    planning.per_head_rate);
        if (!plan) continue;
        auto value = value_factory_chain(pricing, *plan, {}, system_rate);
        if (!value) continue;
        if (chain_covers_costs(*value)) out.push_back(std::move(*value));
    }
    return out;
}

}  // namespace vantrel::domain
