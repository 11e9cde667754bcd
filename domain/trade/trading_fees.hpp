// The game's rule that turns a trader's skills and standings into the figures
// every profit calculation needs: broker fee, sales tax, the Advanced Broker
// Relations percentage and the number of open orders. The trader fees reader
// and the market, industry and loyalty-point rules call it; pure.
#pragma once
#include "domain/trade/trade_hubs.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vantrel::domain {

struct TradingFees {
    double broker_pct = 0;            // of the order value
    double sales_tax_pct = 0;         // of the sale value
    double advanced_broker_pct = 0;   // 50 plus 6 per level of Advanced Broker Relations
    int32_t order_slots = 0;
    bool operator==(const TradingFees&) const = default;
};

// The skills the rule reads, by their exact English names, in the order the
// trader fees reader asks ESI for their ids.
inline constexpr std::array<std::string_view, 7> kTradeSkillNames = {
    "Trade", "Retail", "Wholesale", "Tycoon", "Accounting", "Broker Relations", "Advanced Broker Relations"};

// Skill name (exact, case counts) to trained level; a name not there is level 0.
using SkillLevels = std::map<std::string, int32_t, std::less<>>;
// Corporation or faction id to the trader's standing towards it.
using Standings = std::unordered_map<int64_t, double>;

// Levels enter unclamped; the hub's faction and owner standings are held to
// -10 .. 10, and the broker fee never falls below 0.
TradingFees fees_from_skills(const SkillLevels& skills, const Standings& standings, const TradeHub& hub);

}  // namespace vantrel::domain
