// What other features may know of the industry settings and the last industry
// scan without its internals: the solar system the player builds in (gank
// watch, the wormhole feed, the loyalty-point offers) and the copy of the scan's
// pilots, hubs, build place and fees that the invention page costs with.
#pragma once
#include "domain/industry/industry_formulas.hpp"
#include "domain/trade/trade_hubs.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vantrel::app {

// The configured home's system, else the last scan's build system, else the
// system of the most recently started manufacturing job; nothing when none is known.
std::optional<int64_t> industry_home_system();

struct InventionPilot {
    std::string name;
    std::unordered_map<int64_t, int64_t> skills;   // skill type id -> trained level
};

// Owned by the caller: nothing in it follows later scans.
struct InventionInputs {
    std::vector<InventionPilot> pilots;   // the scan's order
    domain::TradeHub sell_hub;
    int64_t materials_hub = 0;
    int64_t home_system = 0;
    double cost_index = 0;
    double facility_tax = 0;
    double fee_rate = 0;
    domain::StructureFactors structure;
    double share = 0.1;   // read from the settings now, not from the scan
};

// Nothing before the first scan of this run has finished.
std::optional<InventionInputs> invention_inputs();

}  // namespace vantrel::app
