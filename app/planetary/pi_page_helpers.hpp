// Small pieces the planetary-industry page's sections share: which systems are
// planned without factory planets, a pilot's candidate setups on a planet as the
// plan check wants them, and the bold count cells of the tables.
#pragma once
#include "app/planetary/pi_report.hpp"
#include "app/planetary/pi_settings.hpp"
#include "domain/planetary/plan_check.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

// True when the name, lower-cased over all of Unicode and not trimmed, is not a
// factory system.
bool is_chain_system(const PiSettings& settings, std::string_view name);

// The planner's setups for the pilot on the planet, best first, from the
// report's candidates under the first pilot row with that character id; empty
// when the pilot or the planet's options are missing.
std::vector<domain::PlanCandidate> plan_candidates_for(const PiReport& report, int64_t pilot, int64_t planet);

// A schematic's name in the report, else its id.
std::string pi_schematic_name(const PiReport& report, int64_t id);

// `<b class="{class}">{count}</b> {escaped name}`; empty for a count of 0.
std::string count_cell(std::string_view css_class, uint64_t count, std::string_view name);

}  // namespace vantrel::app
