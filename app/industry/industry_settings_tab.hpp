// The Settings tab of the industry screen: the form behind POST
// /industry/settings with the stored choices, the build-station options from the
// last scan's asset places, and the help text. The industry page draws it.
#pragma once
#include "app/industry/industry_settings.hpp"
#include "app/industry/industry_state.hpp"

#include <string>
#include <string_view>

namespace vantrel::app {

// `scan` may be null; `hub_name` names the trade hub the share counts on.
std::string render_industry_settings_tab(const IndustrySettings& settings, const ProjectSettings& projects,
                                         const IndustryScan* scan, std::string_view hub_name);

// The tab from the stored settings, the last scan and the trade hub in force.
std::string render_industry_settings_tab_now(const IndustryScan* scan);

}  // namespace vantrel::app
