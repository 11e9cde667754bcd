// The industry jobs archive: every pilot's industry jobs, finished ones
// included, kept in the user database with each manufacturing job's material
// cost, so the ledger, the slot board, project progress and the finances can
// value what was built. The `industry-sync` job runs it.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kDatabaseUnopenedText = "Couldn't open the database.";

// "{name} jobs: {error}"
std::string pilot_jobs_failed_text(std::string_view name, std::string_view error);
// "Saving job {job_id}: {error}"
std::string saving_job_failed_text(int64_t job_id, std::string_view error);

// One full sync; the problems met, one sentence each. A sync started while
// another runs does nothing and gives no problems. A manufacturing job keeps the
// first material cost of 0 or more it was stored with; status, end date and fee
// follow every reply.
std::vector<std::string> sync_industry_jobs();

// The step the `industry-sync` job runs after the sync (the build projects'
// progress); an empty function leaves none. What it gives back is dropped.
using IndustrySyncFollowUp = std::function<std::vector<std::string>()>;
void set_industry_sync_follow_up(IndustrySyncFollowUp step);

// Registers the sync and its follow-up with the `industry-sync` job.
void install_industry_sync();

}  // namespace vantrel::app
