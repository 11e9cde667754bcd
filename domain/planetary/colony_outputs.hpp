// What a colony makes, from the schematics its factories run and the materials it
// has an hour: the basic reader, the general reader and the factory reader of a
// colony fed by others. Pure; called by the colony check for every colony read.
#pragma once
#include "domain/planetary/pi_chain.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace vantrel::domain {

// Type id -> units an hour available to the colony.
using SupplyByType = std::map<int64_t, double>;

struct ColonyOutput {
    int64_t product = 0;
    double rate = 0;   // units an hour
    bool operator==(const ColonyOutput&) const = default;
};

struct FactoryColonyOutput {
    int64_t product = 0;
    double rate = 0;                    // 0 when the colony cannot run
    std::map<int64_t, double> consumed; // input type id -> units an hour taken at that rate
    bool operator==(const FactoryColonyOutput&) const = default;
};

// For factories making basic commodities from one raw input: each schematic run
// (one id per factory) with the rate its factories and its input's supply allow,
// ascending by product.
std::vector<std::pair<int64_t, double>> basic_colony_outputs(std::span<const int64_t> factories,
                                                             const SupplyByType& supply, const SchematicsById& by_id);

// The product of the colony's highest-tier factories, bounded by those factories
// and the raw supply only; a colony without known factories gives its largest raw
// supply. Nothing when it makes and extracts nothing.
std::optional<ColonyOutput> colony_top_output(std::span<const int64_t> factories, const SupplyByType& supply,
                                              const SchematicsById& by_id, const SchematicIndex& index,
                                              const TierByType& tiers);

// A colony working on delivered inputs: its top product, the rate its factories
// and the deliveries allow, and what it takes in at that rate. Nothing when it has
// no known factories or its chain needs raw materials.
std::optional<FactoryColonyOutput> factory_colony_output(std::span<const int64_t> factories,
                                                         const SupplyByType& delivered, const SchematicsById& by_id,
                                                         const SchematicIndex& index, const TierByType& tiers);

}  // namespace vantrel::domain
