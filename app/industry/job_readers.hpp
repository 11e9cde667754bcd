// The readers the industry jobs sync and the job ledger share: the material
// costs already archived, the pilots' blueprint copies by item id, the material
// types still to price, the merge of fetched prices, the Ideas tab's estimated
// margins, and the single-value queries of job fees and a station's system.
#pragma once
#include "app/industry/industry_state.hpp"
#include "app/industry/item_data.hpp"
#include "base/result.hpp"
#include "core/db/sqlite.hpp"
#include "domain/industry/industry_formulas.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vantrel::app {

// Job id -> stored material cost; a negative cost is not known yet.
using JobCostMap = std::unordered_map<int64_t, double>;

// Every archived job's material cost. Rows that can't be read are skipped and a
// statement that fails gives the empty map, so that run prices every job it sees
// again and, by the update's guard, changes no cost already known.
JobCostMap read_job_costs(core::DbConn& user_db);

struct BlueprintCopy {
    int64_t type_id = 0;
    int32_t me = 0;
    bool operator==(const BlueprintCopy&) const = default;
};
// Blueprint item id -> the copy's type and ME.
using BlueprintItemIndex = std::unordered_map<int64_t, BlueprintCopy>;
// Adds one pilot's blueprints; a later entry of an item id replaces the earlier.
void index_pilot_blueprints(BlueprintItemIndex& index, const ScanPilot& pilot);
BlueprintItemIndex blueprint_index_by_item(std::span<const ScanPilot> pilots);

// One pilot's industry-jobs reply as fetched.
struct FetchedJobs {
    int64_t character_id = 0;
    boost::json::value body;
};

// For one ESI job object: when it is a manufacturing job not yet archived with
// a cost of 0 or more and its blueprint has a recipe, adds the recipe's material
// types that `prices` lacks.
void job_material_ids(const boost::json::value& job, const JobCostMap& known, const BlueprintMap& blueprints,
                      const domain::PriceMap& prices, std::unordered_set<int64_t>& out);
// job_material_ids over every job of every reply that is an array.
std::unordered_set<int64_t> unpriced_material_ids(std::span<const FetchedJobs> replies, const JobCostMap& known,
                                                  const BlueprintMap& blueprints, const domain::PriceMap& prices);

// An incoming price replaces the one held.
void merge_prices(domain::PriceMap& into, const domain::PriceMap& incoming);

// Product type id -> the idea's estimated margin as a fraction: (revenue − its
// five costs) ÷ revenue, 0 when revenue is not above 0; a later idea of the same
// product wins.
std::unordered_map<int64_t, double> estimated_margins(std::span<const MakeIdea> ideas);

// Every job's installation fee, all activities and statuses; 0 on an empty table.
Result<double> total_job_fees(core::DbConn& user_db);
// The solar system of an NPC station in the item data; no row is an error.
Result<int64_t> station_system(core::DbConn& item_db, int64_t station_id);

}  // namespace vantrel::app
