// Who can build the open project: each pilot able to make one of its made steps,
// once per name, with free and total manufacturing slots and the project's jobs
// they are building. The projects tab's side panel shows these rows.
#pragma once
#include "app/industry/industry_builders.hpp"
#include "app/industry/project_context.hpp"
#include "domain/industry/industry_project.hpp"
#include "domain/industry/project_records.hpp"

#include <map>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kNobodyCanBuildText =
    R"(<p class="muted small">Nobody has the skills for these steps yet.</p>)";

// Keyed by name, so a pilot able to make several steps appears once.
std::map<std::string, PilotSlots> project_pilot_slots(const ProjectContext& ctx, const domain::BuildPlan& plan,
                                                      const domain::Project& project);

// The rows of project_pilot_slots, or kNobodyCanBuildText when there are none.
std::string render_project_pilots(const ProjectContext& ctx, const domain::BuildPlan& plan,
                                  const domain::Project& project);

}  // namespace vantrel::app
