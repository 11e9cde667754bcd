/*
 * Turns lists into markup appended to the caller's string, and running jobs into records ready to
 * draw. For a project link, the job statuses are counted into an array indexed by status, and a
 * cursor then walks that array to give one pip per status in use. Names and labels are escaped
 * where they enter markup, while pips and ready-made pieces go in as they are. The functions share
 * no state beyond the output string and the cursor passed to them.
 */
#include "app/industry/project_lines.hpp"

#include "app/pagekit/format.hpp"
#include "base/ascii.hpp"
#include "domain/trade/dates.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

namespace vantrel::app {

namespace {

constexpr double kSecondsPerHour = 3600;

std::string_view plural_s(int64_t n) { return n == 1 ? "" : "s"; }

}  // namespace

// The status value itself is the index, with no range check, so the enumeration must run from 0 in
// the same order as kProjectStatuses.
StatusCounts count_job_statuses(std::span<const domain::ProjectStatus> statuses) {
    StatusCounts counts{};
    for (domain::ProjectStatus s : statuses) ++counts[static_cast<size_t>(s)];
    return counts;
}

// With counts 2, 0, 0, 3, 0, 0 and the cursor at 0, the first call returns the pip for index 0 and
// leaves the cursor at 1. The second skips two empty statuses, returns index 3 and leaves 4; the
// third runs to the end and returns nothing.
std::optional<std::string> job_line_next(const StatusCounts& counts, size_t& cursor) {
    while (cursor < counts.size()) {
        // Moved on before the count is tested, so empty statuses can't stall the loop and a
        // returned one isn't drawn again.
        const size_t at = cursor++;
        if (counts[at] <= 0) continue;
        const std::string_view word = domain::project_status_word(domain::kProjectStatuses[at]);
        // The flex weight is the job count, so three jobs make a pip three times as wide as one
        // job does.
        return fmt::format(R"(<i class="s-{}" style="flex:{}" title="{} {}"></i>)", ascii_lower(word), counts[at],
                           counts[at], word);
    }
    return std::nullopt;
}

// Takes the cursor by value, so the caller's own position stays where it was.
std::string job_line_fold(std::string first, const StatusCounts& counts, size_t cursor) {
    while (auto pip = job_line_next(counts, cursor)) first += *pip;
    return first;
}

std::string render_status_pips(const StatusCounts& counts) {
    size_t cursor = 0;
    std::optional<std::string> first = job_line_next(counts, cursor);
    return first ? job_line_fold(std::move(*first), counts, cursor) : std::string{};
}

ProjectLine project_line(const domain::Project& project) {
    ProjectLine line{project.name, project.id, project.targets.size(), {}};
    line.job_statuses.reserve(project.jobs.size());
    for (const domain::Job& job : project.jobs) line.job_statuses.push_back(job.status);
    return line;
}

// Appends to the text already in `out`. With no project selected, the comparison with the empty
// optional is false for each link and none is marked.
void plan_job_line_render(std::string& out, std::span<const ProjectLine> projects, std::optional<uint64_t> selected) {
    for (const ProjectLine& p : projects) {
        const StatusCounts counts = count_job_statuses(p.job_statuses);
        const auto jobs = static_cast<int64_t>(p.job_statuses.size());
        std::string summary;
        std::string pips;
        if (jobs > 0) {
            const auto finished = std::ranges::count_if(p.job_statuses, domain::project_status_finished);
            summary = fmt::format("{} of {} done", finished, format_count(jobs, "job"));
            pips = render_status_pips(counts);
        } else {
            const auto targets = static_cast<int64_t>(p.target_count);
            summary = fmt::format("{} item{}, no jobs yet", targets, plural_s(targets));
            // A single pip without a status class fills the bar of a project that has no jobs.
            pips = R"(<i style="flex:1"></i>)";
        }
        fmt::format_to(std::back_inserter(out),
                       R"(<a class="ip-proj{}" href="/industry?tab=projects&amp;p={}"><b>{}</b>)"
                       R"(<span class="muted small">{}</span><span class="ip-pips">{}</span></a>)",
                       selected == p.id ? " on" : "", p.id, html_escape(p.name), html_escape(summary), pips);
    }
}

void render_lab_system_rows(std::string& out, std::span<const LabSystemRow> rows) {
    for (const LabSystemRow& r : rows)
        fmt::format_to(std::back_inserter(out),
                       R"(<dt>{} · {}<br><span class="muted small">NPC lab · {} jump{} · {}</span></dt>)"
                       R"(<dd>ME · TE · copy</dd>)",
                       html_escape(r.name), html_escape(r.operation), r.jumps, plural_s(r.jumps),
                       format_decimal(r.security, 1));
}

// Pass a `current` that matches no id to leave every option unmarked.
void render_select_options(std::string& out, std::span<const std::pair<int64_t, std::string>> items, int64_t current) {
    for (const auto& [id, label] : items)
        fmt::format_to(std::back_inserter(out), R"(<option value="{}"{}>{}</option>)", id,
                       id == current ? " selected" : "", html_escape(label));
}

namespace {
void render_project_option(std::string& out, const domain::Project& project) {
    fmt::format_to(std::back_inserter(out), R"(<option value="{}">{}</option>)", project.id, html_escape(project.name));
}
}  // namespace

void render_project_options(std::string& out, std::span<const domain::Project> projects) {
    for (const auto& p : projects)
        if (!p.archived) render_project_option(out, p);
}

// The pointers are followed without a test, so none may be null.
void render_project_option_refs(std::string& out, std::span<const domain::Project* const> projects) {
    for (const auto* p : projects) render_project_option(out, *p);
}

// The texts are not escaped here: they must already be finished markup.
void concat_html_pieces(std::string& out, std::span<const std::pair<std::string, std::string>> pieces) {
    for (const auto& piece : pieces) out += piece.second;
}

// Takes the jobs by value so their date texts can be moved out. A job that began two hours ago and
// ends in three gets the hours -2 and 3; a job that hasn't begun yet has a positive start.
std::vector<RunningJobBar> running_job_bars(std::vector<RunningJob> jobs, double now, const NameTable& type_names) {
    std::vector<RunningJobBar> bars;
    bars.reserve(jobs.size());
    for (RunningJob& job : jobs) {
        const auto start = domain::parse_esi_datetime(job.start_date);
        const auto end = domain::parse_esi_datetime(job.end_date);
        // Drops a job if either date can't be read or its end is not after `now`, so the result
        // may be shorter than the input.
        if (!start || !end || !(*end > now)) continue;
        // A job without a product takes the same path as a product with no known name: both are
        // labelled "Job".
        const NameTable::const_iterator name =
            job.product_type_id ? type_names.find(*job.product_type_id) : type_names.end();
        // Both dates were parsed above, so moving the end text out at this point loses nothing.
        bars.push_back({std::move(job.end_date),
                        fmt::format("{} ×{} run{}", name == type_names.end() ? std::string_view{"Job"} : name->second,
                                    job.runs, plural_s(job.runs)),
                        job.character_id, (*start - now) / kSecondsPerHour, (*end - now) / kSecondsPerHour,
                        job.material_cost});
    }
    return bars;
}

}  // namespace vantrel::app
