// The project actions on jobs: planning jobs for every step that still needs
// runs (split by the longest job, fed by the pilots' copies, spread over the
// pilots who can run them) and the hand corrections of one job's status, pilot
// or place in the project. run_project_action dispatches to these.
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
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kJobsNoScanYetText =
    "Still reading your pilots' skills and blueprints. Try again in a minute.";
inline constexpr std::string_view kNoJobText = "No job.";
inline constexpr std::string_view kNoStatusText = "No status.";
inline constexpr std::string_view kNoSuchPilotText = "No such pilot.";
inline constexpr std::string_view kEveryStepPlannedText = "Every step already has its jobs.";
inline constexpr std::string_view kBackToPlannedText =
    "Back to planned: the game's job it was linked to stays out of this project.";
inline constexpr std::string_view kJobRemovedText = "Job removed (the game's job, if any, keeps running).";
inline constexpr int64_t kMaxProjectJobs = 1000;

// "That would be {n} jobs and a project takes 1,000. Lower the units, ..."
std::string too_many_jobs_text(int64_t jobs);
// "Planned {n} job(s) of at most {h} h. ..." with the unassigned jobs' sentence when some are.
std::string planned_jobs_text(int64_t jobs, double job_hours, int64_t without_pilot);

// Equal batches of one size for one copy's owner.
struct BatchRun {
    int64_t runs = 0;
    int64_t count = 0;
    int64_t pilot = 0;
    bool operator==(const BatchRun&) const = default;
};

// How the runs a step still needs are batched: with only copies owned, each
// copy's runs in batches of at most `per_job` for its owner; the rest in batches
// of `per_job` for whoever is assigned. Short however many batches it stands for.
struct StepBatches {
    std::vector<BatchRun> copies;
    int64_t rest = 0;
    int64_t per_job = 1;
    bool operator==(const StepBatches&) const = default;
};
StepBatches step_batches(int64_t left, int64_t per_job, std::span<const OwnedBlueprintFor> owned);

// Every batch the step makes, one per job: the copies' and ⌈rest ÷ per_job⌉, saturating.
int64_t step_batch_count(const StepBatches& batches);

struct JobBatch {
    int64_t runs = 0;
    std::optional<int64_t> pilot;   // nothing: assigned afterwards
    bool operator==(const JobBatch&) const = default;
};
// The batches in order; call only once the count passed the job limit.
std::vector<JobBatch> step_job_batches(const StepBatches& batches);

Result<std::string> plan_jobs(const ProjectContext& ctx, domain::Book& book, domain::Project& project);
Result<std::string> job_status(const FormPairs& form, domain::Project& project, std::vector<int64_t>& ignore);
Result<std::string> job_pilot(const ProjectContext& ctx, const FormPairs& form, domain::Project& project);
Result<std::string> job_remove(const FormPairs& form, domain::Project& project, std::vector<int64_t>& ignore);

// The first job of the project whose id is field `job`; nullptr when none is.
domain::Job* find_project_job(const FormPairs& form, domain::Project& project);

}  // namespace vantrel::app
