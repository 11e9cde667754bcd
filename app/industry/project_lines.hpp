// Small pieces of the industry page that turn lists into markup or drawable
// records: a project's link with its job-status pips, the NPC lab systems, the
// options of a select, joined ready-made pieces and the bars of running
// manufacturing jobs. The Projects, Jobs and Blueprints tabs and the slot board call them.
#pragma once
#include "app/pagekit/fragments.hpp"
#include "domain/industry/project_records.hpp"
#include "domain/industry/project_status.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::app {

// Jobs per status, in the enumeration's order.
using StatusCounts = std::array<int64_t, domain::kProjectStatuses.size()>;
StatusCounts count_job_statuses(std::span<const domain::ProjectStatus> statuses);

// The pip of the first status at or after `cursor` that has jobs, with `cursor`
// moved past it; nothing once no status is left.
std::optional<std::string> job_line_next(const StatusCounts& counts, size_t& cursor);
// `first` with the pips of every status from `cursor` on appended.
std::string job_line_fold(std::string first, const StatusCounts& counts, size_t cursor);
// One pip per status that has jobs; empty when none has.
std::string render_status_pips(const StatusCounts& counts);

// What a project's link shows of it.
struct ProjectLine {
    std::string name;
    uint64_t id = 0;
    size_t target_count = 0;
    std::vector<domain::ProjectStatus> job_statuses;
};
// A saved project as its link shows it.
ProjectLine project_line(const domain::Project& project);
// One link per project, in order; the selected one is marked.
void plan_job_line_render(std::string& out, std::span<const ProjectLine> projects, std::optional<uint64_t> selected);

struct LabSystemRow {
    std::string name;
    double security = 0;
    int32_t jumps = 0;   // from the build system
    std::string operation;
};
void render_lab_system_rows(std::string& out, std::span<const LabSystemRow> rows);

// Options whose labels come from data (names), so they are escaped.
void render_select_options(std::string& out, std::span<const std::pair<int64_t, std::string>> items, int64_t current);

// One option per project that is not archived: the id as value, the escaped name.
void render_project_options(std::string& out, std::span<const domain::Project> projects);
// The same options for projects the page chose, archived ones included.
void render_project_option_refs(std::string& out, std::span<const domain::Project* const> projects);

// Appends the second text of each pair, in order.
void concat_html_pieces(std::string& out, std::span<const std::pair<std::string, std::string>> pieces);

// One running manufacturing job as the jobs table stores it.
struct RunningJob {
    int64_t character_id = 0;
    std::string start_date;
    std::string end_date;
    std::optional<int64_t> product_type_id;
    int64_t runs = 0;
    double material_cost = 0;
};
// A running job ready to draw on the slot board.
struct RunningJobBar {
    std::string end_date;   // as stored
    std::string label;      // not escaped
    int64_t character_id = 0;
    double start_hours = 0;   // from now, negative in the past
    double end_hours = 0;
    double material_cost = 0;
    bool operator==(const RunningJobBar&) const = default;
};
// The jobs whose dates read and whose end lies after `now` (Unix seconds), each
// labelled with its product's name; the date texts move over rather than copy.
std::vector<RunningJobBar> running_job_bars(std::vector<RunningJob> jobs, double now, const NameTable& type_names);

}  // namespace vantrel::app
