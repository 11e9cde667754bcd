// The planetary-industry scan's reading pass: every pilot's skills, colonies,
// planetary goods and extractors into one report, with progress and notes. Only
// the view worker runs it; the asset climb is offered apart for its benchmark.
#pragma once
#include "app/planetary/pi_planning.hpp"
#include "app/planetary/pi_report.hpp"
#include "base/result.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vantrel::app {

inline constexpr std::string_view kPiReadingExtractorsText = "Reading your extractors…";
inline constexpr int kMaxContainerSteps = 10;
inline constexpr double kStructureCacheSeconds = 86'400;

std::string pi_reading_text(std::string_view name);
std::string pi_needs_login_note(std::string_view name);
std::string pi_sign_in_note(std::string_view name, std::string_view error);
std::string pi_skills_lost_note(std::string_view name);
std::string pi_skills_last_known_note(std::string_view name);

struct PiAsset {
    int64_t item_id = 0;
    int64_t type_id = 0;
    int64_t location_id = 0;
    std::string location_type;
    int64_t quantity = 0;
};

// A location's solar system, or nothing when it can't be found.
using LocationSystemFn = std::function<std::optional<int64_t>(int64_t location_id)>;

struct ClimbedAssets {
    std::map<int64_t, std::map<std::string, int64_t>> by_system;   // 0: in space, -1: unplaced
    std::map<int64_t, CommandCenterCounts> command_centers;         // same keys
};

// Climbs each counted item through the pilot's containers (at most
// kMaxContainerSteps) to a place and sums it there. `commodities` names the
// planetary goods by type id; `all_names` names every type, for command centers.
ClimbedAssets pi_climb_assets(std::span<const PiAsset> items,
                              const std::unordered_map<int64_t, std::string>& commodities,
                              const std::unordered_map<int64_t, std::string>& all_names, const LocationSystemFn& system_of);

// Builds the report of a view: nothing for every saved system, else that system.
Result<PiReport> pi_scan_run(const std::optional<std::string>& view);

// Tests: the planning stage's reads in place of the real ones; nothing restores them.
void set_pi_planning_services_for_tests(std::optional<PlanningServices> services);

// Tests: the wait before the one retry of a pilot's sign-in.
void set_pi_scan_sleep_for_tests(std::function<void(std::chrono::milliseconds)> sleep);

}  // namespace vantrel::app
