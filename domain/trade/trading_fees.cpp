/*
 * Computes a trader's fee percentages and order slots from skill levels and two standings, those
 * towards the hub's faction and its owning corporation. Unknown skills and standings count as 0.
 */
#include "domain/trade/trading_fees.hpp"

#include <algorithm>
#include <limits>

namespace vantrel::domain {
namespace {

int64_t level(const SkillLevels& skills, std::string_view name) {
    auto it = skills.find(name);
    return it == skills.end() ? 0 : it->second;
}

double standing(const Standings& standings, int64_t id) {
    auto it = standings.find(id);
    return it == standings.end() ? 0.0 : std::clamp(it->second, -10.0, 10.0);
}

}  // namespace

TradingFees fees_from_skills(const SkillLevels& skills, const Standings& standings, const TradeHub& hub) {
    TradingFees fees;
    // Broker Relations 5 with both standings at 5 gives 3.0 - 1.5 - 0.15 - 0.10 = 1.25; negative
    // standings raise the fee.
    const double broker = 3.0 - 0.3 * static_cast<double>(level(skills, "Broker Relations")) -
                          0.03 * standing(standings, hub.faction_id) - 0.02 * standing(standings, hub.corporation_id);
    fees.broker_pct = broker > 0 ? broker : 0.0;
    // Each level takes 11% off the base of 7.5, so Accounting 5 leaves 3.375.
    fees.sales_tax_pct = (1.0 - 0.11 * static_cast<double>(level(skills, "Accounting"))) * 7.5;
    fees.advanced_broker_pct = 50.0 + 6.0 * static_cast<double>(level(skills, "Advanced Broker Relations"));
    // Summed in 64 bits: levels are unclamped, and a wild one must not overflow.
    const int64_t slots = 5 + 4 * level(skills, "Trade") + 8 * level(skills, "Retail") +
                          16 * level(skills, "Wholesale") + 32 * level(skills, "Tycoon");
    // Clamping before the cast keeps an oversized sum at the 32-bit limit instead of wrapping.
    fees.order_slots = static_cast<int32_t>(
        std::clamp<int64_t>(slots, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    return fees;
}

}  // namespace vantrel::domain
