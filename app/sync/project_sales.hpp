// Three rules of the build projects' progress refresh: what each open project
// still lacks of the items it builds, and the two filters over the player's sales
// (none to the player's own pilots, only types some project sells). The industry
// pages' refresh calls them with what it read.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vantrel::app {

// One step of a project's build plan, as far as the shortfall needs it.
struct BuildStep {
    int64_t type_id = 0;
    int64_t required = 0;   // in the plan's unit
    int64_t covered = 0;
    bool make = false;      // the project builds this item rather than buying it
};

struct ShortfallKey {
    int64_t project_id = 0;
    int64_t type_id = 0;
    bool operator==(const ShortfallKey&) const = default;
};
struct ShortfallKeyHash {
    size_t operator()(const ShortfallKey& k) const noexcept;
};
// (project, type) -> how much is still lacking, always above 0.
using ShortfallMap = std::unordered_map<ShortfallKey, int64_t, ShortfallKeyHash>;

// The later step's shortfall for a key replaces an earlier one.
void add_step_shortfalls(ShortfallMap& map, int64_t project_id, std::span<const BuildStep> steps);

// Over the projects that aren't archived (`id` and `archived` are read), with
// `build_plan(project)` giving the project's steps in plan order.
template <class Project, class Plan>
ShortfallMap project_shortfall_map(std::span<const Project> projects, Plan&& build_plan) {
    ShortfallMap map;
    for (const Project& p : projects) {
        if (p.archived) continue;
        const std::vector<BuildStep> steps = build_plan(p);
        add_step_shortfalls(map, p.id, steps);
    }
    return map;
}

struct SaleRow {
    int64_t transaction_id = 0;
    int64_t type_id = 0;
    int64_t quantity = 0;
    double unit_price = 0;
    std::string date;   // as stored
    bool operator==(const SaleRow&) const = default;
};

// The sales whose buyer (the second of each pair) is none of `own_pilots`, in
// order; the rows are moved, never copied.
std::vector<SaleRow> drop_sales_to_own_characters(std::vector<std::pair<SaleRow, int64_t>> sales,
                                                  const std::unordered_set<int64_t>& own_pilots);

// The sales of the types in `sold_types`, in order, filtered in the list's own storage.
std::vector<SaleRow> keep_sales_of_types(std::vector<SaleRow> sales, const std::unordered_set<int64_t>& sold_types);

}  // namespace vantrel::app
