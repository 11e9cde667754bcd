// The Flips screen's Hauling tab: the last hauling scan's rows (at most 150)
// with their summary and the courier terms they rest on, the scan's progress or
// failure above them. The Flips screen renders it.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr size_t kShownHaulRows = 150;
inline constexpr std::string_view kNoHaulScanText =
    "No hauling scan yet. Rescan (above) or wait for the background job (every 30 minutes).";
inline constexpr std::string_view kNothingClearsText = "Nothing clears the bar right now.";

// Never fails; opens with "<!--waiting-->" until a scan has a result.
std::string render_haul_tab();

}  // namespace vantrel::app
