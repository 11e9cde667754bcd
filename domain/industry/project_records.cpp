/*
 * Turns purposes into their saved words and back through one table, and computes a job's units.
 */
#include "domain/industry/project_records.hpp"

#include "domain/industry/industry_formulas.hpp"

#include <algorithm>

namespace vantrel::domain {

namespace {
// Indexed by the enum's value, so the order must match `Purpose`.
constexpr std::array<std::string_view, 2> kWords{"Keep", "Sell"};
}

std::string_view purpose_word(Purpose p) { return kWords[static_cast<size_t>(p)]; }

std::optional<Purpose> purpose_from_word(std::string_view word) {
    for (auto p : kPurposes)
        if (kWords[static_cast<size_t>(p)] == word) return p;
    return std::nullopt;
}

// 10 runs with `per_run` 0 give 10 units.
int64_t project_job_units(const Job& job) { return saturating_mul(job.runs, std::max<int64_t>(job.per_run, 1)); }

}  // namespace vantrel::domain
