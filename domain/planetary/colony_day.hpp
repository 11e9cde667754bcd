// What each colony makes in a day and what that is worth: the rows of colonies
// that process their own extraction, factory planets fed by their pilot's other
// colonies in the system, each colony's main product, and the value of one row
// after fees and customs. Pure; the colony check runs it over the colonies it read.
#pragma once
#include "domain/planetary/colony_outputs.hpp"
#include "domain/planetary/pi_chain.hpp"
#include "domain/planetary/pi_lookups.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantrel::domain {

// Where a colony is and who runs it.
struct ColonySite {
    int64_t character_id = 0;
    int64_t planet_id = 0;
    int64_t solar_system_id = 0;   // as the pilot's colony list gives it
    uint8_t customs_level = 0;     // the pilot's Customs Code Expertise, 0..5
    bool operator==(const ColonySite&) const = default;
};

// One product of one colony.
struct DailyRow {
    int64_t character_id = 0;
    int64_t planet_id = 0;
    int64_t product_id = 0;
    double units = 0;   // a day
    int64_t solar_system_id = 0;
    uint8_t customs_level = 0;
    bool operator==(const DailyRow&) const = default;
};

// A colony with no extractors whose factories make P2 or more from deliveries.
struct FactoryPlanet {
    ColonySite site;
    std::vector<int64_t> factories;   // schematic id of each factory pin, in pin order
};

struct ColonyRecipes {
    const SchematicsById& by_id;
    const SchematicIndex& by_output;
    const TierByType& tiers;
};

using ColonyId = std::pair<int64_t, int64_t>;                    // (character id, planet id)
using ShareKey = std::tuple<int64_t, int64_t, int64_t>;          // (character, system, product)
using ImportedInputs = std::vector<std::pair<uint8_t, double>>;  // (tier, units a day)

// The day of one run, filled colony by colony and then by the factory planets.
struct ColonyDay {
    std::vector<DailyRow> daily_rows;             // in the order made
    std::vector<FactoryPlanet> factory_planets;   // in the order met
    // Sums of fractions of each pilot's basic output in a system that factory
    // planets take; may pass 1.
    std::map<ShareKey, double> consumed_share;
    std::map<ColonyId, ImportedInputs> factory_inputs;
};

// Adds the colony's rows, or notes it as a factory planet. `rates` are the
// extractors' units an hour by product.
void classify_colony(ColonyDay& day, const ColonyRecipes& recipes, const ColonySite& site,
                     std::span<const int64_t> factories, const SupplyByType& rates, uint32_t extractors);

// Feeds the factory planets, first come first served, from their pilot's tier-1
// and tier-2 rows in the same system (never below 0), records their shares of
// the full supply and their inputs, and adds their rows.
void feed_factory_planets(ColonyDay& day, const ColonyRecipes& recipes);

struct MainProduct {
    int64_t product = 0;
    double per_day = 0;
    bool operator==(const MainProduct&) const = default;
};

// Each colony's row with the most units; of equal rows the later one.
std::map<ColonyId, MainProduct> main_products(std::span<const DailyRow> rows);

// Sets `product` and `per_day` of every record from its colony's main product;
// a colony without rows keeps no product and 0.
template <class A>
void pick_main_products(std::span<const DailyRow> rows, std::span<A> actuals) {
    const auto best = main_products(rows);
    for (A& a : actuals) {
        auto it = best.find(ColonyId{a.character_id, a.planet_id});
        if (it == best.end()) continue;
        a.product = it->second.product;
        a.per_day = it->second.per_day;
    }
}

// The price a row is valued at: the lower of the hub's lowest sell and the
// history's average when both are there and the history's is above 0, else
// whichever of them is above 0, else 0.
double pi_row_price(std::optional<double> hub_sell, std::optional<double> history);

// ISK a day of one row: sales after fees less the customs tax of its units at
// `rate`, less the consumed share of it, less 1.5 times the tax on the inputs
// its factory planet imports.
double daily_row_value(double price, double units, double fee, unsigned tier, double rate,
                       std::optional<double> consumed_share, std::span<const std::pair<uint8_t, double>> imported);

}  // namespace vantrel::domain
