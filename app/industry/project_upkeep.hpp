// The project actions that keep a project itself in order: its name and build
// place, archiving and reopening, deleting, and its extra costs, with the reader
// of the ISK amounts users type. run_project_action dispatches to these.
#pragma once
#include "app/pagekit/forms.hpp"
#include "base/result.hpp"
#include "domain/industry/project_records.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kProjectSavedText = "Saved.";
inline constexpr std::string_view kIskAmountText = "Type an ISK amount like 1.5m.";
inline constexpr std::string_view kNoCostText = "No cost.";
inline constexpr std::string_view kCostChangedText = "That cost changed; look again.";
inline constexpr std::string_view kOtherCostLabel = "Other";
inline constexpr size_t kCostLabelChars = 60;
inline constexpr double kIskAmountLimit = 1e15;

// "1.5m", "250k ISK", "1,234,567", "2b": at least 0 and below 1e15; a comma is
// only ever a thousands separator. Nothing for anything else.
std::optional<double> parse_isk_amount(std::string_view text);

Result<std::string> edit_project(const FormPairs& form, domain::Project& project);
std::string archive_project(domain::Project& project, bool archived);
// Removes the project, its linked game jobs going on `ignore`.
std::string delete_project(domain::Book& book, uint64_t project_id, std::vector<int64_t>& ignore);
Result<std::string> add_project_cost(const FormPairs& form, domain::Project& project);
Result<std::string> remove_project_cost(const FormPairs& form, domain::Project& project);

}  // namespace vantrel::app
