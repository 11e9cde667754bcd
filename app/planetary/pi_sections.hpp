// The planetary-industry page's two colony sections: "Restart due", when each
// colony's extractors stop, and "Plan check", the colonies as read beside the
// report's plan, with the helpers they share. The PI screen renders both.
#pragma once
#include "app/planetary/pi_records.hpp"
#include "app/planetary/pi_report.hpp"
#include "domain/planetary/plan_check.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kNothingToFlagRow = "<tr><td colspan=\"5\" class=\"muted\">Nothing to flag.</td></tr>";
inline constexpr std::string_view kNoColoniesReadRow =
    "<tr><td colspan=\"5\" class=\"muted\">No colonies read yet. They're read every hour (pilots need the planets "
    "permission), or press Refresh.</td></tr>";

// The check's records from the report's plan and the saved colonies on its planets.
std::vector<domain::CheckRecord> pi_check_colonies(const PiReport& report, const CheckState& saved);

// The records whose planet lies in the system (all of them with no system).
std::vector<domain::CheckRecord> pi_check_rows_in_system(std::vector<domain::CheckRecord> records,
                                                         const std::optional<std::string>& system,
                                                         const PiReport& report);

// One finding as its sentence, names as they are (the caller escapes it).
std::string pi_finding_text(const domain::CheckFinding& finding, const PiReport& report);

// A time in EVE time: "Tue 14:05" within six days of now, else "2024-03-05 14:05".
std::string format_eve_time(double t, double now);

// The sections, now read from the page clock.
std::string plan_check_section(const PiReport& report, const CheckState& saved,
                               const std::optional<std::string>& system);
std::string restart_section(const RestartState& state, double lead_hours, const std::optional<std::string>& system);

}  // namespace vantrel::app
