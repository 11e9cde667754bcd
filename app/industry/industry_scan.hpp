// The industry scan: every pilot's skills, standings, blueprints, assets, jobs
// and couriers read from ESI, the build place and what a job costs there,
// prices at both hubs, how fast the best items sell, the ranked make ideas and
// the names the pages show. The industry worker runs it on Rescan, on the
// half-hourly job and on the other starters.
#pragma once
#include "app/industry/industry_state.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kNoHubPricesText = "Couldn't read hub prices from Fuzzwork. Try Rescan in a minute.";
inline constexpr std::string_view kNoCostIndexNote =
    "No manufacturing cost index for the home system; job fees leave it out.";
inline constexpr std::string_view kReadingPricesText = "Reading prices…";
inline constexpr std::string_view kReadingMaterialsHubText = "Reading materials-hub prices…";

inline constexpr std::string_view kSkillsScope = "esi-skills.read_skills.v1";
inline constexpr std::string_view kStandingsScope = "esi-characters.read_standings.v1";
inline constexpr std::string_view kBlueprintsScope = "esi-characters.read_blueprints.v1";
inline constexpr std::string_view kAssetsScope = "esi-assets.read_assets.v1";
inline constexpr std::string_view kJobsScope = "esi-industry.read_character_jobs.v1";
inline constexpr std::string_view kContractsScope = "esi-contracts.read_character_contracts.v1";

inline constexpr std::string_view kAdjustedPricesKey = "industry:adjusted";
inline constexpr std::string_view kIndustrySystemsKey = "industry:systems";
inline constexpr double kIndustryListSeconds = 3600;
// An NPC station's facility tax, whatever the structure settings say.
inline constexpr double kNpcFacilityTax = 0.0025;

std::string reading_pilot_text(std::string_view name);
std::string needs_relogin_note(std::string_view name);
std::string login_unusable_note(std::string_view name);
std::string reading_hub_prices_text(std::string_view hub);
std::string no_hub_route_note(std::string_view hub);

// Where a status text goes: the industry state's progress line unless a test listens.
using ScanStatus = std::function<void(std::string_view)>;

// The whole scan; the failure is the text the page shows in place of the last
// scan's line (the previous scan stays).
std::expected<IndustryScan, std::string> load_industry_context(const ScanStatus& status = set_industry_status_text);

// Hands the scan to the industry worker.
void install_industry_scan();

}  // namespace vantrel::app
