// The game's item data as the industry pages read it from universe.db: the
// opener, the types, the manufacturing blueprints, the skill-name index, the
// research times, the reprocessing yields and the ore minerals. The industry
// scan, the project context, the jobs sync and the Make tab call these.
#pragma once
#include "base/result.hpp"
#include "core/db/sqlite.hpp"
#include "domain/industry/pilot_tests.hpp"

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kItemDataMissingText =
    "EVE's item data isn't downloaded yet. It downloads on start (see the status bar), or press Download star map "
    "on EVE access.";

// One manufacturing blueprint; every one a loader gives has a material.
struct BlueprintMake {
    int64_t bp_id = 0;
    int64_t product_id = 0;
    int64_t product_qty = 1;   // units one run makes; at least 1
    int64_t time = 0;          // base seconds per run
    std::vector<domain::MaterialLine> materials;   // in row order
    std::vector<domain::RequiredSkill> skills;     // in row order
};
using BlueprintMap = std::unordered_map<int64_t, BlueprintMake>;

// Blueprint type id -> (material research seconds, time research seconds); a
// side without a row is 0.
using ResearchTimes = std::unordered_map<int64_t, std::pair<int64_t, int64_t>>;
// Type id -> what reprocessing one batch gives, in row order.
using ReprocessYields = std::unordered_map<int64_t, std::vector<domain::MaterialLine>>;

// universe.db once static data is installed (the file is never created here);
// kItemDataMissingText before, SQLite's message when it can't be opened.
Result<core::DbConn> open_item_data();

// A row that can't be read fails the load with its error.
Result<domain::TypeInfoMap> load_type_info(core::DbConn& db);
// Rows that can't be read are skipped; a statement that can't be prepared fails.
Result<BlueprintMap> load_blueprint_data(core::DbConn& db);
// Every type of the category "Skill", by its exact name.
domain::SkillIndex build_skill_index(const domain::TypeInfoMap& types);
// Never fail: an unpreparable statement gives nothing, an unreadable row is skipped.
ResearchTimes load_research_times(core::DbConn& db);
ReprocessYields load_reprocess_yields(core::DbConn& db);
// What the six plain ore groups reprocess into.
std::unordered_set<int64_t> ore_minerals(const domain::TypeInfoMap& types, const ReprocessYields& yields);

}  // namespace vantrel::app
