// The planetary-industry report of one view as the scan builds it and the pages
// read it, and the two small picks the planner makes over its planets and factory
// assignments. The view worker stores reports; the PI pages and planner read them.
#pragma once
#include "app/planetary/scan_readers.hpp"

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
    std::map<std::string, std::string> templates;       // template name -> text
    std::vector<std::string> templates_written;
    std::string template_error;
};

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
