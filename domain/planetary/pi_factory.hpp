// The factory chain planner: how a colony fits its command centre's power grid and CPU,
// which P2 each planet type can feed, why a product cannot be planned, and the plan of a
// factory planet fed by feeder planets. Called by the planetary scan for every pilot,
// system and product, and for single-planet chains.
#pragma once
#include "domain/planetary/pi_chain.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::domain {

struct GridLimits {
    double power = 0;   // MW
    double cpu = 0;     // tf
};
// By Command Center Upgrades level 0..5; higher levels use level 5's row.
inline constexpr std::array<GridLimits, 6> kCommandCenterGrid = {{
    {6000, 1675}, {9000, 7057}, {12000, 12136}, {15000, 17215}, {17000, 21315}, {19000, 25415},
}};
GridLimits command_center_grid(uint32_t level);

struct StructureCost {
    double power = 0;
    double cpu = 0;
};
inline constexpr StructureCost kLaunchpadCost{700, 3600};
inline constexpr StructureCost kExtractorCost{2600, 400};
inline constexpr StructureCost kExtractorHeadCost{550, 110};
inline constexpr StructureCost kBasicFacilityCost{800, 200};
inline constexpr StructureCost kAdvancedFacilityCost{700, 500};
inline constexpr StructureCost kHighTechPlantCost{400, 1100};
inline constexpr StructureCost kLinkCost{55, 75};

struct ExtractorSlot {
    int64_t type_id = 0;
    uint32_t heads = 0;
    bool operator==(const ExtractorSlot&) const = default;
};

struct FactorySlot {
    int64_t schematic_id = 0;
    uint32_t count = 0;
    bool operator==(const FactorySlot&) const = default;
};

// One colony: a command centre, a launchpad and one extractor per raw material.
struct ColonyLayout {
    std::vector<ExtractorSlot> extractors;   // ascending by type id
    std::vector<FactorySlot> factories;      // ascending by schematic id
    double rate = 0;                         // units of the product an hour
    double power_used = 0;
    double cpu_used = 0;
    double power_limit = 0;
    double cpu_limit = 0;
    bool operator==(const ColonyLayout&) const = default;
};

// The factory planet: factories and launchpads only.
struct FactoryLayout {
    std::vector<FactorySlot> factories;   // ascending by schematic id
    double rate = 0;
    double power_used = 0;
    double cpu_used = 0;
    double power_limit = 0;
    double cpu_limit = 0;
    uint32_t launchpads = 1;
    bool operator==(const FactoryLayout&) const = default;
};

struct FeederOption {
    std::string planet_type;
    ColonyLayout layout;   // making `product` at the highest rate its command centre allows
    int64_t product = 0;   // the P2 it ships to the factory planet
    bool operator==(const FeederOption&) const = default;
};

struct InputFlow {
    int64_t type_id = 0;
    double needed = 0;     // units an hour at the plan's rate
    double supplied = 0;   // units an hour from all feeders together
    bool operator==(const InputFlow&) const = default;
};

struct FactoryPlan {
    std::string factory_planet_type;
    FactoryLayout factory;
    std::vector<FeederOption> feeders;   // by planet type word (byte order), then product
    std::vector<InputFlow> inputs;       // ascending by type id
    int64_t product = 0;
    double rate = 0;                     // units of the product an hour, above 0
    double factory_capacity = 0;         // the most the factory planet alone could make
    bool operator==(const FactoryPlan&) const = default;
};

struct ChainBlocker {
    enum class Kind { not_a_chain, missing_inputs, no_factory_planet };
    Kind kind = Kind::not_a_chain;
    std::vector<int64_t> missing_inputs;   // P2 type ids, ascending; only with missing_inputs
    bool operator==(const ChainBlocker&) const = default;
};

using ResourcesByPlanetType = std::map<std::string, TypeIdSet, std::less<>>;

// A system's model as the scan builds it.
struct FactoryInputs {
    SchematicIndex index;
    TierByType tiers;
    TierBySchematic schematic_tiers;
    ResourcesByPlanetType resources_by_planet_type;
    // (planet type word, planets of that type in the system), in the scan's order;
    // entries with 0 planets count for nothing, and a repeated word by its later entry.
    std::vector<std::pair<std::string, uint32_t>> planet_type_list;
};

// One unit an hour of the product as the factory planet makes it: P2 are taken in, P3
// and above are made there, and needing a P1 or raw material at the factory blocks it.
ChainDemand factory_chain_demand(int64_t product, const FactoryInputs& inputs);

// Planet type word -> the P2 it can make from its own raw materials.
std::map<std::string, TypeIdSet, std::less<>> planet_type_feeder_products(const FactoryInputs& inputs);

// Nothing when the product can be planned in the system.
std::optional<ChainBlocker> factory_chain_blocker(int64_t product, const FactoryInputs& inputs);

struct Coverage {
    double smallest = 0;   // product units an hour the supply supports
    double sum = 0;
    bool operator==(const Coverage&) const = default;
};
// Supply over need for every leaf, each capped at `cap`. A leaf that needs nothing
// limits nothing and is passed over.
Coverage chain_coverage(const std::map<int64_t, double>& supply, const std::map<int64_t, double>& leaves, double cap);

// One planet making `product` from its raw materials at the highest rate the command
// centre of `level` holds, with `per_head_rate` raw units a head an hour.
std::optional<ColonyLayout> colony_layout_for(int64_t product, const SchematicIndex& index,
                                              const TierBySchematic& schematic_tiers, uint32_t level,
                                              double per_head_rate);

// The factory planet for `rate` units an hour, when it fits; 0 launchpads count as 1.
std::optional<FactoryLayout> factory_layout_at(const ChainDemand& demand, const TierBySchematic& schematic_tiers,
                                               uint32_t level, double rate, uint32_t launchpads);
// The factory planet at the highest rate that fits.
std::optional<FactoryLayout> factory_max_rate(const ChainDemand& demand, const TierBySchematic& schematic_tiers,
                                              uint32_t level, uint32_t launchpads);

// The factory planet type and feeder planets making the most of `product` an hour for a
// pilot with `colony_limit` colonies; nothing when no setup makes any.
std::optional<FactoryPlan> plan_pi_factory(int64_t product, const FactoryInputs& inputs, uint32_t colony_limit,
                                           uint32_t level, double per_head_rate);

// A planet of `planet_type` with raw materials `raw` making `product` alone; nothing when
// the planet type cannot make it.
std::optional<ColonyLayout> single_planet_plan(std::string_view planet_type, std::span<const int64_t> raw,
                                               int64_t product, const SchematicIndex& index,
                                               const TierBySchematic& schematic_tiers, uint32_t level,
                                               double per_head_rate);

}  // namespace vantrel::domain
