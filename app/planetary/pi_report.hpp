// The planetary-industry report of one view as the scan builds it and the pages
// read it, and the two small picks the planner makes over its planets and factory
// assignments. The view worker stores reports; the PI pages and planner read them.
#pragma once
#include "app/planetary/scan_readers.hpp"
#include "domain/planetary/chain_value.hpp"
#include "domain/planetary/pi_plan_rules.hpp"
#include "domain/planetary/planet_chain_rows.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace vantrel::app {

struct PilotColony {
    int64_t planet_id = 0;
    std::string planet_name;   // known once the planned systems' planets are
    std::string planet_type;   // ESI's word
    int64_t upgrade_level = 0;
    int64_t num_pins = 0;
    bool operator==(const PilotColony&) const = default;
};

// Planet type word -> count.
using CommandCenterCounts = std::map<std::string, int64_t>;

struct PiPilot {
    std::string name;
    int64_t character_id = 0;
    std::string key;                   // the key of the pilot's candidate setups
    int64_t command_center_level = 0;  // Command Center Upgrades, 0..5
    int64_t colony_limit = 1;          // 1 + Interplanetary Consolidation
    uint8_t customs_level = 0;         // Customs Code Expertise, 0..5
    std::vector<PilotColony> colonies;
    // Planetary-commodity assets: system id -> type name -> quantity. System 0
    // holds what sits in a container in space, -1 what has no known system.
    std::map<int64_t, std::map<std::string, int64_t>> assets_by_system;
    CommandCenterCounts command_centers_here;
    CommandCenterCounts command_centers_in_space;
    CommandCenterCounts command_centers_unplaced;
    // The planned systems' goods summed, and the in-space and unplaced entries.
    std::map<std::string, int64_t> assets_here;
    std::map<std::string, int64_t> assets_in_space;
    std::map<std::string, int64_t> assets_unplaced;
    bool assets_read = false;
};

struct PiSystem {
    std::string name;
    double security = 0;
};

struct PiPlanet {
    std::string name;
    std::string planet_type;
    int64_t planet_id = 0;
    size_t system_index = 0;
    std::optional<double> own_tax;
    double tax_rate = 0;   // own_tax, else the system's office rate
};

// A system planned: its rate row, and the jumps from the hub when a route exists.
struct SystemYield {
    SystemRateRow row;
    std::optional<int32_t> jumps;
    bool has_route() const { return jumps.has_value(); }
};

// What a single-planet plan carries beside its product line.
struct SinglePlanetFigures {
    domain::ColonyLayout layout;
    std::string planet_type;
    int64_t units_per_head = 0;
    bool operator==(const SinglePlanetFigures&) const = default;
};
using SinglePlanetRow = ProductLine<SinglePlanetFigures>;
// A single-planet row charged one planet's export tax.
using ChainCandidate = domain::PlanetChainRow<SinglePlanetRow>;

struct FactorySystemPlan {
    size_t system_index = 0;
    std::string lowered_name;
    std::string caption;                        // whom the options are sized for
    std::vector<domain::ChainValue> options;    // best net first
    std::vector<domain::UnmakeableProduct> unmakeable;
    std::vector<int64_t> makeable;              // type-id order
    std::optional<int64_t> chosen_product;      // the user's pick for the system
    std::string chosen_name;
    bool chosen_makeable = false;
};

struct PilotChoice {
    size_t pilot_index = 0;
    std::string product_name;   // empty when no factory chain pays
    double factory_total = 0;
    double single_total = 0;
};

// One feeding planet of a planned chain.
struct FeederRow {
    size_t planet_index = 0;
    int64_t product = 0;            // the P2 it ships
    std::string product_name;
    domain::ColonyLayout layout;
    std::vector<uint32_t> heads;
    double units_a_day = 0;
    double unit_volume = 0;
    double office_rate = 0;
};

struct PlannedChain {
    size_t pilot_index = 0;
    size_t factory_system = 0;      // into factory_system_plans
    size_t factory_planet = 0;      // into planets
    std::vector<size_t> extraction_planets;
    domain::ChainValue value;
    std::vector<FeederRow> feeders;
    double possible_an_hour = 0;    // what the factory planet alone could make
    double planned_an_hour = 0;
    int64_t slots_left = 0;         // the pilot's colonies the chain leaves free
    std::vector<std::string> template_names;
};

struct PlannedColony {
    size_t pilot_index = 0;
    size_t planet_index = 0;
    ChainCandidate row;
    std::string template_name;
};

struct PiReport {
    double scanned_at = 0;     // Unix seconds
    double scan_seconds = 0;
    std::string systems_label;
    std::vector<PiSystem> systems;
    std::vector<PiPlanet> planets;
    std::vector<PiPilot> pilots;
    std::map<int64_t, MeasuredYield> measured_yields;   // by solar system id
    std::vector<std::string> scan_warnings;             // in the order they arose
    int64_t command_center_level = 5;
    std::vector<SystemYield> system_yields;             // one per entry of systems
    // Every valued single-planet plan, by yield, level and planet type.
    domain::SinglePlanetRows<SinglePlanetRow> single_planet_rows;
    // Chains by (system index, planet type word), best first.
    std::map<std::pair<size_t, std::string>, std::vector<ChainCandidate>> chains_by_type;
    std::map<int64_t, std::vector<ChainCandidate>> chains_by_planet;   // at command_center_level
    // The plan check's candidates by (pilot key, planet id); a pilot's key is
    // its command-centre level.
    std::map<std::pair<std::string, int64_t>, std::vector<ChainCandidate>> plan_candidates;
    std::vector<FactorySystemPlan> factory_system_plans;
    std::vector<PilotChoice> pilot_choices;
    std::vector<PlannedChain> planned_chains;
    std::vector<PlannedColony> planned_colonies;
    std::vector<domain::ProgrammeFigures> programme_figures;
    double own_programme_days = 7;
    std::map<std::string, double> command_center_prices;   // planet type word -> lowest sell
    std::string hub_name;
    double fee_rate = 0;
    std::map<int64_t, double> raw_prices;
    std::map<int64_t, double> product_prices;
    domain::NamesById type_names;
    domain::SchematicsById schematics;
    domain::TierBySchematic schematic_tiers;
    std::map<std::string, std::string> templates;       // template name -> text
    std::vector<std::string> templates_written;
    std::string template_error;
};

// The template names a planned chain's factory planet and feeders are filed
// under (a type without a name reads as empty). The planner writes templates
// under these names; the factory plan boxes look their files up.
struct ChainTemplateNames {
    std::string factory;
    std::vector<std::string> feeders;   // one per feeder row
};
ChainTemplateNames planned_chain_template_names(const PlannedChain& chain, const PiReport& report);

// A type's name from the names read with the schematics, "" when it has none.
std::string pi_type_name(const domain::NamesById& names, int64_t id);

// The best Customs Code Expertise among the report's pilots with a command
// centre level above 0: the level the high-sec NPC part is figured at.
int64_t report_customs_level(const PiReport& report);

struct PiFactoryAssignment {
    size_t pilot_index = 0;
    int64_t factory_planet_id = 0;
    std::vector<int64_t> extraction_planet_ids;
};

// Among the planets of that system and type word not yet used by this plan, the
// least used one (lowest index among equals); marks it used and counts it.
std::optional<size_t> pick_feeding_planet(std::span<const PiPlanet> planets, size_t system_index,
                                          std::string_view planet_type, std::set<size_t>& used,
                                          std::map<size_t, int64_t>& use_counts);

struct FreeColonies {
    std::set<int64_t> occupied;
    int64_t free = 0;
};

// Per pilot index, the planets its (last) assignment occupies and the colonies left.
std::map<size_t, FreeColonies> factory_free_colonies(std::span<const PiFactoryAssignment> assignments,
                                                     std::span<const PiPilot> pilots);

}  // namespace vantrel::app
