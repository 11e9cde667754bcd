// The build planner and the pasted-item reader of the build projects: a project
// becomes its tree of parts, a make-or-buy decision for each, the runs still to
// start and a shopping list; pasted fittings, inventory copies and typed lines
// become items to add. The project pages call both on every view and action.
#pragma once
#include "domain/industry/industry_formulas.hpp"
#include "domain/industry/industry_lookups.hpp"
#include "domain/industry/project_records.hpp"
#include "base/result.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel::domain {

// The setting's saved numbers: owned 0, all 1, none 2.
enum class MakeRule { Owned = 0, All = 1, None = 2 };

struct PlanBlueprint {
    std::vector<MaterialLine> materials;   // base quantities of one run, in blueprint order
    int64_t units_per_run = 1;
};
// Product type id -> the blueprint that manufactures it.
using PlanBlueprintMap = std::unordered_map<int64_t, PlanBlueprint>;

using MeLookup = std::function<int32_t(int64_t type_id)>;
using CanMakeTest = std::function<bool(int64_t type_id)>;
// (type id, runs) -> the runs of each job they are split into.
using RunSplitter = std::function<std::vector<int64_t>(int64_t type_id, int64_t runs)>;

// Borrowed for one call: every member refers to something the caller keeps alive.
struct PlanContext {
    const PlanBlueprintMap& blueprints;
    const StockMap& stock_here;        // at the project's build place
    const StockMap& stock_elsewhere;
    const MeLookup& me_of;
    const CanMakeTest& can_make;       // a pilot owns a blueprint of it
    const RunSplitter& split_runs;
    double material_factor = 1.0;      // the build place's; clamped to 0..1
    MakeRule rule = MakeRule::Owned;
};

struct PlanStep {
    int64_t type_id = 0;
    int64_t depth = 0;          // the deepest level below the targets it occurs at
    int64_t need = 0;
    int64_t covered = 0;        // at most need
    int64_t in_progress = 0;
    int64_t runs = 0;           // still to make; 0 when bought
    int64_t planned_runs = 0;   // of the project's Planned and Buying jobs
    int64_t units_per_run = 1;
    int32_t me = 0;
    bool is_target = false;
    bool make = false;
    bool chosen = false;        // make comes from the project's choices, not the rule
    std::vector<int64_t> job_runs;   // the jobs the materials were counted for, when made
    bool operator==(const PlanStep&) const = default;
};

struct BuyLine {
    int64_t type_id = 0;
    int64_t quantity = 0;       // need less units in running jobs
    int64_t from_here = 0;
    int64_t from_elsewhere = 0;
    bool operator==(const BuyLine&) const = default;
};

struct BuildPlan {
    std::vector<PlanStep> steps;              // in processing order
    std::vector<BuyLine> buys;                // most still to buy first
    StockMap stock_used;                      // what of the stock the plan counts on
    std::map<int64_t, int64_t> target_left;   // target type -> units still to make
};

// Never fails: missing entries count 0 and a part without a blueprint is bought.
BuildPlan plan_project(const Project& project, const PlanContext& context);

// The run counts of the jobs `runs` runs are split into: `capacities` (the runs
// left on each owned copy, best first) are filled in order, the rest goes in one
// job; without capacities no more than 1,000 jobs of at most `max_per_job`.
std::vector<int64_t> runs_split_batches(int64_t runs, int64_t max_per_job, std::span<const int64_t> capacities);

int64_t stock_on_hand(const StockMap& here, const StockMap& elsewhere, int64_t type_id);

// Takes what a plan counts on out of `first` as far as it holds it, the rest out
// of `second`, so the next project planned doesn't count the same stock; never
// below 0 and never creating an entry.
void consume_plan_stock(StockMap& first, StockMap& second, const StockMap& stock_used);

// The first step of the type, or nullptr.
const PlanStep* find_plan_step(std::span<const PlanStep> steps, int64_t type_id);

// Units to fetch from elsewhere: quantity less what is here, within 0..from_elsewhere.
int64_t buy_line_to_haul(const BuyLine& line);

// Units to buy once both stocks are taken, at least 0.
int64_t buy_line_to_buy(const BuyLine& line);

struct PastedItem {
    std::string name;
    int64_t quantity = 1;   // at least 1
    bool operator==(const PastedItem&) const = default;
};

// A quantity word or column: "1,000", "1 000", "x10", "10x"; nothing unless it
// reads as a whole number of at least 1.
std::optional<int64_t> parse_item_quantity(std::string_view text);

// Told a text, whether it is a known item name.
using KnownNameTest = std::function<bool(std::string_view)>;

// EFT fittings, tab-separated inventory rows and typed lines; names are merged
// with ASCII letters compared without case, first spelling kept. Never fails.
std::vector<PastedItem> parse_pasted_items(std::string_view text, const KnownNameTest& is_known_name);

// ---- Bookkeeping rules the project actions and tab share ----

inline constexpr std::string_view kNoFreeProjectIdText = "No free project number is left.";
inline constexpr std::string_view kProjectQuantityText =
    "A project takes at most 10,000,000 of one item. Type a smaller number.";
inline constexpr int64_t kMaxProjectQuantity = 10'000'000;

// The status word compared without ASCII letter case; nothing for other texts.
std::optional<ProjectStatus> project_status_from_str(std::string_view text);

// The first project with the id, or nullptr.
const Project* find_project_by_id(std::span<const Project> projects, uint64_t id);
Project* find_project_by_id(std::span<Project> projects, uint64_t id);

// A new id above every project and job id and `next_id`, which moves past it.
// Fails with kNoFreeProjectIdText, the book unchanged, once the id would be
// 2^64-1 or more: counting past it would wrap round to ids in use.
Result<uint64_t> allocate_project_id(Book& book);

// The quantity, or kProjectQuantityText above kMaxProjectQuantity.
Result<int64_t> check_project_quantity(int64_t quantity);

// One pilot id per job: each to the pilot with most free slots (smallest id on
// a tie), whose free slots then drop by one; 0 for every job without pilots.
std::vector<int64_t> assign_job_pilots(int64_t jobs, std::span<const std::pair<int64_t, int64_t>> pilots);

using PriceLookup = std::function<std::optional<double>(int64_t type_id)>;
using JobCostLookup = std::function<double(int64_t type_id)>;

// What the project paid for materials it did not make itself.
double project_material_spend(const Project& project, const PlanBlueprintMap& blueprints, const MeLookup& me_of,
                              double material_factor, const PriceLookup& price_of);

struct ProjectTotals {
    double spent = 0;
    double to_spend = 0;
    double revenue = 0;
    int64_t units = 0;   // wanted, saturating
    bool operator==(const ProjectTotals&) const = default;
};
ProjectTotals project_totals(const Project& project, const BuildPlan& plan, double material_spend,
                             const PriceLookup& price_of, const JobCostLookup& job_cost_per_run);

// "name quantity" lines for the game's multibuy window; quantities of 0 or less left out.
std::string shopping_list_text(std::span<const std::pair<std::string, int64_t>> items);

}  // namespace vantrel::domain
