// What a factory chain earns a day at the trade hub and what the customs offices
// take: the product's price, the revenue with surplus intermediates, the three
// taxes and the filter of plans that cover them. Called by the planetary scan.
#pragma once
#include "domain/planetary/pi_factory.hpp"
#include "domain/trade/sell_speed.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantrel::domain {

// Intermediates shipped between planets are charged at the P2 base value,
// whatever their real tier.
inline constexpr double kIntermediateBaseValue = 7200;
// Below this many units a day a surplus is rounding, not product.
inline constexpr double kSurplusFloorPerDay = 0.01;

using SellSpeeds = std::unordered_map<int64_t, trade::HistoryStats>;   // daily volume, average price

struct ChainPricing {
    const SellSpeeds& sell_speeds;
    const PriceByType& sell_prices;   // lowest sell, only types with offers
    const std::unordered_map<int64_t, std::string>& names;
    const TierByType& tiers;
    std::function<double(int64_t)> volume_of;   // m3 a unit, 0 when unknown
    const std::unordered_map<int64_t, double>& input_volumes;
    const PriceByType& surplus_prices;
    double fee_rate = 0;
};

struct ChainValue {
    std::string name;
    FactoryPlan plan;
    std::vector<std::pair<int64_t, double>> surplus;   // (type id, units a day)
    double units_per_day = 0;
    double price = 0;
    double revenue = 0;
    double surplus_value = 0;
    double feeder_tax = 0;
    double import_tax = 0;
    double product_tax = 0;
    double inputs_per_day = 0;
    double inputs_m3_per_day = 0;
    double volume = 0;
    double traded_per_day = 0;
    uint8_t tier = 3;
    // Revenue less the three customs charges.
    double net() const { return revenue - (feeder_tax + import_tax + product_tax); }
    bool operator==(const ChainValue&) const = default;
};

// The unit price of a product: the lower of its lowest sell and its average
// when both are there (the average only when above 0), else whichever there is;
// nothing when none is above 0.
std::optional<double> chain_unit_price(int64_t type_id, const SellSpeeds& sell_speeds, const PriceByType& sell_prices);

// Intermediates made beyond need, in plan order, above kSurplusFloorPerDay.
std::vector<std::pair<int64_t, double>> chain_surplus(std::span<const InputFlow> inputs);

struct ChainRowFacts {
    std::string name;
    uint8_t tier = 3;
    double price = 0;
    double traded_per_day = 0;
    double volume = 0;
};

// The i-th feeding planet pays the i-th listed rate, the rest the chain's rate.
ChainValue chain_money_row(const FactoryPlan& plan, ChainRowFacts facts,
                           const std::unordered_map<int64_t, double>& input_volumes, const PriceByType& surplus_prices,
                           std::span<const double> feeder_rates, double chain_rate, double fee_rate);

// Nothing when the product has no price above 0.
std::optional<ChainValue> value_factory_chain(const ChainPricing& pricing, const FactoryPlan& plan,
                                              std::span<const double> feeder_rates, double chain_rate);

// Kept only when the revenue is strictly above the three taxes.
bool chain_covers_costs(const ChainValue& value);

struct FactoryPlanning {
    const FactoryInputs& inputs;
    uint32_t colony_count = 0;
    uint32_t level = 0;
    double per_head_rate = 0;
};

// The candidates, in their order, that can be planned and whose revenue is
// strictly above their three taxes at the system's rate.
std::vector<ChainValue> valued_factory_plans(std::span<const int64_t> candidates, const FactoryPlanning& planning,
                                             const ChainPricing& pricing, double system_rate);

}  // namespace vantrel::domain
