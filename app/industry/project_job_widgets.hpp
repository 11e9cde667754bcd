// The controls and texts a project job shows wherever it is listed: the two
// hidden fields of every project form, the pilot picker, the status picker and
// the "When" text. The Jobs tab and the project panel draw their job rows with these.
#pragma once
#include "app/industry/project_context.hpp"
#include "domain/industry/project_records.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::app {

// The hidden `p` and `do` fields every form posting to the project route starts with.
std::string project_action_fields(uint64_t project_id, std::string_view action);

// A job linked to a game job shows its pilot's name only; any other gets a
// select of "Nobody yet" and the pilots able to build it. `from` names the tab
// the action returns to ("" for the project panel).
std::string render_job_pilot_picker(const ProjectContext& ctx, uint64_t project_id, const domain::Job& job,
                                    std::string_view from);

// A select of the six statuses posting the chosen status word.
std::string render_job_status_form(uint64_t project_id, const domain::Job& job, std::string_view from);

// Plain text (callers escape it) of what the job waits for; `now` in Unix seconds.
std::string job_when_text(const ProjectContext& ctx, const domain::Job& job, double now);

// Units the job makes: runs × per run (at least 1), saturating.
int64_t job_units(const domain::Job& job);

}  // namespace vantrel::app
