// Small pieces of the projects and jobs tabs over the project book: the project
// list and links, job-status counts and options, cost rows with remove forms,
// shopping-group headings and large unit counts written short.
#pragma once
#include "domain/industry/project_records.hpp"
#include "domain/industry/project_status.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vantrel::app {

// One link per project that is not archived; the one whose id is `selected` is marked.
std::string render_project_links(std::span<const domain::Project> projects, std::optional<uint64_t> selected);

// One count box per status in `statuses`, zero counts included.
std::string render_status_counts(std::span<const domain::ProjectStatus> statuses, const domain::Project& project);

// Options without a value attribute, so the select posts the status word itself.
std::string render_status_options(std::span<const domain::ProjectStatus> statuses, const domain::Job& job);

// One row per cost, numbered from `first_index`, each with a form that removes it by index and label.
std::string render_cost_lines(std::span<const domain::Cost> costs, size_t first_index, uint64_t project_id);

// The left panel: the New form, the open projects' links, then the archived ones folded away.
std::string render_project_list(std::span<const domain::Project> projects, std::optional<uint64_t> open);

// The heading of a shopping-list group (material_group's key; anything past 3 is "Other").
std::string_view material_group_label(int group);

// Up to 9,999 grouped; above that a short "K"/"M" form titled with the full count.
std::string format_compact_units(int64_t n);

}  // namespace vantrel::app
