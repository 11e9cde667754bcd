/*
 * Plans what a build project must still make, haul and buy, and keeps its ids, job splits, pasted
 * items and money totals. plan_project adds up the targets, has walk_parts find every reachable
 * part with its depth, then settles the types from shallow to deep, so that demand from products
 * reaches a part before the part is settled. The finished plan feeds project_totals, which also
 * takes the material spend as an input, and its stock_used map has the shape consume_plan_stock
 * takes. Unit and run sums saturate instead of wrapping.
 */
#include "domain/industry/industry_project.hpp"

#include "base/ascii.hpp"
#include "base/utf8.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace vantrel::domain {

namespace {

// The walk's only guards against a blueprint that needs its own product: a
// cycle stops at the depth limit, a tree too wide to finish at the pop limit.
constexpr int64_t kMaxDepth = 30;
constexpr int64_t kMaxPops = 200'000;
// Bounds the list runs_split_batches builds when no capacities are given, however many runs are
// asked for.
constexpr size_t kMaxSplitJobs = 1'000;

constexpr std::string_view kDelivered = "delivered";

int64_t at_least_0(int64_t v) { return std::max<int64_t>(v, 0); }

int64_t stock_of(const StockMap& stock, int64_t type_id) {
    auto it = stock.find(type_id);
    return it == stock.end() ? 0 : it->second;
}

// A per_run below 1 counts as 1, so a job stored without it still yields one unit per run.
int64_t job_units(const Job& job) { return saturating_mul(job.runs, std::max<int64_t>(job.per_run, 1)); }

// Finished in the game but not yet handed over, so still on its way to the stock.
bool linked_not_delivered(const Job& job) { return job.esi_job.has_value() && job.game != kDelivered; }

// Rounded up without forming a + b - 1, which overflows near the limit.
int64_t div_round_up(int64_t a, int64_t b) { return a / b + (a % b != 0 ? 1 : 0); }

// Several targets of one type share one entry: their wants add up and the first one's purpose
// stands.
struct Demand {
    int64_t want = 0;
    Purpose purpose = Purpose::keep;
};

// The project's jobs of each type, in job order.
using JobsByType = std::unordered_map<int64_t, std::vector<const Job*>>;

// can_make is asked under the Owned rule alone; the other two rules answer by themselves.
bool rule_makes(const PlanContext& context, int64_t type_id) {
    switch (context.rule) {
        case MakeRule::None: return false;
        case MakeRule::All: return true;
        case MakeRule::Owned: break;
    }
    return context.can_make(type_id);
}

// The make-or-buy decision, and whether the project's choices made it.
std::pair<bool, bool> decide_make(const Project& project, const PlanContext& context, int64_t type_id,
                                  bool is_target) {
    // An explicit choice wins even over being a target, so a target can be set to be bought. The
    // second value lets the plan show that the choice was made by hand.
    if (auto it = project.choices.find(type_id); it != project.choices.end()) return {it->second, true};
    if (is_target) return {true, false};
    return {rule_makes(context, type_id), false};
}

// Finds the greatest depth at which each type is reached. If A needs B and C, and B needs C, then
// C is met at depths 1 and 2 and ends at 2. Sorting by this depth puts C after both of its
// consumers.
std::unordered_map<int64_t, int64_t> walk_parts(const Project& project, const PlanContext& context,
                                                const std::map<int64_t, Demand>& demand) {
    std::vector<std::pair<int64_t, int64_t>> stack;   // (type id, depth)
    stack.reserve(demand.size());
    for (const auto& [type_id, d] : demand) stack.emplace_back(type_id, 0);
    std::unordered_map<int64_t, int64_t> visited;
    int64_t pops = 0;
    while (!stack.empty() && pops < kMaxPops) {
        const auto [type_id, depth] = stack.back();
        stack.pop_back();
        ++pops;
        // Depth 30 is still recorded; anything deeper is dropped, which is what ends a cycle.
        if (depth > kMaxDepth) continue;
        auto [seen, fresh] = visited.try_emplace(type_id, depth);
        if (!fresh) {
            // A visit that isn't deeper can't change anything below it. A deeper one goes on,
            // because the parts underneath have to move down as well.
            if (seen->second >= depth) continue;
            seen->second = depth;
        }
        auto bp = context.blueprints.find(type_id);
        if (bp == context.blueprints.end()) continue;
        // A bought type ends its branch: its materials create no demand through it.
        if (!decide_make(project, context, type_id, demand.contains(type_id)).first) continue;
        for (const MaterialLine& m : bp->second.materials) stack.emplace_back(m.type_id, depth + 1);
    }
    return visited;
}

// The runs of each job a made part's materials are counted for: the project's
// open Planned and Buying jobs as far as they go, then the splitter's jobs.
std::vector<int64_t> job_run_list(const PlanContext& context, const std::vector<const Job*>& jobs, int64_t type_id,
                                  int64_t runs) {
    std::vector<int64_t> out;
    // Runs not yet given to a job. With 10 runs, a planned job of 4 and a buying job of 3, the
    // list is 4, 3 and then the splitter's answer for the last 3.
    int64_t open = runs;
    for (const Job* job : jobs) {
        if (open == 0) break;
        if (job->status != ProjectStatus::planned && job->status != ProjectStatus::buying) continue;
        // A job stored with no runs, or fewer than none, plans nothing.
        const int64_t r = std::min(at_least_0(job->runs), open);
        if (r == 0) continue;
        out.push_back(r);
        open -= r;
    }
    if (open > 0) {
        std::vector<int64_t> rest = context.split_runs(type_id, open);
        if (out.empty()) return rest;
        out.insert(out.end(), rest.begin(), rest.end());
    }
    return out;
}

// A job list as (runs, number of jobs) for each stretch of equal jobs: a split is
// mostly jobs of one size, so each material is worked out once per stretch.
std::vector<std::pair<int64_t, int64_t>> equal_job_stretches(const std::vector<int64_t>& job_runs) {
    std::vector<std::pair<int64_t, int64_t>> out;
    for (int64_t r : job_runs) {
        if (r <= 0) continue;
        // Only neighbours are merged: 10, 10, 4, 10 becomes (10, 2), (4, 1), (10, 1), which yields
        // the same units with one more calculation.
        if (!out.empty() && out.back().first == r) ++out.back().second;
        else out.emplace_back(r, 1);
    }
    return out;
}

// The units of one material, each job rounded up on its own. Every job takes at
// least its runs, so the stretch-by-stretch sum saturates exactly as the
// job-by-job sum would.
int64_t job_material_units(std::span<const std::pair<int64_t, int64_t>> stretches, int64_t base, int32_t me,
                           double factor) {
    // Rounding per job matters: three one-run jobs with base 5, me 10 and factor 1 take 5 units
    // each, 15 in all, while a single three-run job takes 14.
    int64_t units = 0;
    for (const auto& [runs, jobs] : stretches)
        units = saturating_add(units, saturating_mul(jobs, material_amount(base, runs, me, factor)));
    return units;
}

struct Progress {
    int64_t in_progress = 0;
    int64_t done = 0;        // Done, Selling or Sold
    int64_t delivered = 0;   // Done and in the player's hands
    int64_t planned_runs = 0;
};

// Sorts a type's jobs into the amounts plan_project subtracts from its need, so the same unit must
// not be counted twice for one purpose.
Progress job_progress(const std::vector<const Job*>& jobs, bool sell_target) {
    Progress p;
    for (const Job* job : jobs) {
        const int64_t units = job_units(*job);
        switch (job->status) {
            case ProjectStatus::planned:
            case ProjectStatus::buying: p.planned_runs = saturating_add(p.planned_runs, job->runs); break;
            case ProjectStatus::building: p.in_progress = saturating_add(p.in_progress, units); break;
            case ProjectStatus::done:
                // For a keep target or a part, finished units not yet handed over aren't in the
                // stock, so they count as in progress. For a sell target they are already in done,
                // and adding them here would subtract them twice.
                if (!sell_target && linked_not_delivered(*job)) p.in_progress = saturating_add(p.in_progress, units);
                if (!linked_not_delivered(*job)) p.delivered = saturating_add(p.delivered, units);
                break;
            case ProjectStatus::selling:
            case ProjectStatus::sold: break;
        }
        // Runs for each finished status, so units already selling or sold still count towards a
        // sell target.
        if (project_status_finished(job->status)) p.done = saturating_add(p.done, units);
    }
    return p;
}

}  // namespace

BuildPlan plan_project(const Project& project, const PlanContext& context) {
    BuildPlan plan;
    std::map<int64_t, Demand> demand;
    for (const Target& t : project.targets) {
        auto [it, fresh] = demand.try_emplace(t.type_id, Demand{0, t.purpose});
        // A negative want counts as 0, so it can't cancel the want of another target of the same
        // type.
        it->second.want = saturating_add(it->second.want, at_least_0(t.want));
    }
    if (demand.empty()) return plan;

    // Holds pointers into project.jobs, which therefore must not change while the plan is being
    // built.
    JobsByType jobs;
    for (const Job& job : project.jobs) jobs[job.type_id].push_back(&job);
    const std::vector<const Job*> no_jobs;
    // The explicit reference return type avoids copying the list; no_jobs exists so that a type
    // without jobs has something lasting to refer to.
    const auto jobs_of = [&](int64_t type_id) -> const std::vector<const Job*>& {
        auto it = jobs.find(type_id);
        return it == jobs.end() ? no_jobs : it->second;
    };

    std::vector<std::pair<int64_t, int64_t>> order;   // (depth, type id)
    {
        const auto visited = walk_parts(project, context, demand);
        order.reserve(visited.size());
        for (const auto& [type_id, depth] : visited) order.emplace_back(depth, type_id);
    }
    // The visited map has no fixed order; sorting by depth and then type id makes the plan the
    // same on each run.
    std::sort(order.begin(), order.end());

    const double factor = context.material_factor;
    // Units of each type asked for by the made products settled so far. Products lie at a smaller
    // depth than their parts, so without a cycle the sum is complete when a part's turn comes.
    std::unordered_map<int64_t, int64_t> parents;
    for (const auto& [depth, type_id] : order) {
        const auto target = demand.find(type_id);
        const bool is_target = target != demand.end();
        const bool sell_target = is_target && target->second.purpose == Purpose::sell;
        const auto& type_jobs = jobs_of(type_id);
        const Progress progress = job_progress(type_jobs, sell_target);
        const int64_t from_parents = stock_of(parents, type_id);
        const int64_t want = is_target ? target->second.want : 0;
        const int64_t need = saturating_add(from_parents, want);
        const int64_t stock = stock_on_hand(context.stock_here, context.stock_elsewhere, type_id);

        // For parts and keep targets the whole stock counts towards the need; a sell target
        // replaces this value below.
        int64_t covered = stock;
        if (is_target && !sell_target) {
            // A keep target wanting 10 with 4 in stock and 3 being built has 3 left.
            plan.target_left[type_id] = at_least_0(
                saturating_sub(saturating_sub(want, progress.in_progress), std::min(stock, want)));
        } else if (sell_target) {
            const int64_t done = std::min(progress.done, want);
            plan.target_left[type_id] = at_least_0(saturating_sub(saturating_sub(want, done), progress.in_progress));
            // Delivered units of a sell target sit in the stock and also count in done, so they
            // come off the stock first. What remains may serve other products but not the sale.
            // With want 10, 5 more asked by products, done 6, delivered 6 and stock 8, the spare
            // is 2 and covered is 8 of 15.
            const int64_t spare = at_least_0(saturating_sub(stock, progress.delivered));
            covered = saturating_add(done, std::min(spare, saturating_sub(need, want)));
        }

        bool made = false;
        // Any type with a blueprint gets a step, even when it is bought, so the plan still carries
        // its make-or-buy decision.
        if (auto bp = context.blueprints.find(type_id); bp != context.blueprints.end()) {
            PlanStep step;
            step.type_id = type_id;
            step.depth = depth;
            step.need = need;
            step.in_progress = progress.in_progress;
            step.planned_runs = progress.planned_runs;
            step.units_per_run = bp->second.units_per_run;
            step.me = context.me_of(type_id);
            step.is_target = is_target;
            std::tie(step.make, step.chosen) = decide_make(project, context, type_id, is_target);
            made = step.make;
            if (made) {
                const int64_t to_make = at_least_0(saturating_sub(saturating_sub(need, covered), progress.in_progress));
                // Whole runs only: 7 units at 3 per run need 3 runs. The surplus isn't credited
                // anywhere in this plan.
                step.runs = div_round_up(to_make, std::max<int64_t>(bp->second.units_per_run, 1));
                if (step.runs > 0) step.job_runs = job_run_list(context, type_jobs, type_id, step.runs);
                const auto stretches = equal_job_stretches(step.job_runs);
                for (const MaterialLine& m : bp->second.materials) {
                    // Passes the demand down to the materials, whose own turn comes later in the
                    // order.
                    int64_t& asked = parents[m.type_id];
                    asked = saturating_add(asked, job_material_units(stretches, m.quantity, step.me, factor));
                }
            }
            if (covered > 0) {
                int64_t& used = plan.stock_used[type_id];
                used = saturating_add(used, std::min(covered, need));
            }
            // Capped at the need, so surplus stock doesn't show as used.
            step.covered = std::min(covered, need);
            plan.steps.push_back(std::move(step));
        }
        // Made types have handed their demand to their materials and need no buy line; neither
        // does a type nothing asks for.
        if (made || need < 1) continue;

        BuyLine line;
        line.type_id = type_id;
        line.from_here = std::min(stock_of(context.stock_here, type_id), need);
        const int64_t elsewhere = stock_of(context.stock_elsewhere, type_id);
        const int64_t still_needed = saturating_sub(need, progress.in_progress);
        // Types with a blueprint had their stock use recorded with their step, so adding it here
        // as well would count it twice.
        if (!context.blueprints.contains(type_id)) {
            const int64_t counted = std::min(saturating_add(line.from_here, elsewhere), still_needed);
            if (counted > 0) {
                int64_t& used = plan.stock_used[type_id];
                used = saturating_add(used, counted);
            }
        }
        line.from_elsewhere = std::min(elsewhere, at_least_0(saturating_sub(need, line.from_here)));
        // Stock is deliberately still included; buy_line_to_haul and buy_line_to_buy take it off.
        // With 100 needed, 30 here and 50 elsewhere, the quantity is 100, the haul 50 and the
        // purchase 20.
        line.quantity = at_least_0(still_needed);
        plan.buys.push_back(line);
    }

    // Largest purchase first; lines with equal purchases keep their order by depth and type id.
    std::stable_sort(plan.buys.begin(), plan.buys.end(),
                     [](const BuyLine& a, const BuyLine& b) { return buy_line_to_buy(a) > buy_line_to_buy(b); });
    return plan;
}

// With capacities, each one is filled in turn by jobs of at most max_per_job: 10 runs, a maximum
// of 4 and capacities 5 and 3 give 4, 1 and 3, then one last job of 2. Without capacities, 25 runs
// at a maximum of 10 give 10, 10 and 5.
std::vector<int64_t> runs_split_batches(int64_t runs, int64_t max_per_job, std::span<const int64_t> capacities) {
    int64_t open = at_least_0(runs);
    const int64_t most = std::max<int64_t>(max_per_job, 1);
    std::vector<int64_t> out;
    if (!capacities.empty()) {
        for (int64_t capacity : capacities) {
            int64_t left = at_least_0(capacity);
            while (open > 0 && left > 0) {
                const int64_t job = std::min({open, most, left});
                out.push_back(job);
                open -= job;
                left -= job;
            }
        }
        // Runs beyond all capacities go into a single job, which may be longer than max_per_job,
        // so the list still adds up to the runs asked for.
        if (open > 0) out.push_back(open);
        return out;
    }
    out.reserve(static_cast<size_t>(std::min<int64_t>(open / most + 1, kMaxSplitJobs)));
    while (open > 0) {
        // The thousandth job takes everything left, which ends the loop without losing runs.
        const int64_t job = out.size() + 1 == kMaxSplitJobs ? open : std::min(open, most);
        out.push_back(job);
        open -= job;
    }
    return out;
}

int64_t stock_on_hand(const StockMap& here, const StockMap& elsewhere, int64_t type_id) {
    return saturating_add(stock_of(here, type_id), stock_of(elsewhere, type_id));
}

void consume_plan_stock(StockMap& first, StockMap& second, const StockMap& stock_used) {
    // Lowers `wanted` by what it took, so the second stock is asked only for the rest: 10 wanted
    // from 6 and 9 leaves 0 and 5. Negative holdings are left as they are.
    const auto take = [](StockMap& stock, int64_t type_id, int64_t& wanted) {
        auto it = stock.find(type_id);
        if (it == stock.end()) return;
        const int64_t taken = std::min(at_least_0(it->second), wanted);
        it->second -= taken;
        wanted -= taken;
    };
    for (const auto& [type_id, quantity] : stock_used) {
        int64_t wanted = at_least_0(quantity);
        take(first, type_id, wanted);
        take(second, type_id, wanted);
    }
}

// The pointer refers into the caller's steps and lasts only as long as they do; null means the
// type has no step.
const PlanStep* find_plan_step(std::span<const PlanStep> steps, int64_t type_id) {
    auto it = std::find_if(steps.begin(), steps.end(), [&](const PlanStep& s) { return s.type_id == type_id; });
    return it == steps.end() ? nullptr : &*it;
}

int64_t buy_line_to_haul(const BuyLine& line) {
    return std::min(at_least_0(saturating_sub(line.quantity, line.from_here)), at_least_0(line.from_elsewhere));
}

int64_t buy_line_to_buy(const BuyLine& line) {
    return at_least_0(saturating_sub(saturating_sub(line.quantity, line.from_here), line.from_elsewhere));
}

// ---- pasted item lists

namespace {

constexpr std::string_view kNoBreakSpace = "\xC2\xA0";

bool starts_with_ascii_nocase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && ascii_iequals(text.substr(0, prefix.size()), prefix);
}

// Words between runs of Unicode white space; bytes that aren't UTF-8 are word
// bytes, so any input splits without failing.
std::vector<std::string_view> split_words(std::string_view text) {
    std::vector<std::string_view> words;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t at = 0;
    // −1 means no word is open; otherwise this is the byte where the current word began.
    int32_t word_start = -1;
    while (at < length) {
        const int32_t start = at;
        UChar32 c = 0;
        U8_NEXT(bytes, at, length, c);
        const bool space = c >= 0 && u_isUWhiteSpace(c);
        if (space && word_start >= 0) {
            words.push_back(text.substr(static_cast<size_t>(word_start), static_cast<size_t>(start - word_start)));
            word_start = -1;
        } else if (!space && word_start < 0) {
            word_start = start;
        }
    }
    // Text that doesn't end in white space still has its last word open here.
    if (word_start >= 0) words.push_back(text.substr(static_cast<size_t>(word_start)));
    return words;
}

std::string join_words(std::span<const std::string_view> words) {
    std::string out;
    for (std::string_view w : words) {
        if (!out.empty()) out += ' ';
        out += w;
    }
    return out;
}

// The line must start with '[', which is skipped unchecked. "[Hull, Fit name]" gives "Hull" with
// quantity 1; the loop over ']' serves a header without a comma.
std::optional<PastedItem> read_header_line(std::string_view line) {
    std::string_view hull = line.substr(1);
    hull = hull.substr(0, hull.find(','));
    while (!hull.empty() && hull.back() == ']') hull.remove_suffix(1);
    hull = trim_white_space(hull);
    if (hull.empty()) return std::nullopt;
    return PastedItem{std::string(hull), 1};
}

// The line must contain a tab. The quantity is taken from the second column alone, and 1 stands in
// when that column isn't a positive number.
std::optional<PastedItem> read_table_row(std::string_view line) {
    const size_t tab = line.find('\t');
    const std::string_view name = trim_white_space(line.substr(0, tab));
    if (name.empty()) return std::nullopt;
    std::string_view column = line.substr(tab + 1);
    column = column.substr(0, column.find('\t'));
    return PastedItem{std::string(name), parse_item_quantity(column).value_or(1)};
}

// Tries a quantity at the end and at the start. "100 Widget 5" can mean 5 of "100 Widget" or 100
// of "Widget 5"; the reading with a known name wins, and the trailing quantity wins if neither is
// known.
std::optional<PastedItem> read_free_text(std::string_view line, const KnownNameTest& is_known_name) {
    // "Module, Charge" in a fitting keeps the module.
    const std::string_view whole = trim_white_space(line.substr(0, line.find(',')));
    const std::vector<std::string_view> words = split_words(whole);
    std::vector<PastedItem> readings;
    if (words.size() >= 2) {
        const std::span<const std::string_view> all(words);
        if (auto q = parse_item_quantity(words.back())) readings.push_back({join_words(all.first(all.size() - 1)), *q});
        if (auto q = parse_item_quantity(words.front())) readings.push_back({join_words(all.subspan(1)), *q});
    }
    // A line that is itself a known name stays whole, so a number belonging to the name isn't
    // taken for a quantity.
    if (!readings.empty() && !is_known_name(whole)) {
        auto known = std::find_if(readings.begin(), readings.end(),
                                  [&](const PastedItem& r) { return is_known_name(r.name); });
        PastedItem& chosen = known != readings.end() ? *known : readings.front();
        if (chosen.name.empty()) return std::nullopt;
        return std::move(chosen);
    }
    if (whole.empty()) return std::nullopt;
    return PastedItem{std::string(whole), 1};
}

}  // namespace

// Commas, dots and spaces are all grouping marks, so "1,234", "1.234" and "1 234" each give 1234
// and there are no fractions. One x is allowed at either end, as in "5x" or "x5".
std::optional<int64_t> parse_item_quantity(std::string_view text) {
    text = trim_white_space(text);
    std::string digits;
    digits.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ',' || c == '.' || c == ' ') continue;
        if (text.substr(i, kNoBreakSpace.size()) == kNoBreakSpace) {
            // The no-break space is two bytes long; this steps over the first and the loop's own
            // increment over the second.
            ++i;
            continue;
        }
        digits += c;
    }
    std::string_view rest = digits;
    if (!rest.empty() && (rest.back() == 'x' || rest.back() == 'X')) rest.remove_suffix(1);
    if (!rest.empty() && (rest.front() == 'x' || rest.front() == 'X')) rest.remove_prefix(1);
    auto value = parse_decimal_i64(rest);
    if (!value || *value <= 0) return std::nullopt;
    return value;
}

std::vector<PastedItem> parse_pasted_items(std::string_view text, const KnownNameTest& is_known_name) {
    std::vector<PastedItem> items;
    // ASCII-folded name -> index into items; other bytes compare exactly.
    std::unordered_map<std::string, size_t> index;
    for_each_line(text, [&](std::string_view raw) {
        const std::string_view line = trim_white_space(raw);
        // Must come before the '[' test below, or an empty-slot line would be read as a header and
        // become an item.
        if (line.empty() || starts_with_ascii_nocase(line, "[empty")) return;
        std::optional<PastedItem> item;
        if (line.front() == '[') item = read_header_line(line);
        else if (line.find('\t') != std::string_view::npos) item = read_table_row(line);
        else item = read_free_text(line, is_known_name);
        if (!item) return;
        // Records the position the item would get if it is new. A repeated name adds its quantity
        // to the first entry, which keeps its spelling and its place.
        auto [it, fresh] = index.try_emplace(ascii_lower(item->name), items.size());
        if (fresh) items.push_back(std::move(*item));
        else items[it->second].quantity = saturating_add(items[it->second].quantity, item->quantity);
    });
    return items;
}

std::optional<ProjectStatus> project_status_from_str(std::string_view text) {
    for (ProjectStatus s : kProjectStatuses)
        if (ascii_iequals(text, project_status_word(s))) return s;
    return std::nullopt;
}

const Project* find_project_by_id(std::span<const Project> projects, uint64_t id) {
    auto it = std::ranges::find(projects, id, &Project::id);
    return it == projects.end() ? nullptr : &*it;
}

Project* find_project_by_id(std::span<Project> projects, uint64_t id) {
    auto it = std::ranges::find(projects, id, &Project::id);
    return it == projects.end() ? nullptr : &*it;
}

// Projects and jobs draw from one range of ids, so both are scanned. With next_id 5 and a largest
// id of 9 the result is 10 and next_id becomes 11. On failure the book stays unchanged.
Result<uint64_t> allocate_project_id(Book& book) {
    constexpr uint64_t kTop = std::numeric_limits<uint64_t>::max();
    uint64_t largest = 0;
    for (const auto& p : book.projects) {
        largest = std::max(largest, p.id);
        for (const auto& j : p.jobs) largest = std::max(largest, j.id);
    }
    const uint64_t start = book.next_id == 0 ? 1 : book.next_id;
    // The top value itself is never handed out: `next_id` would have to pass it.
    if (largest >= kTop - 1 || start >= kTop) return fail(std::string(kNoFreeProjectIdText));
    const uint64_t id = std::max(start, largest + 1);
    book.next_id = id + 1;
    return id;
}

// Checks the upper limit only; zero and negative quantities come back as they are.
Result<int64_t> check_project_quantity(int64_t quantity) {
    if (quantity > kMaxProjectQuantity) return fail(std::string(kProjectQuantityText));
    return quantity;
}

// Gives each job to the pilot with the most free slots at that moment, the lower id on a tie.
// Pilots 7 with 2 slots and 9 with 1 get four jobs as 7, 7, 9, 7. Without pilots each job gets id
// 0.
std::vector<int64_t> assign_job_pilots(int64_t jobs, std::span<const std::pair<int64_t, int64_t>> pilots) {
    std::vector<int64_t> out;
    if (jobs <= 0) return out;
    out.reserve(static_cast<size_t>(jobs));
    if (pilots.empty()) {
        out.assign(static_cast<size_t>(jobs), 0);
        return out;
    }
    std::vector<std::pair<int64_t, int64_t>> free(pilots.begin(), pilots.end());   // (id, free slots)
    for (int64_t n = 0; n < jobs; ++n) {
        auto best = std::ranges::min_element(free, [](const auto& a, const auto& b) {
            // Reversed on purpose, so that the minimum is the pilot with the most free slots.
            if (a.second != b.second) return a.second > b.second;
            return a.first < b.first;
        });
        out.push_back(best->first);
        // May go below zero, which keeps spreading the surplus jobs evenly once the slots run out.
        best->second = saturating_sub(best->second, 1);
    }
    return out;
}

// Adds up the material costs of started jobs, less the value of parts the project made itself,
// whose materials were paid for in their own jobs. A part job costing 100 and a product job
// costing 500 that uses 10 such parts priced at 12 give 100 + 380 = 480.
double project_material_spend(const Project& project, const PlanBlueprintMap& blueprints, const MeLookup& me_of,
                              double material_factor, const PriceLookup& price_of) {
    // Units from finished jobs that haven't been sold; jobs still awaiting delivery are left out.
    StockMap made;
    for (const auto& j : project.jobs) {
        const bool finished = j.status == ProjectStatus::selling || j.status == ProjectStatus::sold ||
                              (j.status == ProjectStatus::done && (!j.esi_job || j.game == "delivered"));
        if (!finished) continue;
        const int64_t units = saturating_mul(j.runs, std::max<int64_t>(1, j.per_run));
        const int64_t left = std::max<int64_t>(0, saturating_sub(units, std::max<int64_t>(0, j.sold)));
        made[j.type_id] = saturating_add(made[j.type_id], left);
    }
    double spend = 0;
    for (const auto& j : project.jobs) {
        // Relies on the declared order of the statuses, in which those before building have spent
        // nothing yet.
        if (j.status < ProjectStatus::building || !(j.material_cost > 0)) continue;
        double own = 0;
        if (auto bp = blueprints.find(j.type_id); bp != blueprints.end()) {
            const int32_t me = std::clamp(me_of ? me_of(j.type_id) : 0, 0, 10);
            for (const auto& m : bp->second.materials) {
                auto stock = made.find(m.type_id);
                if (stock == made.end() || stock->second <= 0) continue;
                const int64_t used = std::min(material_amount(m.quantity, j.runs, me, material_factor), stock->second);
                // Earlier jobs use up the parts first, so one made unit is credited to a single
                // job.
                stock->second -= used;
                own += static_cast<double>(used) * (price_of ? price_of(m.type_id).value_or(0.0) : 0.0);
            }
        }
        // Floored per job, so parts priced above a job's recorded cost don't reduce what other
        // jobs spent.
        spend += std::max(0.0, j.material_cost - own);
    }
    return spend;
}

// Splits the money into what is already spent and what the plan still asks for. material_spend is
// added as given, so the caller has to work it out first.
ProjectTotals project_totals(const Project& project, const BuildPlan& plan, double material_spend,
                             const PriceLookup& price_of, const JobCostLookup& job_cost_per_run) {
    ProjectTotals t;
    t.spent = material_spend;
    for (const auto& j : project.jobs) {
        // A job's fee counts from the moment building starts, while revenue is added whatever the
        // status.
        if (j.status >= ProjectStatus::building) t.spent += j.fee;
        t.revenue += j.revenue;
    }
    for (const auto& c : project.costs) t.spent += c.isk;
    for (const auto& b : plan.buys) {
        const int64_t left = buy_line_to_buy(b);
        // Uses the amount left after both stocks, so hauled units cost nothing here; a missing
        // price or price lookup counts as 0.
        if (left > 0) t.to_spend += static_cast<double>(left) * (price_of ? price_of(b.type_id).value_or(0.0) : 0.0);
    }
    for (const auto& s : plan.steps)
        if (s.make) t.to_spend += static_cast<double>(s.runs) * (job_cost_per_run ? job_cost_per_run(s.type_id) : 0.0);
    for (const auto& target : project.targets)
        if (target.want >= 1) t.units = saturating_add(t.units, target.want);
    return t;
}

// One "name quantity" line per item, without a trailing line break; items with a quantity of 0 or
// less are dropped.
std::string shopping_list_text(std::span<const std::pair<std::string, int64_t>> items) {
    std::string out;
    for (const auto& [name, quantity] : items) {
        if (quantity <= 0) continue;
        if (!out.empty()) out += '\n';
        out += name;
        out += ' ';
        out += std::to_string(quantity);
    }
    return out;
}

}  // namespace vantrel::domain
