/*
 * Copies the pilots' industry jobs from ESI into the industry_jobs table and works out what the
 * materials of manufacturing jobs cost. A run gathers recipes, the last scan's terms and the
 * stored costs, fetches the replies, prices the materials still lacking one, and only then writes.
 * A job in the stored costs is updated, another is inserted. A pilot whose request fails or a job
 * whose insert fails adds a message and the run goes on. One mutex keeps runs apart; another
 * guards the follow-up step that the job runs after the sync.
 */
#include "app/industry/job_sync.hpp"

#include "app/industry/industry_scan.hpp"
#include "app/industry/industry_settings.hpp"
#include "app/industry/industry_state.hpp"
#include "app/industry/item_data.hpp"
#include "app/industry/job_readers.hpp"
#include "app/market/trade_hub_choice.hpp"
#include "app/planetary/hub_prices.hpp"
#include "app/server/jobs.hpp"
#include "app/sync/finance_sync.hpp"
#include "base/json_util.hpp"
#include "base/shutdown.hpp"
#include "core/db/db.hpp"
#include "core/db/db_pool.hpp"
#include "core/esi/esi_error.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/characters_file.hpp"
#include "domain/industry/job_archive.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <utility>

namespace vantrel::app {

namespace {

namespace json = boost::json;

constexpr std::string_view kUpdateStatusSql =
    "UPDATE industry_jobs SET status = ?2, end_date = ?3, cost = ?4 WHERE job_id = ?1";
// The guard on material_cost makes the first known cost final in the row itself: -1 can become
// 1500, but a later 1600 matches no row. It holds even if the costs read at the start of the run
// are out of date.
constexpr std::string_view kUpdateCostSql =
    "UPDATE industry_jobs SET material_cost = ?2, units = ?3\n"
    "                         WHERE job_id = ?1 AND material_cost < 0";
// A row that clashes with a unique key is skipped without an error. The statement names no
// columns, so the thirteen values must stay in the table's column order.
constexpr std::string_view kInsertJobSql =
    "INSERT OR IGNORE INTO industry_jobs VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)";

// Two syncs never overlap: a second one is dropped rather than queued.
std::mutex g_sync_lock;

// Held just to set or copy the step, not while it runs, so a long step blocks no caller that sets
// a new one.
std::mutex g_follow_up_mu;
IndustrySyncFollowUp g_follow_up;

// What a sync needs of the last scan, copied so no lock is held past the copy.
struct ScanTerms {
    // Starts as the scan's prices and grows as missing ones are fetched. Pricing points into this
    // map, so the terms must outlive each job's valuation.
    domain::PriceMap prices;
    BlueprintItemIndex copies;
    int64_t build_station = 0;
    double material_multiplier = 1;
};

// Empty when there is no last scan; jobs are then stored without pricing. The shared pointer keeps
// the scan alive during the copy, even if a newer one takes its place.
std::optional<ScanTerms> scan_terms() {
    const std::shared_ptr<const IndustryScan> scan = industry_view().last_scan;
    if (!scan) return std::nullopt;
    return ScanTerms{scan->material_prices, blueprint_index_by_item(scan->pilots), scan->build_station,
                     scan->structure.material};
}

// Item data that can't be opened or read gives an empty map instead of stopping the sync, so
// status, end date and fee are still stored.
BlueprintMap blueprint_recipes() {
    auto db = open_item_data();
    if (!db) return {};
    auto map = load_blueprint_data(*db);
    return map ? std::move(*map) : BlueprintMap{};
}

std::vector<FetchedJobs> fetch_replies(const core::CharacterStore& store, std::vector<std::string>& messages) {
    std::vector<FetchedJobs> replies;
    for (const core::Character& pilot : core::list_characters(store)) {
        // Asked before each pilot, so a shutdown waits for one request at most. The replies
        // already fetched are still returned and stored.
        if (shutdown_requested()) break;
        // Pilots who can't be asked are passed over without a message; only a request that fails
        // leaves one.
        if (pilot.needs_relogin || !core::has_scope(pilot, kJobsScope)) continue;
        auto client = core::esi_client_for_character(pilot.character_id);
        if (!client) continue;
        // Finished jobs are asked for too; without them a job delivered since the last sync would
        // drop out of the reply and keep its old status here.
        auto reply = core::esi_get(*client, fmt::format("/characters/{}/industry/jobs", pilot.character_id),
                                   {{"include_completed", "true"}});
        if (!reply) {
            messages.push_back(pilot_jobs_failed_text(pilot.name, core::esi_error_text(reply.error())));
            continue;
        }
        replies.push_back({pilot.character_id, std::move(*reply)});
    }
    return replies;
}

// The materials hub is asked first; the market hub only for what it left.
void price_missing_materials(ScanTerms& terms, std::span<const FetchedJobs> replies, const JobCostMap& known,
                             const BlueprintMap& recipes) {
    const std::array<int64_t, 2> stations = {load_industry_settings().buy_hub,
                                             market_hub_setting(core::db_path()).station_id};
    for (int64_t station : stations) {
        // Worked out again for each station from the prices merged so far. With three materials
        // lacking and two priced by the first hub, the second is asked for one. Jobs with a known
        // cost add nothing, so a run without uncosted jobs asks for no prices.
        const auto wanted = unpriced_material_ids(replies, known, recipes, terms.prices);
        if (wanted.empty()) continue;
        std::vector<int64_t> ids(wanted.begin(), wanted.end());
        // The set has no fixed order; sorting makes the same materials give the same list each
        // time.
        std::ranges::sort(ids);
        merge_prices(terms.prices, hub_sell_prices(station, ids));
    }
}

struct JobStatements {
    core::Stmt update_status;
    core::Stmt update_cost;
    core::Stmt insert;
};

// Gives all three statements or the error of the first that can't be prepared; no partial set gets
// out.
Result<JobStatements> prepare_statements(core::DbConn& db) {
    return JobStatements{TRY(db.prepare(kUpdateStatusSql)), TRY(db.prepare(kUpdateCostSql)),
                         TRY(db.prepare(kInsertJobSql))};
}

// Points into the recipes map, so it is valid only while that map lives unchanged; null when the
// blueprint type has no recipe.
const BlueprintMake* recipe_of(const json::value& job, const BlueprintMap& recipes) {
    auto bp = recipes.find(json_i64_or_zero(job, "blueprint_type_id"));
    return bp == recipes.end() ? nullptr : &bp->second;
}

// The recipe and the pricing are separate: without a scan the recipe is still passed on, while
// pricing needs both.
domain::ArchivedJobValues job_values(const json::value& job, int64_t activity, int64_t runs,
                                     const BlueprintMake* recipe, const std::optional<ScanTerms>& terms) {
    std::optional<domain::JobRecipe> made;
    if (recipe) made = domain::JobRecipe{recipe->product_qty, recipe->materials};
    std::optional<domain::JobPricing> pricing;
    if (terms && recipe) {
        auto copy = terms->copies.find(json_i64_or_zero(job, "blueprint_id"));
        // The scan's material multiplier belongs to its build station. With 0.99 there, a job at
        // that facility gets 0.99 and one anywhere else gets 1.
        const double factor =
            json_i64_or_zero(job, "facility_id") == terms->build_station ? terms->material_multiplier : 1;
        // A blueprint that isn't among the scan's copies counts as ME 0.
        pricing = domain::JobPricing{copy == terms->copies.end() ? 0 : copy->second.me, factor, &terms->prices};
    }
    return domain::archived_job_values(activity, runs, made, pricing);
}

// Writes one job by one of two paths: a job in `known` has its changing fields refreshed and
// perhaps its cost filled in, then returns; another is inserted whole.
void store_job(JobStatements& st, int64_t character_id, const json::value& job, const JobCostMap& known,
               const BlueprintMap& recipes, const std::optional<ScanTerms>& terms,
               std::vector<std::string>& messages) {
    const int64_t job_id = json_i64_or_zero(job, "job_id");
    const int64_t activity = json_i64_or_zero(job, "activity_id");
    const int64_t runs = json_i64_or_zero(job, "runs");
    const BlueprintMake* recipe = recipe_of(job, recipes);
    const domain::ArchivedJobValues values = job_values(job, activity, runs, recipe, terms);
    const std::string status = json_string_or_empty(job, "status");
    const std::string end_date = json_string_or_empty(job, "end_date");
    const double cost = json_f64_or(job, "cost", 0);

    if (auto stored = known.find(job_id); stored != known.end()) {
        // The statement serves job after job, and SQLite refuses new bindings on one that has run
        // until it is reset.
        st.update_status.reset();
        st.update_status.bind(1, job_id).bind(2, status).bind(3, end_date).bind(4, cost);
        (void)st.update_status.run();
        // Only a manufacturing job still without a cost gets one, and only when this run found it:
        // stored -1 with 1200 worked out is written, stored 0 is left alone. Units are written
        // along with the cost.
        if (activity == domain::kManufacturingActivityId && stored->second < 0 && values.material_cost >= 0) {
            st.update_cost.reset();
            st.update_cost.bind(1, job_id).bind(2, values.material_cost).bind(3, values.units);
            (void)st.update_cost.run();
        }
        return;
    }

    // The reply may lack the product; the recipe's product then stands in, and with neither the
    // value stays empty.
    std::optional<int64_t> product = json_member_i64(job, "product_type_id");
    if (!product && recipe) product = recipe->product_id;
    st.insert.reset();
    st.insert.bind(1, job_id)
        .bind(2, character_id)
        .bind(3, activity)
        .bind(4, json_i64_or_zero(job, "blueprint_type_id"))
        .bind(5, product)
        .bind(6, runs)
        .bind(7, values.units)
        .bind(8, cost)
        .bind(9, values.material_cost)
        .bind(10, json_i64_or_zero(job, "facility_id"))
        .bind(11, json_string_or_empty(job, "start_date"))
        .bind(12, end_date)
        .bind(13, status);
    if (auto saved = st.insert.run(); !saved) messages.push_back(saving_job_failed_text(job_id, saved.error().text));
}

void run_industry_sync_job() {
    (void)sync_industry_jobs();
    IndustrySyncFollowUp step;
    {
        // Copied under the lock and called after it is released, so the step may itself set
        // another without a deadlock. It runs whatever the sync gave back.
        std::scoped_lock lock(g_follow_up_mu);
        step = g_follow_up;
    }
    if (step) (void)step();
}

}  // namespace

std::string pilot_jobs_failed_text(std::string_view name, std::string_view error) {
    return fmt::format("{} jobs: {}", name, error);
}

std::string saving_job_failed_text(int64_t job_id, std::string_view error) {
    return fmt::format("Saving job {}: {}", job_id, error);
}

std::vector<std::string> sync_industry_jobs() {
    // Tries the lock without waiting and holds it until the function returns, on the early returns
    // too.
    std::unique_lock running(g_sync_lock, std::try_to_lock);
    if (!running.owns_lock()) return {};

    auto store = core::load_characters();
    if (!store) return {std::string(kCharacterFileUnreadText)};
    auto db = core::pooled_db(core::db_path());
    if (!db) return {std::string(kDatabaseUnopenedText)};
    const BlueprintMap recipes = blueprint_recipes();
    std::optional<ScanTerms> terms = scan_terms();
    // Read once, before the fetch; pricing and storing both judge jobs by this same map, so they
    // agree on which ones are known.
    const JobCostMap known = read_job_costs(**db);

    std::vector<std::string> messages;
    const std::vector<FetchedJobs> replies = fetch_replies(*store, messages);
    if (terms) price_missing_materials(*terms, replies, known, recipes);

    auto statements = prepare_statements(**db);
    for (const FetchedJobs& reply : replies) {
        const auto* jobs = reply.body.if_array();
        if (!jobs) continue;
        for (const json::value& job : *jobs) {
            if (statements) {
                store_job(*statements, reply.character_id, job, known, recipes, terms, messages);
                continue;
            }
            // Statements that can't be prepared fail every save as their run would.
            const int64_t job_id = json_i64_or_zero(job, "job_id");
            // Only jobs that would have been inserted are reported, as store_job gives messages
            // for inserts alone.
            if (!known.contains(job_id)) messages.push_back(saving_job_failed_text(job_id, statements.error().text));
        }
    }
    return messages;
}

void set_industry_sync_follow_up(IndustrySyncFollowUp step) {
    std::scoped_lock lock(g_follow_up_mu);
    // A run that has already copied the earlier step still calls that one; later runs get the new
    // one.
    g_follow_up = std::move(step);
}

void install_industry_sync() { (void)set_job_work("industry-sync", run_industry_sync_job); }

}  // namespace vantrel::app
