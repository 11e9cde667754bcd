// The research part of the Blueprints tab: which originals to research next and
// how long that takes, where the pilots can research and who does it best. The
// industry page draws it under the pilots' blueprints from the last scan.
#pragma once
#include "app/industry/industry_state.hpp"
#include "app/industry/project_lines.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kUntrainedResearcherText = "an untrained pilot";
inline constexpr std::string_view kNoProfitableOriginalsText =
    "None of your blueprint originals make a profit right now.";
// NPC labs further than this from the home system are not offered.
inline constexpr int32_t kLabJumpLimit = 8;
inline constexpr size_t kLabSystemsShown = 6;

// One original as the research list orders it.
struct ResearchBlueprint {
    std::string_view owner;   // the pilot's name
    const OwnedBlueprint* blueprint = nullptr;
};

// Unfinished research first, then owner name in byte order, then the highest ME.
bool cmp_blueprints_research_first(const ResearchBlueprint& a, const ResearchBlueprint& b);

// The high-security systems with a laboratory station within kLabJumpLimit of
// the home system, nearest first, one row per system, at most kLabSystemsShown;
// none without the static data or the star map.
std::vector<LabSystemRow> nearest_lab_systems(int64_t home_system);

// The "Where to research" entries: the scan's research structures, then the labs.
std::string render_research_places(const IndustryScan& scan);

std::string render_research_section(const IndustryScan& scan);

}  // namespace vantrel::app
