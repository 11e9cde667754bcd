// How build projects follow the game: which of the pilots' manufacturing jobs
// belongs to which planned project job, how linked jobs move on, which wallet sale
// is booked against which finished job, and what a status set by hand does to a
// link. The progress refresh and the project job actions call these on a loaded book.
#pragma once
#include "base/result.hpp"
#include "domain/industry/project_records.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace vantrel::domain {

// One manufacturing job of the game as the jobs archive holds it.
struct JobRow {
    std::string status;       // "active", "paused", "ready", "delivered", "cancelled", ...
    std::string start_date;
    std::string end_date;
    int64_t job_id = 0;
    int64_t character_id = 0;
    int64_t product_type_id = 0;
    int64_t runs = 0;
    double cost = 0;
    double material_cost = 0;
    int64_t units_per_run = 1;   // the product's blueprint, at least 1
    bool operator==(const JobRow&) const = default;
};

// One sale from the wallet archive, priced after the seller's fees.
struct SaleRow {
    std::string date;
    int64_t transaction_id = 0;
    int64_t type_id = 0;
    int64_t quantity = 0;
    double net_price = 0;   // a unit's price after sales tax and broker fee
    bool operator==(const SaleRow&) const = default;
};

// (project id, product type) -> runs the project's plan still has to make beyond
// its planned jobs; the linking of new game jobs draws it down.
using UnplannedRuns = std::map<std::pair<uint64_t, int64_t>, int64_t>;

// Hands out new ids as repeated allocate_project_id would, the book read once:
// the first from allocate_project_id, the rest one after another, `next_id` kept
// past the last. Fails with kNoFreeProjectIdText rather than reach 2^64-1.
class ProjectIdSource {
public:
    explicit ProjectIdSource(Book& book) : book_(book) {}
    Result<uint64_t> next();

private:
    Book& book_;
    bool started_ = false;
};

// Units a job makes: runs x per_run (per_run below 1 counts 1), saturating.
int64_t project_job_units(const Job& job);

// True for "ready" and "delivered", and for "active" once its end date has come.
bool esi_job_finished(const JobRow& row, std::string_view now);

// Refreshes linked jobs from their rows, then links each unclaimed game job to a
// planned job of the earliest project that can take it (appending a job where
// only the plan's unplanned runs want it). Returns the number of changes.
int64_t project_progress_from_jobs(Book& book, std::span<const JobRow> rows, UnplannedRuns& unplanned,
                                   std::string_view now);

// Books each unclaimed sale against the finished jobs of the projects that sell
// its type, earliest end first, and claims the sales that booked anything.
// Returns the number of job updates.
int64_t project_progress_from_sales(Book& book, std::span<const SaleRow> sales);

// The user's own status for the job; the game job it unlinked, if any.
std::optional<int64_t> set_job_status(Job& job, ProjectStatus status);

}  // namespace vantrel::domain
