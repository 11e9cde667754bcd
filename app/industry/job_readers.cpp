/*
 * Lookups that turn database rows, pilots' blueprints and ESI job replies into maps for valuing
 * industry jobs. The stored costs decide which jobs still need a value, the recipes of those jobs
 * give the material types without a price, and fetched prices are then merged into the map held.
 * No state is kept here: each function works on its arguments, and the caller owns the
 * connections.
 */
#include "app/industry/job_readers.hpp"

#include "app/industry/scan_readers.hpp"
#include "base/json_util.hpp"
#include "domain/industry/job_archive.hpp"

#include <array>

namespace vantrel::app {

namespace {

namespace json = boost::json;

constexpr std::string_view kJobCostsSql = "SELECT job_id, material_cost FROM industry_jobs";
// SUM over no rows is NULL in SQL; COALESCE makes it 0, so an empty table still gives a number.
constexpr std::string_view kTotalJobFeesSql = "SELECT COALESCE(SUM(cost), 0) FROM industry_jobs";
constexpr std::string_view kStationSystemSql = "SELECT system_id FROM npc_stations WHERE id = ?1";

bool is_manufacturing(const json::value& job) {
    // A job without an activity id compares unequal, so it isn't taken for manufacturing.
    return json_member_i64(job, "activity_id") == domain::kManufacturingActivityId;
}

}  // namespace

JobCostMap read_job_costs(core::DbConn& user_db) {
    JobCostMap out;
    auto st = user_db.prepare(kJobCostsSql);
    if (!st) return out;
    for (;;) {
        auto more = st->step();
        // A failed step ends the loop as the last row does; rows read before it stay in the map.
        if (!more || !*more) break;
        auto id = st->int_at(0);
        auto cost = st->real_at(1);
        if (id && cost) out.insert_or_assign(*id, *cost);
    }
    return out;
}

void index_pilot_blueprints(BlueprintItemIndex& index, const ScanPilot& pilot) {
    for (const OwnedBlueprint& bp : pilot.blueprints) index.insert_or_assign(bp.item_id, BlueprintCopy{bp.type_id, bp.me});
}

BlueprintItemIndex blueprint_index_by_item(std::span<const ScanPilot> pilots) {
    BlueprintItemIndex index;
    for (const ScanPilot& pilot : pilots) index_pilot_blueprints(index, pilot);
    return index;
}

void job_material_ids(const json::value& job, const JobCostMap& known, const BlueprintMap& blueprints,
                      const domain::PriceMap& prices, std::unordered_set<int64_t>& out) {
    if (!is_manufacturing(job)) return;
    // A stored cost of 0 is a known cost and ends here; a stored -1 goes on to its materials.
    if (auto stored = known.find(json_i64_or_zero(job, "job_id")); stored != known.end() && stored->second >= 0)
        return;
    auto bp = blueprints.find(json_i64_or_zero(job, "blueprint_type_id"));
    if (bp == blueprints.end()) return;
    for (const domain::MaterialLine& m : bp->second.materials)
        if (!prices.contains(m.type_id)) out.insert(m.type_id);
}

std::unordered_set<int64_t> unpriced_material_ids(std::span<const FetchedJobs> replies, const JobCostMap& known,
                                                  const BlueprintMap& blueprints, const domain::PriceMap& prices) {
    std::unordered_set<int64_t> out;
    for (const FetchedJobs& reply : replies)
        if (const auto* jobs = reply.body.if_array())
            for (const json::value& job : *jobs) job_material_ids(job, known, blueprints, prices, out);
    return out;
}

void merge_prices(domain::PriceMap& into, const domain::PriceMap& incoming) {
    // Types the incoming map lacks keep their price, so a second source can fill gaps without
    // clearing the first.
    for (const auto& [type_id, price] : incoming) into.insert_or_assign(type_id, price);
}

std::unordered_map<int64_t, double> estimated_margins(std::span<const MakeIdea> ideas) {
    std::unordered_map<int64_t, double> out;
    for (const MakeIdea& idea : ideas) {
        const double costs =
            idea.material_cost + idea.job_fee + idea.haul_cost + idea.courier_cost + idea.sales_fees;
        // Revenue 200 with costs of 150 gives 0.25, and costs of 250 give -0.25. The test keeps a
        // zero revenue out of the division.
        out.insert_or_assign(idea.product_type_id, idea.revenue > 0 ? (idea.revenue - costs) / idea.revenue : 0.0);
    }
    return out;
}

Result<double> total_job_fees(core::DbConn& user_db) { return single_real_query(user_db, kTotalJobFeesSql); }

Result<int64_t> station_system(core::DbConn& item_db, int64_t station_id) {
    const std::array<int64_t, 1> params = {station_id};
    return single_int_query(item_db, kStationSystemSql, params);
}

}  // namespace vantrel::app
