/*
 * Draws the Jobs tab: a table of the pilots' manufacturing slots, then one of the open jobs in all
 * projects that aren't archived. render_jobs_tab loads the project book, the context and the time,
 * and jobs_tab_html builds the markup by passing them to one row builder per table. The row
 * builders only read what they are handed and keep nothing between requests.
 */
#include "app/industry/jobs_tab.hpp"

#include "app/industry/blueprints_panel.hpp"
#include "app/industry/idea_rows.hpp"
#include "app/industry/industry_page.hpp"
#include "app/industry/project_job_widgets.hpp"
#include "app/industry/project_store.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/page_clock.hpp"
#include "domain/industry/industry_formulas.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <vector>

namespace vantrel::app {

namespace {

// One row to be sorted. The pointers lead into the caller's projects, so these must stay in place
// until the rows are written.
struct OpenJob {
    int key = 0;
    const domain::Project* project = nullptr;
    const domain::Job* job = nullptr;
};

// What needs the player first: a finished job to deliver, then one to start.
int attention_key(domain::ProjectStatus s) {
    // Lower comes first. The switch has no default, so a compiler can warn when a new status is
    // left out; the return below it covers a value that is no enumerator.
    switch (s) {
    case domain::ProjectStatus::done: return 0;
    case domain::ProjectStatus::planned: return 1;
    case domain::ProjectStatus::buying: return 2;
    case domain::ProjectStatus::building: return 3;
    case domain::ProjectStatus::selling: return 4;
    case domain::ProjectStatus::sold: return 5;
    }
    return 5;
}

// Without a scan or pilots the table gets a single row of text. Its colspan of 5 must match the
// number of headings in jobs_tab_html.
std::string pilot_rows(std::span<const domain::Project> projects, const ProjectContext& ctx) {
    if (!ctx.scan || ctx.pilots.empty())
        return fmt::format(R"(<tr><td colspan="5" class="muted">{}</td></tr>)", kPilotsWaitingText);
    // Jobs not yet started, planned or buying, by the pilot they are meant for. A count for a
    // pilot who isn't in the context is shown in no row.
    std::unordered_map<int64_t, int64_t> planned;
    for (const domain::Project& p : projects) {
        if (p.archived) continue;
        for (const domain::Job& j : p.jobs)
            if (j.status == domain::ProjectStatus::planned || j.status == domain::ProjectStatus::buying)
                ++planned[j.pilot];
    }
    std::string out;
    for (const ContextPilot& p : ctx.pilots) {
        const int64_t slots = context_pilot_slots(ctx, p);
        const int64_t running = p.scan->running_mfg_jobs;
        const auto mine = planned.find(p.scan->character_id);
        // Free slots stop at 0: 10 slots with 4 running show 6, while 5 slots with 7 running show
        // 0 and not -2.
        fmt::format_to(std::back_inserter(out),
                       R"(<tr><td>{}</td><td class="num">{}</td><td class="num">{}</td><td class="num"><b>{}</b></td>)"
                       R"(<td class="num">{}</td></tr>)",
                       html_escape(p.scan->name), slots, running, std::max<int64_t>(0, slots - running),
                       mine == planned.end() ? 0 : mine->second);
    }
    return out;
}

// Flattens the jobs of all projects into one list, so urgency decides the order across projects
// and not within each one.
std::string job_rows(std::span<const domain::Project> projects, const ProjectContext& ctx, double now) {
    std::vector<OpenJob> open;
    for (const domain::Project& p : projects) {
        if (p.archived) continue;
        for (const domain::Job& j : p.jobs)
            if (j.status != domain::ProjectStatus::sold) open.push_back({attention_key(j.status), &p, &j});
    }
    if (open.empty()) return fmt::format(R"(<tr><td colspan="6" class="muted">{}</td></tr>)", kNoOpenJobsText);
    // Stable, so jobs of equal urgency keep the order of the projects and of the jobs in them:
    // keys 3, 0, 3, 1 become 0, 1, 3, 3 with the first 3 still ahead of the second.
    std::ranges::stable_sort(open, {}, &OpenJob::key);
    std::string out;
    for (const OpenJob& o : open) {
        const domain::Job& j = *o.job;
        // Names and the time text are plain and get escaped; the icon, the pilot picker and the
        // status form are markup already and go in as they are.
        fmt::format_to(std::back_inserter(out),
                       R"(<tr><td><a href="/industry?tab=projects&amp;p={}">{}</a></td><td>{} {} <span )"
                       R"(class="muted">x{}</span></td><td>{}</td><td class="num">{}</td><td>{}</td>)"
                       R"(<td class="small muted">{}</td></tr>)",
                       o.project->id, html_escape(o.project->name), type_icon_html(j.type_id),
                       html_escape(type_name_or_id(ctx, j.type_id)), format_int_grouped(domain::project_job_units(j)),
                       render_job_pilot_picker(ctx, o.project->id, j, kJobsTabFrom), format_int_grouped(j.runs),
                       render_job_status_form(o.project->id, j, kJobsTabFrom), html_escape(job_when_text(ctx, j, now)));
    }
    return out;
}

}  // namespace

std::string render_jobs_tab() {
    auto book = load_project_book();
    auto ctx = load_project_context();
    if (!ctx) return project_context_failure_html(ctx.error().text);
    // Read once, so the times in all rows are reckoned from the same moment.
    const double now = page_now();
    // A book that can't be loaded still leaves the pilots' table, with no jobs below it; a context
    // that can't be loaded replaces the whole tab.
    if (!book) return jobs_tab_html({}, *ctx, now);
    return jobs_tab_html(book->projects, *ctx, now);
}

std::string jobs_tab_html(std::span<const domain::Project> projects, const ProjectContext& ctx, double now) {
    std::string out =
        R"(<section class="panel"><header><h2>Pilots</h2><span class="sub">manufacturing slots, from the last )"
        R"(scan</span></header><div class="scroll"><table><thead><tr><th>Pilot</th><th class="num">Slots</th>)"
        R"(<th class="num">Running</th><th class="num">Free</th><th class="num">Planned for them</th></tr></thead>)"
        R"(<tbody>)";
    out += pilot_rows(projects, ctx);
    // These six headings set the colspan of the row job_rows gives when no job is open.
    out += R"(</tbody></table></div></section><section class="panel fill"><header><h2>Every open job</h2>)"
           R"(<span class="sub">all projects, what needs you first</span></header><div class="scroll"><table>)"
           R"(<thead><tr><th>Project</th><th>Job</th><th>Pilot</th><th class="num">Runs</th><th>Status</th>)"
           R"(<th>When</th></tr></thead><tbody>)";
    out += job_rows(projects, ctx, now);
    out += "</tbody></table></div></section>";
    return out;
}

void install_jobs_tab() {
    // The request isn't used: the tab shows the same whatever it holds.
    set_industry_part(IndustryPart::Jobs, [](const IndustryTabRequest&) { return render_jobs_tab(); });
}

}  // namespace vantrel::app
