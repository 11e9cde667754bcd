// The Projects tab with a Rifter project open beside two more, planned from a
// scan of two pilots (one with a hull part building) and priced at one hub,
// for the browser tests of the tab. The hangars hold what the caller says.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

namespace vantrel::test {

inline constexpr int64_t kProjectTritanium = 34, kProjectPyerite = 35;
inline constexpr int64_t kProjectBuildStation = 60003760, kProjectAwayStation = 60008494;

// Location -> type -> units.
using ProjectHangars = std::unordered_map<int64_t, std::unordered_map<int64_t, int64_t>>;

std::string rifter_projects_tab(const ProjectHangars& hangars);

}  // namespace vantrel::test
