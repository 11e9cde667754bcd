// Where a build project's job stands, in the order the project pages count and
// draw them, with the word each status is saved and shown as. The project book,
// the planner and the page pieces all use this one enumeration.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vantrel::domain {

// Declaration order is the order of counting and drawing: Done comes before Selling.
enum class ProjectStatus : std::uint8_t { planned, buying, building, done, selling, sold };

inline constexpr std::array<ProjectStatus, 6> kProjectStatuses{
    ProjectStatus::planned, ProjectStatus::buying,  ProjectStatus::building,
    ProjectStatus::done,    ProjectStatus::selling, ProjectStatus::sold};

// "Planned", "Buying", "Building", "Done", "Selling", "Sold".
std::string_view project_status_word(ProjectStatus s);

// The status whose word is exactly `word`; nothing for any other text.
std::optional<ProjectStatus> project_status_from_word(std::string_view word);

// A job is finished once it is Done, Selling or Sold.
constexpr bool project_status_finished(ProjectStatus s) { return s >= ProjectStatus::done; }

}  // namespace vantrel::domain
