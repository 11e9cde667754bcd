// The colony template text the game client loads: one line of JSON with the launchpad,
// the extractors and factories on a small circle around it, their links and routes.
// Called by the planetary scan once for every planned planet.
#pragma once
#include "domain/planetary/pi_factory.hpp"
#include "domain/planetary/pi_lookups.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::domain {

struct TemplateExtractor {
    uint64_t type_id = 0;   // the raw material it extracts
    uint32_t heads = 0;
    bool operator==(const TemplateExtractor&) const = default;
};

struct TemplateFactory {
    uint64_t schematic_id = 0;
    uint32_t count = 0;   // factories to build running it
    bool operator==(const TemplateFactory&) const = default;
};

// What one colony holds, in the order its pins are to appear.
struct ColonyTemplatePlan {
    std::vector<TemplateExtractor> extractors;
    std::vector<TemplateFactory> factories;
    bool operator==(const ColonyTemplatePlan&) const = default;
};

// The template text. Factories whose recipe is unknown are left out; a recipe without a
// tier is built as a basic facility, and a tier-4 recipe on a planet type without a
// high-tech plant as an advanced one.
std::string write_colony_template(std::string_view comment, int64_t planet_type_id, uint64_t command_center_level,
                                  const PinTypes& structures, const ColonyTemplatePlan& plan,
                                  const SchematicsById& schematics, const TierBySchematic& tiers);

// A factory planet's colony: no extractors, the planner's factories.
ColonyTemplatePlan factory_planet_plan(const FactoryPlan& plan);

// One pin on the circle of `radius` around the launchpad, at position `index` of `pins`.
std::string template_pin_json(size_t pins, double radius, uint32_t heads, size_t index, int64_t product,
                              int64_t structure);

// Five decimals without trailing zeros, keeping one decimal: 3.0, 1.5828, 3.012.
std::string template_coordinate_text(double value);

// The launchpad's links to pins first..last; none when last is below first.
std::string template_links_json(uint64_t first, uint64_t last);

}  // namespace vantrel::domain
