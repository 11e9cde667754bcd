// Invention costing: every inventable blueprint valued for the pilots, hubs,
// fees and cost index of the last industry scan, with static data from
// universe.db and prices from the hub and ESI caches. The invention worker runs it.
#pragma once
#include "app/industry/industry_inputs.hpp"
#include "base/result.hpp"
#include "domain/invention/invention_costing.hpp"

#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kRunIndustryScanFirstText =
    "Run the Industry scan first: invention uses its pilots, prices, and cost index.";
inline constexpr std::string_view kNoInventionDataText =
    "The star map has no invention data yet. It reloads by itself after this update (about 100 MB); try again in a "
    "few minutes.";
inline constexpr std::string_view kInventionCutShortText = "The invention costing was stopped.";

// The static-data statements, exactly as the costing runs them.
inline constexpr std::string_view kInvActivitySql = "SELECT bp_id, product_bp, runs, probability FROM inv_activity";
inline constexpr std::string_view kBpProductSql =
    "SELECT a.product_id, a.product_qty, t.meta_group FROM bp_activity a\n"
    "             LEFT JOIN type_info t ON t.id = a.product_id\n"
    "             WHERE a.bp_id = ?1 AND a.activity = 'manufacturing'";
inline constexpr std::string_view kCategoryNameSql = "SELECT category_name FROM type_info WHERE id = ?1";
inline constexpr std::string_view kBpMaterialsSql = "SELECT material_id, qty FROM bp_materials WHERE bp_id = ?1";
// Neither table has an index on bp_id, so each is read once whole rather than once per activity.
inline constexpr std::string_view kInvMaterialsSql = "SELECT bp_id, material_id, qty FROM inv_materials";
inline constexpr std::string_view kInvSkillsSql = "SELECT bp_id, skill_id, level FROM inv_skills";

// The costing of the last scan's copy; kRunIndustryScanFirstText before one has finished.
Result<domain::InventionReport> cost_invention();

// The same with the scan's copy given.
Result<domain::InventionReport> cost_invention_with(const InventionInputs& inputs);

}  // namespace vantrel::app
