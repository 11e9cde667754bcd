// What build projects are planned against for one page or action: the last
// industry scan's pilots, blueprints, assets and factors, the project settings
// and the static industry tables (loaded once per static-data file and shared),
// with the lookups the project actions, tab, refresh and planner ask of them.
#pragma once
#include "app/industry/industry_settings.hpp"
#include "app/industry/industry_state.hpp"
#include "app/industry/item_data.hpp"
#include "base/result.hpp"
#include "domain/industry/industry_lookups.hpp"
#include "domain/industry/industry_project.hpp"
#include "domain/industry/pilot_tests.hpp"
#include "domain/industry/project_records.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vantrel::app {

// Shared read-only by every context built from the same static-data file.
struct ProjectStaticTables {
    int64_t key = 0;                                      // the file's modification time, whole seconds
    domain::TypeInfoMap types;
    std::unordered_map<int64_t, BlueprintMake> by_product;   // the lowest bp_id making each product
    domain::PlanBlueprintMap plan_blueprints;             // the same, as the planner reads it
    std::unordered_map<int64_t, int64_t> product_by_blueprint;   // kept bp_id -> product
    std::unordered_map<std::string, int64_t> item_names;  // Unicode lower-case name -> type id
};

// A scan pilot's skills as the skill rules read them.
struct ContextPilot {
    const ScanPilot* scan = nullptr;   // inside ProjectContext::scan
    domain::IndustryPilot pilot;
};

struct ProjectContext {
    std::shared_ptr<const IndustryScan> scan;   // null until a scan has finished
    std::vector<ContextPilot> pilots;           // the scan's, in order
    ProjectSettings settings;
    std::shared_ptr<const ProjectStaticTables> tables;
};

struct CapablePilot {
    std::string name;
    int64_t character_id = 0;
    int64_t free_slots = 0;   // never negative
    bool operator==(const CapablePilot&) const = default;
};

struct OwnedBlueprintFor {
    std::string pilot_name;
    int64_t character_id = 0;
    OwnedBlueprint blueprint;
};

struct BuildPlace {
    double material = 1.0;
    double time = 1.0;
    double job_cost_reduction = 0.0;   // fraction 0..1
    double facility_tax = 0.0025;
    double cost_index = 0.0;
    bool away = false;                 // not the build station
    bool operator==(const BuildPlace&) const = default;
};

struct StockSplit {
    domain::StockMap here;
    domain::StockMap elsewhere;   // summed over every other location
};

struct JobRuns {
    int64_t runs = 1;                 // for one job, at least 1
    std::vector<int64_t> copy_runs;   // runs left on each owned copy, best first; empty with an original
};

// The static tables (each failure's own text, kItemDataMissingText without the
// file), the scan snapshot and the project settings.
Result<ProjectContext> load_project_context();

// The scan's pilots as the skill rules read them, pointing into `scan`.
std::vector<ContextPilot> context_pilots(const IndustryScan& scan);

// The static tables for the file's current time, loading them at most once per
// time however many ask at once; a failed load keeps the tables cached before.
Result<std::shared_ptr<const ProjectStaticTables>> project_static_tables();

// The last scan, copied out under the industry lock; null when there is none.
std::shared_ptr<const IndustryScan> industry_context_snapshot();

// The project's own build place, else the scan's build station; 0 before the first scan.
int64_t effective_build_place(const ProjectContext& ctx, const domain::Project& project);
std::vector<CapablePilot> capable_pilots(const ProjectContext& ctx, int64_t product);
bool pilot_can_build(const ProjectContext& ctx, const ContextPilot& pilot, const BlueprintMake& blueprint);
// The pilot's manufacturing slots from Mass Production and its advanced skill;
// `ctx.scan` is set.
int64_t context_pilot_slots(const ProjectContext& ctx, const ContextPilot& pilot);
std::vector<OwnedBlueprintFor> owned_blueprints_for(const ProjectContext& ctx, int64_t product);
int32_t blueprint_me_for(const ProjectContext& ctx, int64_t product);
JobRuns runs_per_job(const ProjectContext& ctx, int64_t product);
std::string station_name_or_id(const ProjectContext& ctx, int64_t location);
std::string type_name_or_id(const ProjectContext& ctx, int64_t type_id);
BuildPlace build_place_factors(const ProjectContext& ctx, int64_t location);
StockSplit stock_at_location(const ProjectContext& ctx, int64_t location);

// The project's plan on the stock its earlier projects (by created text, then
// id; archived ones left out) have not taken.
domain::BuildPlan project_build_plan(const ProjectContext& ctx, const domain::Project& project,
                                     const domain::Book& book);

// What project_build_plan gives each project of the book, in book order, from
// one pass over the book per distinct build place.
std::vector<domain::BuildPlan> project_book_plans(const ProjectContext& ctx, const domain::Book& book);

// Each blueprint record's bp_id -> its product; the static tables' table is this
// over the kept blueprints.
std::unordered_map<int64_t, int64_t> product_by_blueprint(const std::unordered_map<int64_t, BlueprintMake>& blueprints);

// Tests: forget the cached tables and count loads.
void reset_project_static_tables_for_tests();
int64_t project_static_table_loads_for_tests();

}  // namespace vantrel::app
