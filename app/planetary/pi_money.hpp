// The Money part of the planetary-industry page for one report: the system
// report's money and chain sections. The PI screen places it below the plan check.
#pragma once
#include "app/planetary/pi_report.hpp"
#include "app/planetary/pi_settings.hpp"

#include <string>

namespace vantrel::app {

// Empty until the report's money sections are drawn.
std::string render_pi_report(const PiReport& report, const PiSettings& settings);

}  // namespace vantrel::app
