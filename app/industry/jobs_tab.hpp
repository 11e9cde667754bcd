// The Jobs tab of the industry page: each scanned pilot's manufacturing slots
// with the project jobs planned for them, and every open job of every active
// project, what needs the player first, with its pilot and status controls.
// The industry page draws it for the tab `jobs`.
#pragma once
#include "app/industry/project_context.hpp"
#include "domain/industry/project_records.hpp"

#include <span>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kPilotsWaitingText = "Pilots load with the first industry scan.";
inline constexpr std::string_view kNoOpenJobsText = "No open jobs in your projects.";
// What every job control of this tab sends as `from`, so the action comes back here.
inline constexpr std::string_view kJobsTabFrom = "jobs";

// From the saved book, a fresh project context and the page clock; never fails.
std::string render_jobs_tab();

// The tab for these projects (archived ones included), context and Unix time.
std::string jobs_tab_html(std::span<const domain::Project> projects, const ProjectContext& ctx, double now);

// Registers the tab's body with the industry page.
void install_jobs_tab();

}  // namespace vantrel::app
