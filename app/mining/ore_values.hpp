// What one unit of each ore is worth to the player at the trade hub: sold raw,
// compressed, or reprocessed by the best pilot at the chosen refinery, else CCP's
// average price, after the sales tax; and the `mining_value` setting it follows.
// The hub valuation of hangars, the mining screen and its panel call it.
#pragma once
#include "core/db/sqlite.hpp"
#include "domain/mining/ore_value.hpp"

#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kOreValueSettingKey = "mining_value";
inline constexpr std::string_view kSkillsScope = "esi-skills.read_skills.v1";
inline constexpr std::string_view kImplantsScope = "esi-clones.read_implants.v1";
// The dogma attribute of a reprocessing implant's bonus, in percent.
inline constexpr int64_t kReprocessImplantAttr = 379;

// The stored setting member by member; a missing member or one of another kind
// takes its default.
domain::OreValueSettings ore_value_settings_load();

// (material, quantity) ascending by material from the prepared statement
// "SELECT material_id, qty FROM reprocess WHERE type_id = ?1 ORDER BY material_id";
// any failure gives an empty list.
std::vector<std::pair<int64_t, int64_t>> reprocess_materials(core::Stmt& statement, int64_t type_id);

// One value per ore that has any price; the rest are absent. Reads the settings,
// the static data, the pilots' skills and implants and the hub's prices, so it
// blocks. Never fails. An empty list reads nothing.
std::unordered_map<int64_t, domain::OreValue> reprocess_yield(std::span<const int64_t> type_ids,
                                                              double sales_tax_pct);

}  // namespace vantrel::app
