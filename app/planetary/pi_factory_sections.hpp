// The factory-chain sections of the planetary-industry report: for each system
// planned as extraction planets feeding factory planets, the table of P3 and P4
// it can feed with the pick form, and each pilot's factory plan with its feeders
// and trips. The report body places the result after the Money section.
#pragma once
#include "app/planetary/pi_report.hpp"
#include "app/planetary/pi_settings.hpp"

#include <string>

namespace vantrel::app {

inline constexpr std::string_view kNoFactoryOptionRow =
    R"(<tr><td colspan="11" class="muted">No profitable P3 or P4 from these planets.</td></tr>)";
inline constexpr std::string_view kNoPilotPlannedHere =
    R"(<p class="summary muted">No pilot planned here: no profitable factory chain, or their single-planet chains )"
    R"(in your other PI systems make more (below).</p>)";

// Both sections of every factory system of the report, in report order, with
// the per-pilot comparison in the first one.
std::string render_factory_sections(const PiReport& report, const PiSettings& settings);

}  // namespace vantrel::app
