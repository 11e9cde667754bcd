/*
 * Gathers the static item tables, the last industry scan and the project settings into one
 * context, then answers from it who can build a product, on which blueprint, with how many runs a
 * job and from what stock. The tables sit in a process-wide cache behind a mutex and are reloaded
 * when the data file's time changes. The lookups lean on one another: the order of the owned
 * blueprints sets both the material level and the job length, which feed the planner. Projects are
 * planned oldest first, so stock used by one is gone for the next.
 */
#include "app/industry/project_context.hpp"

#include "app/industry/scan_readers.hpp"
#include "app/planetary/scan_readers.hpp"
#include "app/industry/job_readers.hpp"
#include "core/sde/universe_db.hpp"
#include "domain/industry/industry_formulas.hpp"

#include <fmt/format.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

namespace vantrel::app {

namespace {

// Location ids from here up are looked up in the structure cache, lower ones as stations in the
// static data; build_place_factors splits on it.
constexpr int64_t kFirstStructureId = 1'000'000'000'000;

// `tables` is read and replaced under `mu`. `loads` is atomic because the test counter reads it
// without taking the lock.
struct TableCache {
    std::mutex mu;
    std::shared_ptr<const ProjectStaticTables> tables;
    std::atomic<int64_t> loads{0};
};
// Allocated once and not destroyed, so code still running while the process exits can lock it.
// Simultaneous first callers get the same object, since a function-local static is initialised
// once.
TableCache& table_cache() {
    static auto* cache = new TableCache;
    return *cache;
}

// Compared with the key stored in the cached tables. When stat fails, the 0 differs from a real
// file's time, so a load is tried and its error reaches the caller.
int64_t static_data_key() {
    struct stat st{};
    if (::stat(core::universe_db_path().c_str(), &st) != 0) return 0;
    return static_cast<int64_t>(st.st_mtim.tv_sec);
}

// by_product has to be filled first: the planner's map, the reverse map and the item names are all
// derived from it. A failing TRY returns before the caller has replaced its cached tables.
Result<std::shared_ptr<const ProjectStaticTables>> load_tables(int64_t key) {
    auto db = TRY(open_item_data());
    auto tables = std::make_shared<ProjectStaticTables>();
    tables->key = key;
    tables->types = TRY(load_type_info(db));
    BlueprintMap blueprints = TRY(load_blueprint_data(db));
    // Pointers into `blueprints`, which must stay unchanged until by_product has been filled.
    std::vector<const BlueprintMake*> ordered;
    ordered.reserve(blueprints.size());
    for (const auto& [id, bp] : blueprints) ordered.push_back(&bp);
    // Sorting makes the choice repeatable: try_emplace keeps the first record per product, so if
    // blueprints 10 and 20 both make product 5, blueprint 10 is kept whatever order the map gave
    // them in.
    std::ranges::sort(ordered, {}, &BlueprintMake::bp_id);
    for (const BlueprintMake* bp : ordered) tables->by_product.try_emplace(bp->product_id, *bp);
    // A recorded quantity below 1 is passed on as 1, so the planner is not given a run that makes
    // nothing.
    for (const auto& [product, bp] : tables->by_product)
        tables->plan_blueprints.emplace(product, domain::PlanBlueprint{bp.materials, std::max<int64_t>(1, bp.product_qty)});
    tables->product_by_blueprint = product_by_blueprint(tables->by_product);
    // Names cover types that are on the market, can be made, or are a kept blueprint. emplace
    // keeps the first id when two names are equal in lower case.
    for (const auto& [id, info] : tables->types)
        if (info.market || tables->by_product.contains(id) || tables->product_by_blueprint.contains(id))
            tables->item_names.emplace(lower_name(info.name), id);
    return std::shared_ptr<const ProjectStaticTables>(std::move(tables));
}

// Null when no blueprint makes the product. The pointer leads into the shared tables and stays
// valid while the context holds them.
const BlueprintMake* blueprint_of(const ProjectContext& ctx, int64_t product) {
    auto it = ctx.tables->by_product.find(product);
    return it == ctx.tables->by_product.end() ? nullptr : &it->second;
}

// Reads the skill index through ctx.scan without a check, so callers must have ruled out a null
// scan.
int32_t pilot_skill(const ProjectContext& ctx, const ContextPilot& pilot, std::string_view name) {
    return domain::skill_level(pilot.pilot.skills, ctx.scan->skill_index, name);
}

// Binds the planner's three callbacks and its factor to the context for one place.
struct BoundPlanner {
    // Held by reference, here and in the callbacks below, so the context must outlive the planner.
    const ProjectContext& ctx;
    domain::MeLookup me_of;
    domain::CanMakeTest can_make;
    domain::RunSplitter split_runs;

    // can_make asks whether a scanned pilot owns the kept blueprint; it does not look at skills.
    // Without a scan nothing counts as owned, so it answers false for each product.
    explicit BoundPlanner(const ProjectContext& c)
        : ctx(c),
          me_of([&c](int64_t type) { return blueprint_me_for(c, type); }),
          can_make([&c](int64_t type) { return !owned_blueprints_for(c, type).empty(); }),
          split_runs([&c](int64_t type, int64_t runs) {
              const JobRuns per_job = runs_per_job(c, type);
              return domain::runs_split_batches(runs, per_job.runs, per_job.copy_runs);
          }) {}

    // An away place's factors cost a static-data query, and a book repeats its places.
    mutable std::map<int64_t, double> material_factors;

    // Keyed by the project's raw build_at, not its effective place: 0 is a valid key and yields
    // the build station's factor. The mutable map is filled from a const method without a lock, so
    // a planner belongs to one thread.
    double material_factor(int64_t build_at) const {
        auto it = material_factors.find(build_at);
        if (it == material_factors.end())
            it = material_factors.emplace(build_at, build_place_factors(ctx, build_at).material).first;
        return it->second;
    }

    // The caller chooses the two stock pools, and takes the returned plan's stock_used out of them
    // before planning the next project.
    domain::BuildPlan plan(const domain::Project& project, const domain::StockMap& here,
                           const domain::StockMap& elsewhere) const {
        const domain::PlanContext pc{ctx.tables->plan_blueprints,
                                     here,
                                     elsewhere,
                                     me_of,
                                     can_make,
                                     split_runs,
                                     material_factor(project.build_at),
                                     ctx.settings.make_rule};
        return domain::plan_project(project, pc);
    }
};

// A strict order: the id settles equal created texts, so with the same text project 3 precedes
// project 5, and a project does not precede itself.
bool created_before(const domain::Project& a, const domain::Project& b) {
    return std::tie(a.created, a.id) < std::tie(b.created, b.id);
}

}  // namespace

std::unordered_map<int64_t, int64_t> product_by_blueprint(const std::unordered_map<int64_t, BlueprintMake>& blueprints) {
    std::unordered_map<int64_t, int64_t> out;
    out.reserve(blueprints.size());
    for (const auto& [key, bp] : blueprints) out.emplace(bp.bp_id, bp.product_id);
    return out;
}

Result<std::shared_ptr<const ProjectStaticTables>> project_static_tables() {
    auto& cache = table_cache();
    const int64_t key = static_data_key();
    // Held across the load so requests arriving together wait for one load.
    std::scoped_lock lock(cache.mu);
    // The lock was taken first, so a caller that waited out another's load finds the new tables
    // here and returns them.
    if (cache.tables && cache.tables->key == key) return cache.tables;
    // Counted before the load, so failed attempts are included.
    cache.loads.fetch_add(1);
    // Contexts built earlier keep the old tables alive through their own shared_ptr, so replacing
    // the pointer does not disturb them.
    cache.tables = TRY(load_tables(key));
    return cache.tables;
}

std::shared_ptr<const IndustryScan> industry_context_snapshot() { return industry_view().last_scan; }

std::vector<ContextPilot> context_pilots(const IndustryScan& scan) {
    std::vector<ContextPilot> out;
    out.reserve(scan.pilots.size());
    for (const auto& p : scan.pilots) {
        domain::SkillMap skills;
        for (const auto& [id, level] : p.skills) skills.emplace(id, static_cast<int32_t>(level));
        // The address is that of the scan's own element, not of a copy, so the result is usable
        // only while that scan lives. ProjectContext ensures this by holding the scan next to the
        // pilots.
        out.push_back({&p, domain::IndustryPilot{p.name, std::move(skills)}});
    }
    return out;
}

// Without a scan the context is still usable: the pilots stay empty and the lookups fall back to
// their defaults. Only failing tables make it fail.
Result<ProjectContext> load_project_context() {
    ProjectContext ctx;
    ctx.tables = TRY(project_static_tables());
    ctx.scan = industry_context_snapshot();
    if (ctx.scan) ctx.pilots = context_pilots(*ctx.scan);
    ctx.settings = read_project_settings();
    return ctx;
}

// False without a scan, because the skill index needed to check the requirements comes from it.
bool pilot_can_build(const ProjectContext& ctx, const ContextPilot& pilot, const BlueprintMake& blueprint) {
    if (!ctx.scan) return false;
    return domain::can_build_blueprint(ctx.scan->skill_index, domain::BlueprintInfo{blueprint.product_id, blueprint.skills},
                                       pilot.pilot);
}

int64_t effective_build_place(const ProjectContext& ctx, const domain::Project& project) {
    if (project.build_at > 0) return project.build_at;
    return ctx.scan ? ctx.scan->build_station : 0;
}

int64_t context_pilot_slots(const ProjectContext& ctx, const ContextPilot& pilot) {
    return domain::job_slots_from_skills(pilot_skill(ctx, pilot, "Mass Production"),
                                         pilot_skill(ctx, pilot, "Advanced Mass Production"));
}

// Pilots come in scan order, and one with no slot free is still listed, with 0. With 10 slots and
// 11 running jobs the difference of -1 becomes 0. Empty without a scan or a blueprint for the
// product.
std::vector<CapablePilot> capable_pilots(const ProjectContext& ctx, int64_t product) {
    std::vector<CapablePilot> out;
    const BlueprintMake* bp = blueprint_of(ctx, product);
    if (!ctx.scan || !bp) return out;
    for (const auto& p : ctx.pilots) {
        if (!pilot_can_build(ctx, p, *bp)) continue;
        const int64_t slots = context_pilot_slots(ctx, p);
        out.push_back({p.scan->name, p.scan->character_id, std::max<int64_t>(0, slots - p.scan->running_mfg_jobs)});
    }
    return out;
}

// Matches only the blueprint kept in by_product. If another blueprint makes the same product, a
// pilot owning just that one is not found here.
std::vector<OwnedBlueprintFor> owned_blueprints_for(const ProjectContext& ctx, int64_t product) {
    std::vector<OwnedBlueprintFor> out;
    const BlueprintMake* bp = blueprint_of(ctx, product);
    if (!ctx.scan || !bp) return out;
    for (const auto& p : ctx.scan->pilots)
        for (const auto& owned : p.blueprints)
            if (owned.type_id == bp->bp_id) out.push_back({p.name, p.character_id, owned});
    // The front element matters: blueprint_me_for and runs_per_job read their levels from it. An
    // original (runs of -1) at level 0 therefore goes ahead of a copy at level 10; within each
    // kind higher me wins, then higher te. Equal entries keep scan order.
    std::ranges::stable_sort(out, [](const OwnedBlueprintFor& a, const OwnedBlueprintFor& b) {
        const bool a_original = a.blueprint.runs == -1, b_original = b.blueprint.runs == -1;
        if (a_original != b_original) return a_original;
        if (a.blueprint.me != b.blueprint.me) return a.blueprint.me > b.blueprint.me;
        return a.blueprint.te > b.blueprint.te;
    });
    return out;
}

// The best owned blueprint decides first, even when its level is lower than the setting. Unowned
// products in meta groups 2 and 14 get 2, and only the others get me_unowned.
int32_t blueprint_me_for(const ProjectContext& ctx, int64_t product) {
    if (auto owned = owned_blueprints_for(ctx, product); !owned.empty()) return owned.front().blueprint.me;
    if (auto it = ctx.tables->types.find(product); it != ctx.tables->types.end())
        if (it->second.meta_group == 2 || it->second.meta_group == 14) return 2;
    return ctx.settings.me_unowned;
}

JobRuns runs_per_job(const ProjectContext& ctx, int64_t product) {
    const auto owned = owned_blueprints_for(ctx, product);
    const int32_t te = owned.empty() ? 0 : owned.front().blueprint.te;
    // Stands when no blueprint makes the product: one hour a run, so 24 job hours give 24 runs.
    double seconds = 3600;
    if (const BlueprintMake* bp = blueprint_of(ctx, product)) {
        if (!ctx.scan) {
            seconds = domain::manufacturing_time(bp->time, te, 0, 0);
        } else {
            // The structure's time factor is applied and rounded to whole seconds before skills
            // are: 600 seconds at 0.85 go on as 510.
            const auto t = static_cast<int64_t>(std::llround(static_cast<double>(bp->time) * ctx.scan->structure.time));
            std::optional<double> fastest;
            // The quickest pilot able to build it sets the time per run. When nobody is able, the
            // time with both skills at 0 is used instead.
            for (const auto& p : ctx.pilots) {
                if (!pilot_can_build(ctx, p, *bp)) continue;
                const double s = domain::manufacturing_time(t, te, pilot_skill(ctx, p, "Industry"),
                                                            pilot_skill(ctx, p, "Advanced Industry"));
                if (!fastest || s < *fastest) fastest = s;
            }
            seconds = fastest.value_or(domain::manufacturing_time(t, te, 0, 0));
        }
        // Keeps the division below away from zero when a blueprint has no time.
        seconds = std::max(seconds, 1.0);
    }
    JobRuns out;
    // Rounded down to stay within the longest job: 24 hours at 5,000 seconds a run is 17.28, so 17
    // runs. A run longer than the limit gives 0, raised to 1 so that it can still be planned.
    out.runs = std::max<int64_t>(1, static_cast<int64_t>(std::floor(ctx.settings.job_hours * 3600 / seconds)));
    // One original lifts the limit on runs, so copies are listed only when there is none.
    const bool has_original = std::ranges::any_of(owned, [](const auto& o) { return o.blueprint.runs == -1; });
    if (!has_original)
        for (const auto& o : owned) out.copy_runs.push_back(std::max<int64_t>(0, o.blueprint.runs));
    return out;
}

std::string station_name_or_id(const ProjectContext& ctx, int64_t location) {
    if (ctx.scan)
        if (auto it = ctx.scan->names.find(location); it != ctx.scan->names.end()) return it->second;
    return fmt::format("station {}", location);
}

std::string type_name_or_id(const ProjectContext& ctx, int64_t type_id) {
    if (auto it = ctx.tables->types.find(type_id); it != ctx.tables->types.end()) return it->second.name;
    return fmt::format("Type {}", type_id);
}

// Three outcomes: plain defaults without a scan, the scanned structure's factors for the build
// station or an unset place, and for other places the default factors with the cost index of their
// own system.
BuildPlace build_place_factors(const ProjectContext& ctx, int64_t location) {
    if (!ctx.scan) return BuildPlace{};
    const IndustryScan& scan = *ctx.scan;
    // The scan holds a cost multiplier while BuildPlace wants the reduction: 0.97 becomes 0.03.
    // The clamp keeps the result within 0 to 1.
    if (location < 1 || location == scan.build_station)
        return BuildPlace{scan.structure.material, scan.structure.time, 1 - std::clamp(scan.structure.cost, 0.0, 1.0),
                          scan.facility_tax,       scan.cost_index,     false};
    // A page never asks ESI here: a structure not read before has no system yet.
    std::optional<int64_t> system;
    if (location < kFirstStructureId) {
        if (auto db = open_item_data())
            if (auto found = station_system(*db, location)) system = *found;
    } else {
        system = structure_system_cached({}, location);
    }
    // The build station's index stands in when the system is unknown or has no index of its own. A
    // failed static-data lookup ends here too, without an error.
    double index = scan.cost_index;
    if (system)
        if (auto it = scan.cost_indices.find(*system); it != scan.cost_indices.end()) index = it->second;
    BuildPlace place;
    place.cost_index = index;
    place.away = true;
    return place;
}

// A location without assets gives an empty `here` and puts all the stock in `elsewhere`. Without a
// scan both are empty.
StockSplit stock_at_location(const ProjectContext& ctx, int64_t location) {
    StockSplit out;
    if (!ctx.scan) return out;
    for (const auto& [root, counts] : ctx.scan->assets) {
        if (root == location) {
            out.here.insert(counts.begin(), counts.end());
            continue;
        }
        // Summing across locations stops at the integer limit instead of overflowing.
        for (const auto& [type, count] : counts) out.elsewhere[type] = domain::saturating_add(out.elsewhere[type], count);
    }
    return out;
}

// Replays the earlier projects to find what is left for this one. If 100 units lie here and an
// earlier project's plan uses 60, this one is planned on 40. project_book_plans must give the same
// results, so a change to the rules here belongs there too.
domain::BuildPlan project_build_plan(const ProjectContext& ctx, const domain::Project& project,
                                     const domain::Book& book) {
    const BoundPlanner planner(ctx);
    const int64_t place = effective_build_place(ctx, project);
    StockSplit pools = stock_at_location(ctx, place);
    std::vector<const domain::Project*> earlier;
    // created_before is false for a project against itself, so a copy of a book entry passed as
    // `project` also finds the right earlier ones.
    for (const auto& other : book.projects)
        if (&other != &project && !other.archived && created_before(other, project)) earlier.push_back(&other);
    std::ranges::sort(earlier, [](const auto* a, const auto* b) { return created_before(*a, *b); });
    for (const domain::Project* other : earlier) {
        const int64_t other_place = effective_build_place(ctx, *other);
        if (other_place == place) {
            const auto plan = planner.plan(*other, pools.here, pools.elsewhere);
            domain::consume_plan_stock(pools.here, pools.elsewhere, plan.stock_used);
        } else {
            // A project built elsewhere is planned on its own view of the full stock, not on the
            // pools reduced so far.
            const StockSplit fresh = stock_at_location(ctx, other_place);
            const auto plan = planner.plan(*other, fresh.here, fresh.elsewhere);
            // The pools are swapped compared with the branch above: what that project calls its
            // own place is part of this one's elsewhere.
            domain::consume_plan_stock(pools.elsewhere, pools.here, plan.stock_used);
        }
    }
    return planner.plan(project, pools.here, pools.elsewhere);
}

std::vector<domain::BuildPlan> project_book_plans(const ProjectContext& ctx, const domain::Book& book) {
    const BoundPlanner planner(ctx);
    const size_t n = book.projects.size();
    // Indices are sorted, not projects, so the plans can be stored in book order while being made
    // in created order.
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    std::ranges::sort(order, [&](size_t a, size_t b) { return created_before(book.projects[a], book.projects[b]); });
    std::vector<int64_t> places(n);
    for (size_t i = 0; i < n; ++i) places[i] = effective_build_place(ctx, book.projects[i]);

    // A project seen from another place is planned on its own place's untouched
    // stock, whatever came before it, so that plan is made once and reused.
    std::vector<std::optional<domain::StockMap>> fresh_use(n);
    // Plans on first use, so a book with a single build place never pays for it. fresh_use keeps
    // its size, so the returned reference stays valid.
    auto fresh_stock_used = [&](size_t i) -> const domain::StockMap& {
        if (!fresh_use[i]) {
            const StockSplit fresh = stock_at_location(ctx, places[i]);
            fresh_use[i] = planner.plan(book.projects[i], fresh.here, fresh.elsewhere).stock_used;
        }
        return *fresh_use[i];
    };

    std::vector<domain::BuildPlan> plans(n);
    // operator[] gives false for a place not met before, so the first project of each place starts
    // its pass.
    std::map<int64_t, bool> done_places;
    for (size_t first : order) {
        const int64_t place = places[first];
        if (done_places[place]) continue;
        done_places[place] = true;
        StockSplit pools = stock_at_location(ctx, place);
        // Projects tied on (created, id) are the same project, so this order is
        // exactly the one each project's own evaluation walks.
        for (size_t i : order) {
            const domain::Project& p = book.projects[i];
            if (places[i] == place) {
                // Filled once per project, in the pass for its own place. An archived project
                // still gets a plan, but takes nothing from those after it.
                plans[i] = planner.plan(p, pools.here, pools.elsewhere);
                if (!p.archived) domain::consume_plan_stock(pools.here, pools.elsewhere, plans[i].stock_used);
            } else if (!p.archived) {
                domain::consume_plan_stock(pools.elsewhere, pools.here, fresh_stock_used(i));
            }
        }
    }
    return plans;
}

// Clears the tables and the counter together, so the next request loads again and counts from 1.
void reset_project_static_tables_for_tests() {
    auto& cache = table_cache();
    std::scoped_lock lock(cache.mu);
    cache.tables.reset();
    cache.loads = 0;
}

int64_t project_static_table_loads_for_tests() { return table_cache().loads.load(); }

}  // namespace vantrel::app
