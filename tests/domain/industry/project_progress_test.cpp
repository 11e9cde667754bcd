/*
 * Exercises the three ways a project job moves on: rows of in-game jobs, rows of sales, and a
 * status set by hand. Game rows first refresh the jobs already linked to them; an unclaimed row
 * then links to a waiting job or becomes a new job paid for by unplanned runs. Sales later fill
 * finished jobs and carry them to Selling and Sold. The functions change the Book in place and
 * return a count of updates, so many tests run the same rows twice and expect 0. Claimed ids kept
 * in the Book are what make such a repeat harmless.
 */
#include "domain/industry/project_progress.hpp"

#include "domain/industry/industry_project.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace vantrel::domain {
namespace {

constexpr int64_t kRifter = 587, kPlate = 700;
constexpr int64_t kAna = 9001, kBen = 9002;
// The fixed present for these tests. Default rows end on 5 March, before this, so even an "active"
// one counts as finished unless a test moves its end.
constexpr std::string_view kNow = "2026-03-10T12:00:00Z";
constexpr double kInf = std::numeric_limits<double>::infinity();

// The defaults matter together: the start lies after the creation date that planned() and
// project() use, so the row may be linked, and the end lies before kNow.
JobRow row(int64_t job_id, std::string status, int64_t pilot = kAna, int64_t runs = 10, int64_t type = kRifter) {
    return JobRow{.status = std::move(status),
                  .start_date = "2026-03-02T08:00:00Z",
                  .end_date = "2026-03-05T08:00:00Z",
                  .job_id = job_id,
                  .character_id = pilot,
                  .product_type_id = type,
                  .runs = runs,
                  .cost = 1500,
                  .material_cost = 90000,
                  .units_per_run = 1};
}

// A pilot of 0 means the job is assigned to nobody, which grades differently from a job assigned
// to someone else.
Job planned(uint64_t id, int64_t pilot = 0, int64_t runs = 10, int64_t type = kRifter) {
    return Job{.id = id, .type_id = type, .runs = runs, .pilot = pilot, .created = "2026-03-01T10:00:00Z"};
}

Project project(uint64_t id, std::vector<Job> jobs, std::string created = "2026-03-01T10:00:00Z") {
    return Project{.id = id, .name = "P" + std::to_string(id), .created = std::move(created), .jobs = std::move(jobs)};
}

// Runs the update with no unplanned runs, so a row can only refresh or link an existing job and
// can't append a new one.
int64_t from_jobs(Book& book, const std::vector<JobRow>& rows, std::string_view now = kNow) {
    UnplannedRuns none;
    return project_progress_from_jobs(book, rows, none, now);
}

TEST(ProjectProgress, TellsAFinishedGameJob) {
    struct Case {
        std::string status, end;
        bool finished;
    };
    // "ready" and "delivered" are finished whatever the end says, even an empty or future one.
    // "active" is finished once its end is reached, the exact second included, and an empty end
    // never counts as reached. Other words, or other letter case, aren't finished.
    const Case cases[] = {
        {"ready", "", true},
        {"delivered", "2030-01-01T00:00:00Z", true},
        {"active", "2026-03-10T12:00:00Z", true},
        {"active", "2026-03-10T12:00:01Z", false},
        {"active", "", false},
        {"paused", "2026-01-01T00:00:00Z", false},
        {"Ready", "", false},
        {"cancelled", "2026-01-01T00:00:00Z", false},
    };
    for (const auto& c : cases) {
        JobRow r = row(1, c.status);
        r.end_date = c.end;
        EXPECT_EQ(esi_job_finished(r, kNow), c.finished) << c.status << " " << c.end;
    }
}

TEST(ProjectProgress, LinkedJobsFollowTheirGameJobWithoutEverFallingBack) {
    struct Case {
        const char* why;
        ProjectStatus status;
        bool manual;
        std::string game;
        ProjectStatus want;
        bool want_manual;
    };
    // Each row gives the job's status and manual flag before, the game's word, and both values
    // after. The game may raise a status but not lower it, and a manual status holds against
    // "ready". Only a cancelled game job overrides both, sending the job back to Planned with the
    // flag cleared.
    const Case cases[] = {
        {"active before its end", ProjectStatus::planned, false, "active", ProjectStatus::building, false},
        {"ready", ProjectStatus::building, false, "ready", ProjectStatus::done, false},
        {"set by hand", ProjectStatus::building, true, "ready", ProjectStatus::building, true},
        {"never lowered", ProjectStatus::sold, false, "active", ProjectStatus::sold, false},
        {"cancelled", ProjectStatus::done, true, "cancelled", ProjectStatus::planned, false},
    };
    for (const auto& c : cases) {
        Job j = planned(2, kAna);
        j.esi_job = 77;
        j.status = c.status;
        j.manual = c.manual;
        Book book{.projects = {project(1, {j})}};
        JobRow r = row(77, c.game);
        // An end after kNow keeps the "active" rows from counting as finished; with the default
        // end the first case would come out as Done.
        r.end_date = "2026-04-01T00:00:00Z";
        EXPECT_EQ(from_jobs(book, {r}), 1) << c.why;
        const Job& got = book.projects[0].jobs[0];
        EXPECT_EQ(got.status, c.want) << c.why;
        EXPECT_EQ(got.manual, c.want_manual) << c.why;
        // The fee is refreshed in every case, also where the status is held by hand and where the
        // link is dropped by a cancellation.
        EXPECT_EQ(got.fee, 1500) << c.why;
        if (c.game == "cancelled") {
            EXPECT_FALSE(got.esi_job) << c.why;
            EXPECT_EQ(got.end, "") << c.why;
            EXPECT_EQ(got.game, "") << c.why;
        } else {
            EXPECT_EQ(got.esi_job, 77) << c.why;
            EXPECT_EQ(got.end, "2026-04-01T00:00:00Z") << c.why;
            EXPECT_EQ(got.game, c.game) << c.why;
        }
    }
}

TEST(ProjectProgress, RefreshingCopiesOnlyFiniteAmountsAndCountsOnlyRealChanges) {
    Job j = planned(2, kAna);
    j.esi_job = 77;
    j.status = ProjectStatus::building;
    j.fee = 10;
    j.material_cost = 500;
    Book book{.projects = {project(1, {j})}};
    JobRow r = row(77, "active");
    r.end_date = "2026-04-01T00:00:00Z";
    // Neither amount in this row is usable: an infinite cost and a negative material cost must
    // both leave the stored 10 and 500 alone.
    r.cost = kInf;
    r.material_cost = -1;   // not priced when archived
    // The one update comes from the end and the game word, which the job didn't have yet.
    EXPECT_EQ(from_jobs(book, {r}), 1);
    EXPECT_EQ(book.projects[0].jobs[0].fee, 10);
    EXPECT_EQ(book.projects[0].jobs[0].material_cost, 500);
    // Infinity is refused like -1 was, and since nothing else in the row differs, the job doesn't
    // count as updated.
    r.material_cost = kInf;
    EXPECT_EQ(from_jobs(book, {r}), 0) << "the same row again changes nothing";
    EXPECT_EQ(book.projects[0].jobs[0].material_cost, 500);
}

TEST(ProjectProgress, ACancelledGameJobIsNeverLinkedAgain) {
    Job j = planned(2, kAna);
    j.esi_job = 77;
    j.status = ProjectStatus::building;
    // The second planned job would be a perfect match for the row, so it shows that the cancelled
    // row isn't handed to a neighbour either.
    Book book{.projects = {project(1, {j, planned(3, kAna)})}};
    const std::vector<JobRow> rows{row(77, "cancelled")};
    EXPECT_EQ(from_jobs(book, rows), 1);
    // The first pass freed job 2 and made it Planned again. Without a guard on cancelled rows this
    // pass would link it straight back.
    EXPECT_EQ(from_jobs(book, rows), 0);
    for (const Job& got : book.projects[0].jobs) EXPECT_FALSE(got.esi_job) << got.id;
}

TEST(ProjectProgress, ANewGameJobGoesToTheBestGradedPlannedJob) {
    struct Case {
        const char* why;
        std::vector<Job> jobs;
        uint64_t winner;
    };
    // The row is for kAna with 10 runs. Grades from best to worst: same pilot and runs, same
    // pilot, no pilot, another pilot. Runs only help when the pilot matches, so 10 runs planned
    // for kBen lose to 4 runs for nobody.
    const Case cases[] = {
        {"pilot and runs before pilot alone", {planned(2, kAna, 5), planned(3, kAna, 10)}, 3},
        {"the pilot before no pilot", {planned(2, 0, 10), planned(3, kAna, 4)}, 3},
        {"no pilot before another pilot", {planned(2, kBen, 10), planned(3, 0, 4)}, 3},
        {"another pilot when nothing else", {planned(2, kBen, 10), planned(3, kBen, 10)}, 2},
        {"first in job order among equals", {planned(2, 0, 1), planned(3, 0, 2)}, 2},
    };
    for (const auto& c : cases) {
        Book book{.projects = {project(1, c.jobs)}};
        ASSERT_EQ(from_jobs(book, {row(500, "active")}), 1) << c.why;
        for (const Job& j : book.projects[0].jobs) {
            if (j.id != c.winner) {
                EXPECT_FALSE(j.esi_job) << c.why;
                continue;
            }
            // Linking overwrites the plan with what was really started: runs and pilot come from
            // the row, also when the job was planned for 4 runs or for kBen. The id and the
            // creation date stay. The status goes straight to Done because the row's end has
            // passed.
            EXPECT_EQ(j, (Job{.id = c.winner,
                              .type_id = kRifter,
                              .runs = 10,
                              .pilot = kAna,
                              .status = ProjectStatus::done,
                              .esi_job = 500,
                              .end = "2026-03-05T08:00:00Z",
                              .fee = 1500,
                              .material_cost = 90000,
                              .per_run = 1,
                              .created = "2026-03-01T10:00:00Z",
                              .game = "active"}))
                << c.why;
        }
    }
}

TEST(ProjectProgress, NewGameJobsGoToTheEarliestProjectThatMayTakeThem) {
    Job buying = planned(11, kAna);
    buying.status = ProjectStatus::buying;
    Job building = planned(21, kAna);
    building.status = ProjectStatus::building;
    // Book order differs from creation order on purpose. By date the order is 40, 20, 10, 30, and
    // 40 drops out because it is archived.
    Book book{.projects = {project(10, {buying}, "2026-03-01T09:00:00Z"),
                           project(20, {building, planned(22, kAna)}, "2026-02-01T00:00:00Z"),
                           project(30, {planned(31, kAna)}, "2026-03-03T00:00:00Z"),
                           project(40, {planned(41, kAna)}, "2026-01-01T00:00:00Z")}};
    book.projects[3].archived = true;
    book.ignored_jobs = {600};
    // Row 501 started too early for any open project and 600 is on the ignore list, so only 502
    // and 503 can be linked.
    std::vector<JobRow> rows{row(502, "active"), row(501, "active"), row(600, "active"), row(503, "active")};
    rows[0].start_date = "2026-03-04T00:00:00Z";
    rows[1].start_date = "2026-01-15T00:00:00Z";   // before every project that can take it
    rows[3].start_date = "2026-03-04T00:00:00Z";
    // 502 takes job 22 in project 20, whose other job is already Building. That leaves project 20
    // without a candidate, so 503 goes to project 10, created before project 30.
    EXPECT_EQ(from_jobs(book, rows), 2);
    EXPECT_EQ(book.projects[1].jobs[1].esi_job, 502) << "the earliest created project first";
    EXPECT_EQ(book.projects[0].jobs[0].esi_job, 503) << "a Buying job is a candidate too";
    EXPECT_FALSE(book.projects[1].jobs[0].esi_job) << "only Planned and Buying jobs are candidates";
    EXPECT_FALSE(book.projects[3].jobs[0].esi_job) << "archived";
    EXPECT_FALSE(book.projects[2].jobs[0].esi_job);
    EXPECT_EQ(from_jobs(book, rows), 0) << "linked and ignored game jobs stay claimed";

    // The default row starts on 2 March, three days before this project was created, so an
    // otherwise perfect match is refused.
    Book later{.projects = {project(1, {planned(2, kAna)}, "2026-03-05T00:00:00Z")}};
    EXPECT_EQ(from_jobs(later, {row(700, "active")}), 0) << "a game job started before the project";
}

TEST(ProjectProgress, UnplannedRunsAppendJobsWithFreshIds) {
    Book book{.projects = {project(5, {planned(9, 0, 3, kPlate)}), project(6, {})}};
    // The counter is stale on purpose: ids up to 40 are in use, so new ids must start at 41 and
    // not at 4.
    book.next_id = 4;
    book.projects[1].jobs.push_back(planned(40, 0, 1, kPlate));
    book.projects[1].jobs[0].status = ProjectStatus::done;
    // Keyed by project id and product type; the value is how many runs the plan needs that no job
    // covers yet.
    UnplannedRuns unplanned{{{5, kRifter}, 5}, {{6, kRifter}, 20}};
    JobRow first = row(801, "active", kBen, 8);
    // A row that yields 0 units per run must not create a job that makes nothing; the new job
    // below gets a per_run of 1.
    first.units_per_run = 0;
    JobRow second = row(802, "ready", kBen, 8);
    JobRow third = row(803, "active", kBen, 30);
    third.start_date = "2026-03-03T00:00:00Z";
    // No waiting job makes kRifter, so all three rows fall through to the unplanned runs. 801
    // takes project 5 from 5 to -3, which closes it. 802 takes project 6 from 20 to 12, and 803
    // with 30 runs still fits because 12 is at least 1.
    EXPECT_EQ(project_progress_from_jobs(book, std::vector<JobRow>{first, second, third}, unplanned, kNow), 3);
    EXPECT_EQ(unplanned.at({5, kRifter}), -3) << "8 runs taken from 5";
    EXPECT_EQ(unplanned.at({6, kRifter}), -18) << "20 less 8 less 30";
    ASSERT_EQ(book.projects[0].jobs.size(), 2u);
    // An appended job takes its creation date from the start of the game job, not from kNow.
    EXPECT_EQ(book.projects[0].jobs[1],
              (Job{.id = 41,
                   .type_id = kRifter,
                   .runs = 8,
                   .pilot = kBen,
                   .status = ProjectStatus::done,
                   .esi_job = 801,
                   .end = "2026-03-05T08:00:00Z",
                   .fee = 1500,
                   .material_cost = 90000,
                   .per_run = 1,
                   .created = "2026-03-02T08:00:00Z",
                   .game = "active"}));
    ASSERT_EQ(book.projects[1].jobs.size(), 3u) << "a project's unplanned runs take one game job when at least 1";
    EXPECT_EQ(book.projects[1].jobs[1].id, 42u);
    EXPECT_EQ(book.projects[1].jobs[2].id, 43u);
    EXPECT_EQ(book.next_id, 44u);
    // Seeded with the project ids because projects and jobs share one number space.
    std::set<uint64_t> ids{5, 6};
    for (const Project& p : book.projects)
        for (const Job& j : p.jobs) EXPECT_TRUE(ids.insert(j.id).second) << "id " << j.id << " given twice";
}

TEST(ProjectProgress, ARowTheBookCannotNumberStaysUnclaimed) {
    constexpr uint64_t kTop = std::numeric_limits<uint64_t>::max();
    // With kTop - 1 taken by the project, the next id would be kTop, which is never handed out.
    Book book{.projects = {project(kTop - 1, {})}};
    UnplannedRuns unplanned{{{kTop - 1, kRifter}, 5}};
    const Book before = book;
    // A refused row must leave no trace: no job, no claim, and the 5 unplanned runs not reduced,
    // so that the count isn't used up by a job that doesn't exist.
    EXPECT_EQ(project_progress_from_jobs(book, std::vector<JobRow>{row(801, "active")}, unplanned, kNow), 0);
    EXPECT_EQ(book, before);
    EXPECT_EQ(unplanned.at({kTop - 1, kRifter}), 5);
}

TEST(ProjectProgress, HandsOutConsecutiveIdsUpToTheTop) {
    constexpr uint64_t kTop = std::numeric_limits<uint64_t>::max();
    Book book{.next_id = kTop - 2};
    // The source works on the book it was given, so each id it hands out also moves book.next_id
    // forward.
    ProjectIdSource ids(book);
    EXPECT_EQ(ids.next(), kTop - 2);
    EXPECT_EQ(ids.next(), kTop - 1);
    // The counter now stands at kTop. The refusal leaves it there instead of wrapping round to 0,
    // which would give out ids already in use.
    const auto refused = ids.next();
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().text, kNoFreeProjectIdText);
    EXPECT_EQ(book.next_id, kTop);
}

// With the default per_run of 1 the runs equal the units that can be sold. The creation date is
// emptied so that only the end limits which sales fit, unless a case sets it again.
Job made(uint64_t id, int64_t units, std::string end, ProjectStatus status = ProjectStatus::done) {
    Job j = planned(id, kAna, units);
    j.status = status;
    j.end = std::move(end);
    j.created = "";
    return j;
}

// The Keep target for kPlate comes first, so a Sell target has to be found by its item and not by
// its place in the list.
Project selling(uint64_t id, std::vector<Job> jobs, Purpose purpose = Purpose::sell) {
    Project p = project(id, std::move(jobs));
    p.targets = {Target{kPlate, 1, Purpose::keep}, Target{kRifter, 40, purpose}};
    return p;
}

// The net price is per unit: 20 units at the default 1e6 book a revenue of 20e6.
SaleRow sale(int64_t id, int64_t quantity, std::string date = "2026-03-06T10:00:00Z", double net = 1e6) {
    return SaleRow{.date = std::move(date), .transaction_id = id, .type_id = kRifter, .quantity = quantity, .net_price = net};
}

TEST(ProjectProgress, SalesFillTheEarliestFinishedJobsFirst) {
    // The job that ended later stands first, so filling in list order would fail the test.
    Book book{.projects = {selling(1, {made(2, 20, "2026-03-05T09:00:00Z"), made(3, 20, "2026-03-04T09:00:00Z")})}};
    // Of the 30 units, 20 fill the job that ended on 4 March and make it Sold; the other 10 leave
    // the second job at Selling with 10 to go. Two jobs changed, hence 2.
    EXPECT_EQ(project_progress_from_sales(book, std::vector<SaleRow>{sale(70, 30)}), 2);
    const Job& later = book.projects[0].jobs[0];
    const Job& earlier = book.projects[0].jobs[1];
    EXPECT_EQ(earlier.status, ProjectStatus::sold);
    EXPECT_EQ(earlier.sold, 20);
    EXPECT_EQ(earlier.revenue, 20e6);
    EXPECT_EQ(later.status, ProjectStatus::selling);
    EXPECT_EQ(later.sold, 10);
    EXPECT_EQ(book.claimed_sales, (std::set<int64_t>{70}));
    EXPECT_EQ(project_progress_from_sales(book, std::vector<SaleRow>{sale(70, 30)}), 0) << "claimed once";
}

TEST(ProjectProgress, ASaleBooksOnlyWhereItsDateAndTheTargetsAllowIt) {
    struct Case {
        const char* why;
        std::vector<Project> projects;
        SaleRow sale;
        int64_t updates;
    };
    // Its end is empty, so the creation date on 7 March, a day after the default sale, is the only
    // thing that can refuse the sale.
    Job created_later = made(2, 5, "");
    created_later.created = "2026-03-07T00:00:00Z";
    Job no_days = made(2, 5, "short");
    // Dates are compared by day: a sale at 10:00 fits a job that ended at 23:00 the same day.
    // Amounts are checked before booking, as 5 units at 1e308 would overflow to infinity and spoil
    // the job's revenue.
    const Case cases[] = {
        {"sold before the job's end day", {selling(1, {made(2, 5, "2026-03-07T00:00:00Z")})}, sale(1, 5), 0},
        {"sold on the end day", {selling(1, {made(2, 5, "2026-03-06T23:00:00Z")})}, sale(1, 5), 1},
        {"sold before the job was planned", {selling(1, {created_later})}, sale(1, 5), 0},
        {"no day to compare", {selling(1, {no_days})}, sale(1, 5, "x"), 1},
        {"a sale without a day", {selling(1, {made(2, 5, "2026-03-01T00:00:00Z")})}, sale(1, 5, "2026"), 0},
        {"only a Keep target", {selling(1, {made(2, 5, "2026-03-01T00:00:00Z")}, Purpose::keep)}, sale(1, 5), 0},
        {"still building", {selling(1, {made(2, 5, "", ProjectStatus::building)})}, sale(1, 5), 0},
        {"already sold out", {selling(1, {made(2, 5, "", ProjectStatus::sold)})}, sale(1, 5), 0},
        {"a price that isn't finite", {selling(1, {made(2, 5, "")})}, sale(1, 5, "2026-03-06", NAN), 0},
        {"a revenue that would be infinite", {selling(1, {made(2, 5, "")})}, sale(1, 5, "2026-03-06", 1e308), 0},
        {"nothing sold", {selling(1, {made(2, 5, "")})}, sale(1, 0), 0},
        {"archived projects book too",
         {[] {
             Project p = selling(1, {made(2, 5, "")});
             p.archived = true;
             return p;
         }()},
         sale(1, 5),
         1},
    };
    for (const auto& c : cases) {
        Book book{.projects = c.projects};
        const Book before = book;
        EXPECT_EQ(project_progress_from_sales(book, std::vector<SaleRow>{c.sale}), c.updates) << c.why;
        if (c.updates == 0) {
            // Comparing the whole book also covers claimed_sales. A sale that found no place stays
            // unclaimed, so a later pass can still book it.
            EXPECT_EQ(book, before) << c.why << ": neither booked nor claimed";
        } else {
            EXPECT_EQ(book.claimed_sales, (std::set<int64_t>{1})) << c.why;
        }
    }
}

TEST(ProjectProgress, ASaleLargerThanOneProjectGoesOnToTheNext) {
    Book book{.projects = {selling(1, {made(2, 4, "")}), project(5, {made(6, 9, "")}), selling(7, {made(8, 9, "")})}};
    // The count is per booking, not per job: sale 3 puts 4 units in job 2 and 2 in job 8, then
    // sale 4 puts 7 in job 8. That makes 3 updates on two jobs.
    EXPECT_EQ(project_progress_from_sales(book, std::vector<SaleRow>{sale(3, 6), sale(4, 50, "2026-03-07")}), 3);
    EXPECT_EQ(book.projects[0].jobs[0].sold, 4);
    EXPECT_EQ(book.projects[1].jobs[0].sold, 0) << "a project without a Sell target is skipped";
    EXPECT_EQ(book.projects[2].jobs[0].sold, 9) << "2 of the first sale, 7 of the second; the rest found no job";
    EXPECT_EQ(book.projects[2].jobs[0].status, ProjectStatus::sold);
    // Sale 4 is claimed although 43 of its 50 units found no job, so that remainder isn't offered
    // again.
    EXPECT_EQ(book.claimed_sales, (std::set<int64_t>{3, 4}));
}

TEST(ProjectProgress, AStatusSetByHandKeepsOrDropsTheLink) {
    struct Case {
        std::optional<int64_t> esi_job;
        std::string game;
        ProjectStatus to;
        bool manual;
        std::optional<int64_t> unlinked;
    };
    // The manual flag is set when the chosen status disagrees with what the game says, or when no
    // game job backs it. Selling and Sold on a linked job aren't manual, as the game says nothing
    // about sales. Planned and Buying come before any game job, so they cut the link; Planned also
    // clears the flag, which leaves the job to automatic updates.
    const Case cases[] = {
        {77, "ready", ProjectStatus::done, false, std::nullopt},
        {77, "delivered", ProjectStatus::building, true, std::nullopt},
        {77, "active", ProjectStatus::building, false, std::nullopt},
        {77, "paused", ProjectStatus::done, true, std::nullopt},
        {77, "ready", ProjectStatus::selling, false, std::nullopt},
        {77, "active", ProjectStatus::sold, false, std::nullopt},
        {77, "cancelled", ProjectStatus::done, true, std::nullopt},
        {std::nullopt, "", ProjectStatus::done, true, std::nullopt},
        {std::nullopt, "", ProjectStatus::selling, true, std::nullopt},
        {77, "active", ProjectStatus::planned, false, 77},
        {77, "ready", ProjectStatus::buying, true, 77},
        {std::nullopt, "", ProjectStatus::planned, false, std::nullopt},
    };
    for (const auto& c : cases) {
        Job j = planned(2, kAna);
        j.status = ProjectStatus::building;
        j.esi_job = c.esi_job;
        j.game = c.game;
        j.end = "2026-03-05T08:00:00Z";
        j.fee = 10;
        j.material_cost = 20;
        const std::string why = c.game + " -> " + std::string(project_status_word(c.to));
        // The return value is the id of the game job that was cut loose, and empty when the link
        // stays or there was none.
        EXPECT_EQ(set_job_status(j, c.to), c.unlinked) << why;
        EXPECT_EQ(j.status, c.to) << why;
        EXPECT_EQ(j.manual, c.manual) << why;
        if (c.unlinked) {
            EXPECT_FALSE(j.esi_job) << why;
            EXPECT_EQ(j.end, "") << why;
            EXPECT_EQ(j.game, "") << why;
            // The fee and material cost came with the game job, so they go with it; keeping them
            // would count money for a job that is no longer linked.
            EXPECT_EQ(j.fee, 0) << why;
            EXPECT_EQ(j.material_cost, 0) << why;
        } else {
            EXPECT_EQ(j.esi_job, c.esi_job) << why;
            EXPECT_EQ(j.fee, 10) << why;
        }
    }
}

}  // namespace
}  // namespace vantrel::domain
