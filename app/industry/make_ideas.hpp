// The ranking half of the industry scan, on data already read: which
// blueprints are candidates, which of them are worth a market-history read
// (every owned one and the 600 best unowned by profit per second), and the
// make ideas built from those with their build rate, market share and profit
// per day, best first. The industry scan calls it; it reads nothing itself.
#pragma once
#include "app/industry/industry_state.hpp"
#include "app/industry/item_data.hpp"
#include "app/market/sell_speed_reader.hpp"
#include "domain/industry/item_costing.hpp"
#include "domain/trade/sell_speed.hpp"

#include <cstdint>
#include <map>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vantrel::app {

// Product type id -> its 30-day market history at the sell hub.
using HubHistories = SellSpeedMap;

// Unowned candidates kept for a history read.
inline constexpr size_t kExaminedUnowned = 600;

// Everything the two passes price and cost with, filled once per scan.
struct IdeaInputs {
    const BlueprintMap* blueprints = nullptr;   // times already scaled by the build place
    const domain::TypeInfoMap* types = nullptr;
    const domain::SkillIndex* skill_index = nullptr;
    std::span<const ScanPilot> pilots;
    domain::PriceMap buy_prices;    // at the materials hub
    domain::PriceMap sell_prices;   // at the sell hub
    domain::CostingContext context;
    double share = 0.1;             // of the hub's daily sales the pilots expect to take
};

// A scan pilot as the skill rules read it; no skill map when the scan read none.
domain::IndustryPilot rule_pilot(const ScanPilot& p);

// Each blueprint's time × the build place's time multiplier, rounded half away
// from zero, when that multiplier is below 1.
void scale_blueprint_times(BlueprintMap& blueprints, double time_factor);

// The blueprints whose product the scan considers, by ascending blueprint id.
std::vector<int64_t> candidate_blueprints(const BlueprintMap& blueprints, const domain::TypeInfoMap& types);

// Every pilot's blueprint of each type, best first: originals, then higher ME, then higher TE.
std::unordered_map<int64_t, std::vector<OwnedBlueprint>> owned_by_type(std::span<const ScanPilot> pilots);

// The first pass: the owned candidates in candidate order, then the best
// `kExaminedUnowned` unowned ones that are fully priced and pay.
std::vector<int64_t> examined_blueprints(const IdeaInputs& in, std::span<const int64_t> candidates,
                                         const std::unordered_map<int64_t, std::vector<OwnedBlueprint>>& owned);

// The second pass: one idea per examined blueprint that sells above 0 and pays
// per run, best profit per day first (stable).
std::vector<MakeIdea> build_make_ideas(const IdeaInputs& in, std::span<const int64_t> examined,
                                       const std::unordered_map<int64_t, std::vector<OwnedBlueprint>>& owned,
                                       const HubHistories& histories,
                                       const std::unordered_set<int64_t>& ore_minerals);

}  // namespace vantrel::app
