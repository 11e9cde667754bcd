// The recipe index by product, every commodity's tier, the expansion of a product into the
// raw inputs and factories one unit an hour needs, and what a planet type makes on its own.
// Called by the factory chain planner, the colony readers and the planetary scan.
#pragma once
#include "domain/planetary/pi_lookups.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string_view>
#include <unordered_map>

namespace vantrel::domain {

// Output type id -> the recipe that makes it. Only recipes that can run are held.
using SchematicIndex = std::unordered_map<int64_t, PiSchematic>;

// A later recipe with the same output replaces an earlier one. Recipes whose output
// quantity or cycle is not above 0 are left out: they make nothing, and dividing by
// them would give infinite or NaN factory counts further on.
SchematicIndex schematics_by_output(std::span<const PiSchematic> schematics);

// Raw types are tier 0; a recipe's output is one above its highest input, once every
// input has a tier. Recipes that feed each other in a loop end after (recipes + 1)
// passes, with tiers held at 255.
TierByType commodity_tiers(const TypeIdSet& raw, const SchematicIndex& index);

// What one unit an hour of a product needs (scaled by the rate asked for).
struct ChainDemand {
    std::map<int64_t, double> leaves;       // type id -> units an hour taken in
    std::map<int64_t, double> schematics;   // schematic id -> fractional factories
    bool blocked = false;                   // the gate refused a type the chain needs
    bool operator==(const ChainDemand&) const = default;
};

// Adds the demand of `rate` units an hour of `product` into `demand`, down to types no
// recipe makes. A type already on its own path through the recipes is taken as a leaf,
// so a loop of recipes ends.
void expand_chain(int64_t product, double rate, const SchematicIndex& index, ChainDemand& demand);

enum class ChainGate { leaf, refuse, expand };
using ChainGateFn = std::function<ChainGate(int64_t type_id, uint8_t tier)>;

// As expand_chain, but the gate decides for each type met (tier 0 when it has none)
// whether it is taken in, refused or made. A refusal, a type to make without a recipe
// or a type already on its own path sets `blocked`; the other branches still expand.
void expand_chain_gated(int64_t product, double rate, const SchematicIndex& index, const TierByType& tiers,
                        const ChainGateFn& gate, ChainDemand& demand);

// The raw types with everything recipes allowed on the planet type make from them.
TypeIdSet planet_type_makeable(std::string_view planet_type, std::span<const int64_t> raw, const SchematicIndex& index);

}  // namespace vantrel::domain
