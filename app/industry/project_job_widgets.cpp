/*
 * Builds the form controls and the status text that go into a job's row. Both pickers begin with
 * one shared form opening that carries the project, the action, the job and the tab to return to,
 * then add a select that submits itself on change and close the form. The waiting text depends
 * first on the job's status and, for jobs not yet started, on the pilot, the skills and the
 * blueprints. Nothing is kept between calls.
 */
#include "app/industry/project_job_widgets.hpp"

#include "app/industry/project_pieces.hpp"
#include "app/pagekit/format.hpp"
#include "domain/industry/industry_formulas.hpp"
#include "domain/trade/dates.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vantrel::app {

namespace {

// Leaves the form open: the caller must append its control and the closing tag. The action goes in
// unescaped, so pass a fixed word as both pickers do.
std::string job_form_head(uint64_t project_id, std::string_view action, const domain::Job& job,
                          std::string_view from) {
    return fmt::format(R"(<form method="post" action="/industry/project" class="inline">{})"
                       R"(<input type="hidden" name="from" value="{}"><input type="hidden" name="job" value="{}">)",
                       project_action_fields(project_id, action), html_escape(from), job.id);
}

// Gives empty text when the end date can't be read. With 90,060 seconds left it finds 25 hours and
// 1 minute and says "ends in 25 h 1 m"; 180,000 seconds is 50 hours, past the 48 hour switch, and
// reads "ends in 2 d 2 h".
std::string building_when(const domain::Job& job, double now) {
    const auto end = domain::parse_esi_datetime(job.end);
    if (!end) return {};
    const double r = *end - std::max(now, 0.0);
    // Written as a negation so that a remainder that is not a number also stops here, before the
    // casts to integers.
    if (!(r > 0)) return "finished: deliver it in game";
    const auto hours = static_cast<int64_t>(std::floor(r / 3600));
    const auto minutes = static_cast<int64_t>(std::floor(std::fmod(r, 3600) / 60));
    if (hours >= 48) return fmt::format("ends in {} d {} h", hours / 24, hours % 24);
    return fmt::format("ends in {} h {} m", hours, minutes);
}

bool invented_kind(const ProjectContext& ctx, int64_t type_id) {
    const auto it = ctx.tables->types.find(type_id);
    if (it == ctx.tables->types.end() || !it->second.meta_group) return false;
    return *it->second.meta_group == 2 || *it->second.meta_group == 14;
}

}  // namespace

std::string project_action_fields(uint64_t project_id, std::string_view action) {
    return fmt::format(R"(<input type="hidden" name="p" value="{}"><input type="hidden" name="do" value="{}">)",
                       project_id, action);
}

std::string render_job_pilot_picker(const ProjectContext& ctx, uint64_t project_id, const domain::Job& job,
                                    std::string_view from) {
    // A linked job's pilot can't be picked here; when that pilot is not among the context's
    // pilots, the result is empty.
    if (job.esi_job) {
        for (const ContextPilot& p : ctx.pilots)
            if (p.scan->character_id == job.pilot) return html_escape(p.scan->name);
        return {};
    }
    std::string out = job_form_head(project_id, "job_pilot", job, from);
    fmt::format_to(std::back_inserter(out),
                   R"~(<select name="pilot" onchange="this.form.requestSubmit()" aria-label="Pilot">)~"
                   R"(<option value="0"{}>Nobody yet</option>)",
                   job.pilot == 0 ? " selected" : "");
    for (const CapablePilot& p : capable_pilots(ctx, job.type_id))
        fmt::format_to(std::back_inserter(out), R"(<option value="{}"{}>{} ({} free)</option>)", p.character_id,
                       p.character_id == job.pilot ? " selected" : "", html_escape(p.name), p.free_slots);
    out += "</select></form>";
    return out;
}

std::string render_job_status_form(uint64_t project_id, const domain::Job& job, std::string_view from) {
    const std::string_view status = domain::project_status_word(job.status);
    std::string out = job_form_head(project_id, "job_status", job, from);
    fmt::format_to(std::back_inserter(out),
                   R"~(<select name="status" class="ip-st" data-s="{}" onchange="this.form.requestSubmit()" )~"
                   R"(aria-label="Status">)",
                   status);
    out += render_status_options(domain::kProjectStatuses, job);
    out += "</select></form>";
    return out;
}

std::string job_when_text(const ProjectContext& ctx, const domain::Job& job, double now) {
    switch (job.status) {
    case domain::ProjectStatus::building:
        return building_when(job, now);
    case domain::ProjectStatus::done:
        // Without a linked game job there is nothing left to deliver; a linked one must first read
        // as delivered.
        return !job.esi_job || job.game == "delivered" ? "in hangar" : "deliver it in game";
    case domain::ProjectStatus::selling:
    case domain::ProjectStatus::sold:
        return fmt::format("{} of {} sold", format_int_grouped(job.sold), format_int_grouped(domain::project_job_units(job)));
    case domain::ProjectStatus::planned:
    case domain::ProjectStatus::buying:
        break;
    }
    // Planned and buying jobs arrive here. The order matters: a chosen pilot settles it, and
    // missing skills are named before a missing blueprint.
    if (job.pilot != 0) return "start it in game";
    if (capable_pilots(ctx, job.type_id).empty()) return "no pilot has the skills";
    if (owned_blueprints_for(ctx, job.type_id).empty() && invented_kind(ctx, job.type_id))
        return "needs an invented copy";
    return "pick a pilot";
}

}  // namespace vantrel::app
