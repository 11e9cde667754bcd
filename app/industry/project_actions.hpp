// The one way a build project changes: every form of the project pages posts an
// action that runs here as one load, change and save of the project book under
// its lock, with the address to go back to and the note. Also the actions on a
// project's targets and make-or-buy choices. The /industry/project route calls
// apply_project_action; the job and upkeep actions use the field readers.
#pragma once
#include "app/industry/project_context.hpp"
#include "app/pagekit/forms.hpp"
#include "base/result.hpp"
#include "domain/industry/project_records.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kProjectListAddress = "/industry?tab=projects";
inline constexpr std::string_view kProjectJobsAddress = "/industry?tab=jobs";
inline constexpr std::string_view kProjectGoneText = "That project is gone.";
inline constexpr std::string_view kUnknownActionText = "Unknown action.";
inline constexpr std::string_view kNewProjectEmptyText = "Type what you want to build, or a name for the project.";
inline constexpr std::string_view kNothingToAddText = "Nothing to add.";
inline constexpr std::string_view kNoItemText = "No item.";
inline constexpr std::string_view kTypeANumberText = "Type a number.";
inline constexpr std::string_view kNoStepText = "No step.";

inline constexpr size_t kProjectNameChars = 80;

struct ProjectActionResult {
    std::string address;
    std::string note;   // empty: no note
    bool ok = true;
    bool operator==(const ProjectActionResult&) const = default;
};

// The first pair's value, Unicode white space trimmed; "" when there is none.
std::string form_field(const FormPairs& form, std::string_view name);
// form_field as a signed whole number / an unsigned id or index; nothing when it isn't one.
std::optional<int64_t> form_whole_number(const FormPairs& form, std::string_view name);
std::optional<uint64_t> form_id(const FormPairs& form, std::string_view name);

// "/industry?tab=projects&p={id}"
std::string project_address(uint64_t id);
// The current UTC time as the book's creation times are written.
std::string project_now_text();

// Runs the posted action under the project book lock: a failed action, load or
// save leaves the stored book as it was. Blocks; call from a blocking task.
ProjectActionResult apply_project_action(const FormPairs& form);

// One action on the loaded book: the success note (possibly empty) or the error.
// May change the address; game jobs to ignore from now on go on `ignore`.
Result<std::string> run_project_action(std::string_view action, const FormPairs& form, domain::Book& book,
                                       std::string& address, uint64_t project_id, std::vector<int64_t>& ignore);

// The target the form names: by `type` when that is a whole number, else by the
// index `i`; nothing when neither names one of the project's targets.
std::optional<size_t> find_target_row(const FormPairs& form, const domain::Project& project);

struct ResolvedItems {
    std::vector<std::pair<int64_t, int64_t>> resolved;        // (type id, quantity); a blueprint gives its product
    std::vector<std::pair<std::string, int64_t>> unresolved;  // (name as written, quantity)
    bool operator==(const ResolvedItems&) const = default;
};
ResolvedItems resolve_project_items(const ProjectContext& ctx, std::string_view text);

// Adds each (type, quantity) to the targets, raising a target already there; the
// first quantity past the limit fails and leaves every target as it was.
Status merge_targets(domain::Project& project, std::span<const std::pair<int64_t, int64_t>> items);

}  // namespace vantrel::app
