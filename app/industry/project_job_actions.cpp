/*
 * Turns a project's remaining build steps into jobs and handles the form actions that change,
 * reassign or remove one. Planning runs in two passes: the first sizes each step's batches and
 * checks the job limit, the second gives them pilots and appends the jobs. Copies are used up by
 * their owners first, and what is left goes to able pilots according to their free slots. Jobs
 * leaving their in-game job hand its id back through the caller's `ignore` list.
 */
#include "app/industry/project_job_actions.hpp"

#include "app/industry/project_actions.hpp"
#include "app/pagekit/format.hpp"
#include "domain/industry/industry_formulas.hpp"
#include "domain/industry/industry_project.hpp"
#include "domain/industry/project_progress.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <unordered_set>

namespace vantrel::app {

namespace {

// The jobs not yet started: they count towards the job limit and as load on their pilot.
bool is_open(const domain::Job& j) {
    return j.status == domain::ProjectStatus::planned || j.status == domain::ProjectStatus::buying;
}

// For a of 0 or more and b above 0. Adding b - 1 first could overflow for a large a; testing the
// remainder cannot.
int64_t ceil_div(int64_t a, int64_t b) { return a / b + (a % b != 0 ? 1 : 0); }

// Who the step's unassigned batches may go to, with their free slots less the
// jobs of this project already waiting for them: the owners of an original
// among the able pilots when there are any, else every able pilot.
std::vector<std::pair<int64_t, int64_t>> batch_candidates(const ProjectContext& ctx, int64_t type,
                                                          std::span<const OwnedBlueprintFor> owned,
                                                          const std::map<int64_t, int64_t>& load) {
    std::unordered_set<int64_t> original_owners;
    for (const auto& o : owned)
        if (o.blueprint.runs == -1) original_owners.insert(o.character_id);
    const std::vector<CapablePilot> capable = capable_pilots(ctx, type);
    // Tested against the able pilots, so an original whose owner lacks the skills does not shut
    // out everyone else.
    const bool owners_only = std::ranges::any_of(
        capable, [&](const CapablePilot& p) { return original_owners.contains(p.character_id); });
    std::vector<std::pair<int64_t, int64_t>> out;
    for (const CapablePilot& p : capable) {
        if (owners_only && !original_owners.contains(p.character_id)) continue;
        const auto waiting = load.find(p.character_id);
        out.emplace_back(p.character_id,
                         domain::saturating_sub(p.free_slots, waiting == load.end() ? 0 : waiting->second));
    }
    return out;
}

}  // namespace

// The sentence spells the limit out while plan_jobs compares with kMaxProjectJobs, so the two have
// to be changed together.
std::string too_many_jobs_text(int64_t jobs) {
    return fmt::format(
        "That would be {} jobs and a project takes 1,000. Lower the units, buy more of the steps, or raise Longest "
        "job in Industry settings.",
        format_int_grouped(jobs));
}

std::string planned_jobs_text(int64_t jobs, double job_hours, int64_t without_pilot) {
    // fmt's shortest form: 24 and 1.5, never 24.0.
    std::string text = fmt::format(
        "Planned {} job(s) of at most {} h. Start them in game: they move to Building by themselves.", jobs, job_hours);
    if (without_pilot > 0)
        text += fmt::format(" {} have nobody yet: no pilot has the skills, or the blueprint is missing.", without_pilot);
    return text;
}

// Splits runs over the copies in the order given, best first, and leaves the remainder in `rest`.
// With 25 runs, 10 a job and copies of 12 and 20, the first gives batches of 10 and 2, the second
// 10 and 3, and rest is 0. With an original, or with nothing owned, all 25 go to rest.
StepBatches step_batches(int64_t left, int64_t per_job, std::span<const OwnedBlueprintFor> owned) {
    StepBatches out;
    out.per_job = std::max<int64_t>(1, per_job);
    left = std::max<int64_t>(0, left);
    const bool copies_only = !owned.empty() && std::ranges::none_of(owned, [](const OwnedBlueprintFor& o) {
                                 return o.blueprint.runs == -1;
                             });
    if (copies_only)
        for (const OwnedBlueprintFor& o : owned) {
            // A copy gives no more than its own runs and no more than is still needed; used-up
            // copies are skipped.
            const int64_t use = std::min(left, std::max<int64_t>(0, o.blueprint.runs));
            if (use <= 0) continue;
            // Full-length batches are kept as one entry with a count, so even a huge number of
            // runs takes little memory until the limit has been checked.
            if (use / out.per_job > 0) out.copies.push_back({out.per_job, use / out.per_job, o.character_id});
            if (use % out.per_job > 0) out.copies.push_back({use % out.per_job, 1, o.character_id});
            left -= use;
        }
    out.rest = left;
    return out;
}

// Must agree with the number of entries step_job_batches makes. The example of 25 runs on two
// copies counts 4, where dividing 25 by 10 would say 3; the sum saturates, so it cannot wrap round
// below the limit.
int64_t step_batch_count(const StepBatches& batches) {
    int64_t n = ceil_div(batches.rest, batches.per_job);
    for (const BatchRun& r : batches.copies) n = domain::saturating_add(n, r.count);
    return n;
}

// Writes out one entry per job, so call it only once the total is known to be within the limit.
// Copy batches carry their owner, as the copy is theirs; the rest have no pilot yet.
std::vector<JobBatch> step_job_batches(const StepBatches& batches) {
    std::vector<JobBatch> out;
    for (const BatchRun& r : batches.copies)
        for (int64_t i = 0; i < r.count; ++i) out.push_back({r.runs, r.pilot});
    for (int64_t runs : domain::runs_split_batches(batches.rest, batches.per_job, {})) out.push_back({runs, std::nullopt});
    return out;
}

// `project` should belong to `book`, since new ids are drawn from the book while the jobs go into
// the project. Being over the limit is reported before the project is touched.
Result<std::string> plan_jobs(const ProjectContext& ctx, domain::Book& book, domain::Project& project) {
    const domain::BuildPlan plan = project_build_plan(ctx, project, book);
    if (!ctx.scan) return fail(std::string(kJobsNoScanYetText));

    struct StepWork {
        // Points into `plan`, which has to stay alive until the jobs are made.
        const domain::PlanStep* step;
        std::vector<OwnedBlueprintFor> owned;
        StepBatches batches;
    };
    // Every step's batches are worked out and counted before anything is added:
    // a copy makes batches of its own, so runs ÷ per-job alone would undercount.
    std::vector<StepWork> work;
    // Jobs already open use up part of the limit; started ones do not.
    int64_t jobs = std::ranges::count_if(project.jobs, is_open);
    for (const domain::PlanStep& step : plan.steps) {
        // Only runs without a planned job are handled: 30 runs with 12 planned leave 18, so
        // repeating the action does not plan them twice.
        const int64_t left = domain::saturating_sub(step.runs, step.planned_runs);
        if (!step.make || left <= 0) continue;
        std::vector<OwnedBlueprintFor> owned = owned_blueprints_for(ctx, step.type_id);
        StepBatches batches = step_batches(left, runs_per_job(ctx, step.type_id).runs, owned);
        jobs = domain::saturating_add(jobs, step_batch_count(batches));
        work.push_back({&step, std::move(owned), std::move(batches)});
    }
    if (jobs > kMaxProjectJobs) return fail(too_many_jobs_text(jobs));

    std::map<int64_t, int64_t> load;   // pilot -> this project's jobs waiting for them
    for (const domain::Job& j : project.jobs)
        if (is_open(j)) ++load[j.pilot];
    domain::ProjectIdSource ids(book);
    const std::string created = project_now_text();
    int64_t made = 0, without_pilot = 0;
    for (const StepWork& w : work) {
        const std::vector<JobBatch> batches = step_job_batches(w.batches);
        const auto unassigned = std::ranges::count_if(batches, [](const JobBatch& b) { return !b.pilot; });
        // Asked anew for each step with the current load, so pilots filled by one step have fewer
        // slots for the next.
        const std::vector<int64_t> assigned =
            domain::assign_job_pilots(unassigned, batch_candidates(ctx, w.step->type_id, w.owned, load));
        size_t next_assigned = 0;
        for (const JobBatch& b : batches) {
            domain::Job j;
            j.id = TRY(ids.next());
            j.type_id = w.step->type_id;
            j.runs = b.runs;
            // assigned holds the pilots for the ownerless batches in order, so its index moves on
            // only for those. A pilot of 0 means nobody.
            j.pilot = b.pilot ? *b.pilot : assigned[next_assigned++];
            j.per_run = w.step->units_per_run;
            j.created = created;
            ++load[j.pilot];
            ++made;
            if (j.pilot == 0) ++without_pilot;
            project.jobs.push_back(std::move(j));
        }
    }
    // Reached when no step had runs left to plan, which is a success with its own message.
    if (made == 0) return std::string(kEveryStepPlannedText);
    return planned_jobs_text(made, ctx.settings.job_hours, without_pilot);
}

// The pointer leads into project.jobs, so adding or removing jobs makes it invalid. Null when the
// form has no usable id or the project has no such job.
domain::Job* find_project_job(const FormPairs& form, domain::Project& project) {
    const auto id = form_id(form, "job");
    if (!id) return nullptr;
    auto it = std::ranges::find(project.jobs, *id, &domain::Job::id);
    return it == project.jobs.end() ? nullptr : &*it;
}

Result<std::string> job_status(const FormPairs& form, domain::Project& project, std::vector<int64_t>& ignore) {
    domain::Job* job = find_project_job(form, project);
    if (!job) return fail(std::string(kNoJobText));
    const auto status = domain::project_status_from_str(form_field(form, "status"));
    if (!status) return fail(std::string(kNoStatusText));
    // A value comes back when the change cut the job's link to an in-game job. That id goes to
    // `ignore`; other changes succeed with an empty text.
    if (const auto unlinked = domain::set_job_status(*job, *status)) {
        ignore.push_back(*unlinked);
        return std::string(kBackToPlannedText);
    }
    return std::string();
}

Result<std::string> job_pilot(const ProjectContext& ctx, const FormPairs& form, domain::Project& project) {
    domain::Job* job = find_project_job(form, project);
    if (!job) return fail(std::string(kNoJobText));
    // A missing or unreadable pilot counts as 0, which unassigns the job and is accepted even
    // without a scan. Another id must belong to a scanned pilot.
    const int64_t pilot = form_whole_number(form, "pilot").value_or(0);
    const bool known = ctx.scan && std::ranges::any_of(ctx.scan->pilots, [&](const ScanPilot& p) {
                           return p.character_id == pilot;
                       });
    if (!known && pilot != 0) return fail(std::string(kNoSuchPilotText));
    job->pilot = pilot;
    return std::string();
}

Result<std::string> job_remove(const FormPairs& form, domain::Project& project, std::vector<int64_t>& ignore) {
    const size_t before = project.jobs.size();
    if (const auto id = form_id(form, "job")) {
        // The linked in-game ids have to be collected before the erase, which destroys the jobs
        // holding them.
        for (const domain::Job& j : project.jobs)
            if (j.id == *id && j.esi_job) ignore.push_back(*j.esi_job);
        std::erase_if(project.jobs, [&](const domain::Job& j) { return j.id == *id; });
    }
    // An unchanged size covers both a missing id and one that matches no job.
    if (project.jobs.size() == before) return fail(std::string(kNoJobText));
    return std::string(kJobRemovedText);
}

}  // namespace vantrel::app
