/*
 * Turns project records into HTML strings: each renderer appends to one local string and returns
 * it, changing neither the records nor any shared state. Open and archived projects take the same
 * path, first to ProjectLine values and then through plan_job_line_render, which gets the selected
 * id for both groups. Forms post to /industry/project with hidden fields that say what to do and
 * to which row. The last two functions deal in plain numbers, giving a group its heading and a
 * count its short form.
 */
#include "app/industry/project_pieces.hpp"

#include "app/industry/project_job_widgets.hpp"
#include "app/industry/project_lines.hpp"
#include "app/pagekit/format.hpp"
#include "base/ascii.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace vantrel::app {

std::string render_project_links(std::span<const domain::Project> projects, std::optional<uint64_t> selected) {
    std::vector<ProjectLine> lines;
    for (const domain::Project& p : projects)
        if (!p.archived) lines.push_back(project_line(p));
    std::string out;
    plan_job_line_render(out, lines, selected);
    return out;
}

std::string render_status_counts(std::span<const domain::ProjectStatus> statuses, const domain::Project& project) {
    std::string out;
    for (domain::ProjectStatus s : statuses) {
        // The projection compares each job's status with `s`, so the job list is scanned once per
        // status. The lower-cased word serves only as the CSS class; the visible word keeps its
        // case.
        const auto count = std::ranges::count(project.jobs, s, &domain::Job::status);
        const std::string_view word = domain::project_status_word(s);
        fmt::format_to(std::back_inserter(out), R"(<div class="s-{}"><b>{}</b>{}</div>)", ascii_lower(word), count,
                       word);
    }
    return out;
}

std::string render_status_options(std::span<const domain::ProjectStatus> statuses, const domain::Job& job) {
    std::string out;
    // `statuses` needs to include the job's own status: otherwise no option is marked and the
    // browser preselects the first one.
    for (domain::ProjectStatus s : statuses)
        fmt::format_to(std::back_inserter(out), "<option{}>{}</option>", s == job.status ? " selected" : "",
                       domain::project_status_word(s));
    return out;
}

std::string render_cost_lines(std::span<const domain::Cost> costs, size_t first_index, uint64_t project_id) {
    std::string out;
    // Starting from `first_index` lets a caller pass part of a longer list and still post
    // positions in the whole: with 3, two costs post 3 and 4.
    size_t index = first_index;
    for (const domain::Cost& c : costs) {
        // Used both as visible text and inside a double-quoted attribute, so quotes must be
        // escaped too. The browser decodes the attribute before posting, and the form sends the
        // plain label back.
        const std::string label = html_escape(c.label);
        fmt::format_to(std::back_inserter(out),
                       R"(<div class="fe-row"><span>{0} <form method="post" action="/industry/project" class="inline">)"
                       R"({1}<input type="hidden" name="i" value="{2}"><input type="hidden" name="label" value="{0}">)"
                       R"(<button class="mini" title="Remove">×</button></form></span><span>{3}</span></div>)",
                       label, project_action_fields(project_id, "cost_remove"), index, format_short_amount(c.isk));
        ++index;
    }
    return out;
}

std::string render_project_list(std::span<const domain::Project> projects, std::optional<uint64_t> open) {
    std::string out =
        R"(<section class="panel ip-list"><header><h2>Projects</h2></header><div class="scroll body">)"
        R"(<form method="post" action="/industry/project" class="ip-new"><input type="hidden" name="do" value="new">)"
        R"(<input name="name" list="ip-types" placeholder="Build what?" aria-label="What do you want to build" )"
        R"(title="An item or blueprint (e.g. Charon, Charon Blueprint, Hammerhead II x10) starts a project for it; )"
        R"(any other text is just a name" required maxlength="120" autocomplete="off">)"
        R"(<button class="btn sm">New</button></form>)";
    out += render_project_links(projects, open);
    // Gathered before anything is written, since the summary needs the count and an empty group
    // gets no fold at all.
    std::vector<ProjectLine> archived;
    for (const domain::Project& p : projects)
        if (p.archived) archived.push_back(project_line(p));
    if (!archived.empty()) {
        fmt::format_to(std::back_inserter(out), R"(<details class="ip-arch"><summary class="muted small">Archived ({})</summary>)",
                       archived.size());
        plan_job_line_render(out, archived, open);
        out += "</details>";
    }
    // The closing tags here match the scroll div and the section opened in the first literal.
    out += R"(<p class="muted small">A project is anything you want built: stock to keep topped up, a ship for )"
           R"(yourself, or goods to sell. Nothing here is a suggestion: for those, open Ideas.</p></div></section>)";
    return out;
}

std::string_view material_group_label(int group) {
    switch (group) {
    case 0: return "Parts to buy";
    case 1: return "Minerals";
    case 2: return "Planetary goods";
    case 3: return "Moon, ice and reaction materials";
    default: return "Other";
    }
}

// Above 9,999 the result is markup, so callers must not escape it. For example, -12,345 shows as
// "-12.3K" with the full number in its title.
std::string format_compact_units(int64_t n) {
    // The magnitude as unsigned so that the most negative count needs no negation in signed range.
    const uint64_t mag = n < 0 ? uint64_t{0} - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    if (mag <= 9'999) return format_int_grouped(n);
    const char* sign = n < 0 ? "-" : "";
    const auto m = static_cast<double>(mag);
    // The decimals depend on the size: 12,345 gives 12.3K, 123,456 gives 123K, 1,234,567 gives
    // 1.23M and 12,345,678 gives 12.3M. Millions are the largest unit, so five billion reads
    // 5000.0M.
    std::string shown;
    if (mag <= 99'999) shown = fmt::format("{}{:.1f}K", sign, m / 1e3);
    else if (mag <= 999'999) shown = fmt::format("{}{:.0f}K", sign, m / 1e3);
    else if (mag <= 9'999'999) shown = fmt::format("{}{:.2f}M", sign, m / 1e6);
    else shown = fmt::format("{}{:.1f}M", sign, m / 1e6);
    return fmt::format(R"(<span title="{}">{}</span>)", format_int_grouped(n), shown);
}

}  // namespace vantrel::app
