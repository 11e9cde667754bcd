#include "domain/industry/project_progress.hpp"

#include "domain/industry/industry_formulas.hpp"
#include "domain/industry/industry_project.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <numeric>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vantrel::domain {

namespace {

constexpr uint64_t kTopId = std::numeric_limits<uint64_t>::max();

bool is_open(ProjectStatus s) { return s == ProjectStatus::planned || s == ProjectStatus::buying; }

// Only finite amounts may enter the book: the save refuses any other.
void copy_finite(double& into, double value) {
    if (std::isfinite(value)) into = value;
}
double finite_or_zero(double value) { return std::isfinite(value) ? value : 0.0; }

ProjectStatus status_for(const JobRow& row, std::string_view now) {
    return esi_job_finished(row, now) ? ProjectStatus::done : ProjectStatus::building;
}

struct PairHash {
    size_t operator()(const std::pair<int64_t, int64_t>& p) const noexcept {
        return std::hash<uint64_t>{}(static_cast<uint64_t>(p.first) * 0x9E3779B97F4A7C15ULL ^
                                     static_cast<uint64_t>(p.second));
    }
};

// The open, unlinked jobs of one project making one type, queued in job order
// by how well they could match a row. A queue's front may be a job linked since:
// it is popped when met, so each job leaves each queue once.
struct Candidates {
    std::unordered_map<std::pair<int64_t, int64_t>, std::deque<size_t>, PairHash> by_pilot_runs;
    std::unordered_map<int64_t, std::deque<size_t>> by_pilot;
    std::deque<size_t> all;
};

std::optional<size_t> front_free(std::deque<size_t>& queue, const std::vector<Job>& jobs) {
    while (!queue.empty() && jobs[queue.front()].esi_job) queue.pop_front();
    if (queue.empty()) return std::nullopt;
    return queue.front();
}

// The lowest grade wins (0: the row's pilot and runs, 1: its pilot, 2: no pilot,
// 3: another pilot), the first in job order among equals: each queue keeps job
// order, and when no job has the row's pilot or none, every free job has another.
std::optional<size_t> best_candidate(Candidates& c, const std::vector<Job>& jobs, const JobRow& row) {
    if (auto it = c.by_pilot_runs.find({row.character_id, row.runs}); it != c.by_pilot_runs.end())
        if (auto j = front_free(it->second, jobs)) return j;
    if (auto it = c.by_pilot.find(row.character_id); it != c.by_pilot.end())
        if (auto j = front_free(it->second, jobs)) return j;
    if (auto it = c.by_pilot.find(0); it != c.by_pilot.end())
        if (auto j = front_free(it->second, jobs)) return j;
    return front_free(c.all, jobs);
}

// The day a text starts with, when it is long enough to hold one.
std::optional<std::string_view> day_of(std::string_view text) {
    if (text.size() < 10) return std::nullopt;
    return text.substr(0, 10);
}

bool sale_date_allows(const Job& job, std::string_view sale_date) {
    const auto end_day = day_of(job.end), created_day = day_of(job.created);
    if (!end_day && !created_day) return true;
    const auto sale_day = day_of(sale_date);
    if (!sale_day) return false;
    const std::string_view later = !end_day ? *created_day : !created_day ? *end_day : std::max(*end_day, *created_day);
    return later <= *sale_day;
}

}  // namespace

Result<uint64_t> ProjectIdSource::next() {
    if (!started_) {
        const uint64_t id = TRY(allocate_project_id(book_));
        started_ = true;
        return id;
    }
    // After an allocation the book's largest id is next_id - 1, so the next id
    // allocate_project_id would give is next_id itself, refused at the top value.
    if (book_.next_id >= kTopId) return fail(std::string(kNoFreeProjectIdText));
    return book_.next_id++;
}

int64_t project_job_units(const Job& job) { return saturating_mul(job.runs, std::max<int64_t>(job.per_run, 1)); }

bool esi_job_finished(const JobRow& row, std::string_view now) {
    if (row.status == "ready" || row.status == "delivered") return true;
    return row.status == "active" && !row.end_date.empty() && std::string_view(row.end_date) <= now;
}

int64_t project_progress_from_jobs(Book& book, std::span<const JobRow> rows, UnplannedRuns& unplanned,
                                   std::string_view now) {
    int64_t changes = 0;

    std::unordered_set<int64_t> claimed(book.ignored_jobs.begin(), book.ignored_jobs.end());
    for (const Project& p : book.projects)
        for (const Job& j : p.jobs)
            if (j.esi_job) claimed.insert(*j.esi_job);

    std::unordered_map<int64_t, const JobRow*> by_id;
    by_id.reserve(rows.size());
    for (const JobRow& r : rows) by_id.insert_or_assign(r.job_id, &r);

    for (Project& p : book.projects)
        for (Job& j : p.jobs) {
            if (!j.esi_job) continue;
            const auto found = by_id.find(*j.esi_job);
            if (found == by_id.end()) continue;
            const JobRow& row = *found->second;
            const Job before = j;
            j.game = row.status;
            copy_finite(j.fee, row.cost);
            j.end = row.end_date;
            if (row.material_cost > 0) copy_finite(j.material_cost, row.material_cost);
            if (row.status == "cancelled") {
                j.esi_job.reset();
                j.end.clear();
                j.game.clear();
                j.manual = false;
                j.status = ProjectStatus::planned;
            } else if (!j.manual) {
                j.status = std::max(j.status, status_for(row, now));
            }
            if (j != before) ++changes;
        }

    // Each game job once, as its last row gives it, in start order.
    std::vector<const JobRow*> fresh;
    for (const JobRow& r : rows)
        if (by_id.at(r.job_id) == &r && !claimed.contains(r.job_id) && r.status != "cancelled") fresh.push_back(&r);
    if (fresh.empty()) return changes;
    std::ranges::stable_sort(fresh, [](const JobRow* a, const JobRow* b) { return a->start_date < b->start_date; });

    std::vector<size_t> order;   // indices of the projects that may take rows, by created text
    for (size_t i = 0; i < book.projects.size(); ++i)
        if (!book.projects[i].archived) order.push_back(i);
    std::ranges::stable_sort(order, [&](size_t a, size_t b) { return book.projects[a].created < book.projects[b].created; });

    // Per product type, the positions in `order` of the projects with a free
    // candidate or unplanned runs of it; a project that has neither for a type
    // never gains them, so the ones passed over are dropped from the front.
    std::vector<std::unordered_map<int64_t, Candidates>> candidates(order.size());
    std::unordered_map<int64_t, std::vector<size_t>> takers;
    for (size_t pos = 0; pos < order.size(); ++pos) {
        const Project& p = book.projects[order[pos]];
        for (size_t k = 0; k < p.jobs.size(); ++k) {
            const Job& j = p.jobs[k];
            if (j.esi_job || !is_open(j.status)) continue;
            Candidates& c = candidates[pos][j.type_id];
            c.by_pilot_runs[{j.pilot, j.runs}].push_back(k);
            c.by_pilot[j.pilot].push_back(k);
            c.all.push_back(k);
        }
        std::unordered_set<int64_t> types;
        for (const auto& [type, c] : candidates[pos]) types.insert(type);
        for (auto it = unplanned.lower_bound({p.id, std::numeric_limits<int64_t>::min()});
             it != unplanned.end() && it->first.first == p.id; ++it)
            types.insert(it->first.second);
        for (int64_t type : types) takers[type].push_back(pos);
    }
    std::unordered_map<int64_t, size_t> taker_head;

    ProjectIdSource ids(book);
    for (const JobRow* row : fresh) {
        const auto found = takers.find(row->product_type_id);
        if (found == takers.end()) continue;
        const std::vector<size_t>& positions = found->second;
        size_t& head = taker_head[row->product_type_id];
        bool passed_only_spent = true;
        for (size_t at = head; at < positions.size(); ++at) {
            const size_t pos = positions[at];
            Project& p = book.projects[order[pos]];
            // Projects are in created order: none after this one may take the row either.
            if (p.created > row->start_date) break;
            bool taken = false;
            bool spent = true;
            if (auto c = candidates[pos].find(row->product_type_id); c != candidates[pos].end()) {
                if (auto k = best_candidate(c->second, p.jobs, *row)) {
                    Job& j = p.jobs[*k];
                    j.esi_job = row->job_id;
                    j.pilot = row->character_id;
                    j.runs = row->runs;
                    j.fee = finite_or_zero(row->cost);
                    j.material_cost = finite_or_zero(row->material_cost);
                    j.end = row->end_date;
                    j.game = row->status;
                    j.per_run = std::max<int64_t>(1, row->units_per_run);
                    j.manual = false;
                    j.status = status_for(*row, now);
                    taken = true;
                    spent = false;
                }
            }
            if (!taken) {
                const auto left = unplanned.find({p.id, row->product_type_id});
                if (left != unplanned.end() && left->second >= 1) {
                    spent = false;
                    // A row the book can't number is not appended here; a later
                    // project may still have a job for it.
                    auto id = ids.next();
                    if (!id) {
                        passed_only_spent = false;
                        continue;
                    }
                    left->second = saturating_sub(left->second, row->runs);
                    Job j;
                    j.id = *id;
                    j.esi_job = row->job_id;
                    j.type_id = row->product_type_id;
                    j.runs = row->runs;
                    j.pilot = row->character_id;
                    j.fee = finite_or_zero(row->cost);
                    j.material_cost = finite_or_zero(row->material_cost);
                    j.per_run = std::max<int64_t>(1, row->units_per_run);
                    j.end = row->end_date;
                    j.created = row->start_date;
                    j.game = row->status;
                    j.status = status_for(*row, now);
                    p.jobs.push_back(std::move(j));
                    taken = true;
                }
            }
            if (spent && passed_only_spent) head = at + 1;
            if (!spent) passed_only_spent = false;
            if (taken) {
                claimed.insert(row->job_id);
                ++changes;
                break;
            }
        }
    }
    return changes;
}

int64_t project_progress_from_sales(Book& book, std::span<const SaleRow> sales) {
    std::vector<const SaleRow*> fresh;
    for (const SaleRow& s : sales)
        if (!book.claimed_sales.contains(s.transaction_id)) fresh.push_back(&s);
    if (fresh.empty()) return 0;
    std::ranges::stable_sort(fresh, [](const SaleRow* a, const SaleRow* b) { return a->date < b->date; });

    // Per sold type, in book order, each selling project's jobs that can still
    // take units, by end. A job leaves for good once full, so each list is read
    // from a head past its full jobs.
    struct Bookable {
        size_t project = 0;
        std::vector<size_t> jobs;
        size_t head = 0;
    };
    std::unordered_map<int64_t, std::vector<Bookable>> by_type;
    for (size_t i = 0; i < book.projects.size(); ++i) {
        const Project& p = book.projects[i];
        std::unordered_set<int64_t> sold_here;
        for (const Target& t : p.targets)
            if (t.purpose == Purpose::sell) sold_here.insert(t.type_id);
        for (int64_t type : sold_here) {
            Bookable b{i, {}, 0};
            for (size_t k = 0; k < p.jobs.size(); ++k) {
                const Job& j = p.jobs[k];
                if (j.type_id == type && (j.status == ProjectStatus::done || j.status == ProjectStatus::selling) &&
                    j.sold < project_job_units(j))
                    b.jobs.push_back(k);
            }
            std::ranges::stable_sort(b.jobs, [&](size_t a, size_t c) { return p.jobs[a].end < p.jobs[c].end; });
            by_type[type].push_back(std::move(b));
        }
    }
    int64_t updates = 0;
    struct Booking {
        Job* job;
        int64_t units;
    };
    std::vector<Booking> plan;
    for (const SaleRow* sale : fresh) {
        if (!std::isfinite(sale->net_price)) continue;
        const auto found = by_type.find(sale->type_id);
        if (found == by_type.end()) continue;
        plan.clear();
        int64_t left = sale->quantity;
        for (Bookable& b : found->second) {
            if (left <= 0) break;
            Project& p = book.projects[b.project];
            auto full = [&](size_t k) { return p.jobs[k].sold >= project_job_units(p.jobs[k]); };
            while (b.head < b.jobs.size() && full(b.jobs[b.head])) ++b.head;
            for (size_t at = b.head; at < b.jobs.size() && left > 0; ++at) {
                Job& j = p.jobs[b.jobs[at]];
                if (full(b.jobs[at]) || !sale_date_allows(j, sale->date)) continue;
                const int64_t take = std::min(left, saturating_sub(project_job_units(j), j.sold));
                plan.push_back({&j, take});
                left -= take;
            }
        }
        // The whole sale or none of it: a booking that would make a revenue
        // infinite would leave a book the save refuses on every run.
        const bool finite = std::ranges::all_of(plan, [&](const Booking& b) {
            return std::isfinite(b.job->revenue + static_cast<double>(b.units) * sale->net_price);
        });
        if (plan.empty() || !finite) continue;
        for (const Booking& b : plan) {
            Job& j = *b.job;
            j.sold += b.units;
            j.revenue += static_cast<double>(b.units) * sale->net_price;
            j.status = j.sold >= project_job_units(j) ? ProjectStatus::sold : ProjectStatus::selling;
            ++updates;
        }
        book.claimed_sales.insert(sale->transaction_id);
    }
    return updates;
}

std::optional<int64_t> set_job_status(Job& job, ProjectStatus status) {
    if (is_open(status)) {
        std::optional<int64_t> unlinked = std::exchange(job.esi_job, std::nullopt);
        if (unlinked) {
            job.end.clear();
            job.game.clear();
            job.fee = 0;
            job.material_cost = 0;
        }
        job.status = status;
        job.manual = status == ProjectStatus::buying;
        return unlinked;
    }
    job.status = status;
    std::optional<ProjectStatus> implied;
    if (job.esi_job) {
        if (job.game == "ready" || job.game == "delivered") implied = ProjectStatus::done;
        else if (job.game == "active" || job.game == "paused") implied = ProjectStatus::building;
    }
    job.manual = implied ? status != *implied && status < ProjectStatus::selling : true;
    return std::nullopt;
}

}  // namespace vantrel::domain
