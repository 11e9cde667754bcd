/*
 * Converts project statuses to their words and back through one table shared by both directions.
 */
#include "domain/industry/project_status.hpp"

namespace vantrel::domain {

namespace {
// Indexed by the enumerator's number, so the words must keep the enum's declaration order.
constexpr std::array<std::string_view, 6> kWords{"Planned", "Buying", "Building", "Done", "Selling", "Sold"};
}

std::string_view project_status_word(ProjectStatus s) { return kWords[static_cast<size_t>(s)]; }

std::optional<ProjectStatus> project_status_from_word(std::string_view word) {
    for (auto s : kProjectStatuses)
        if (kWords[static_cast<size_t>(s)] == word) return s;
    return std::nullopt;
}

}  // namespace vantrel::domain
