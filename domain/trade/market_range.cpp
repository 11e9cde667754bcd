/*
 * Tries the fixed words first, then the hub names, and reads the text as a jump count last.
 */
#include "domain/trade/market_range.hpp"

#include "base/ascii.hpp"
#include "domain/trade/trade_hubs.hpp"

namespace vantrel::domain {

std::optional<MarketRange> parse_market_range(std::string_view text) {
    if (text == "here") return RangeHere{};
    if (text == "system") return RangeJumps{0};
    if (text == "any") return RangeAnywhere{};
    if (text == "hubs") return RangeHubs{};
    for (const TradeHub& hub : kTradeHubs)
        if (ascii_iequals(text, hub.name)) return RangeHub{hub.station_id};
    auto n = parse_decimal_i64(text);
    // The bounds are checked before the narrowing to int32_t. "0" is refused; "system" is the text
    // that gives zero jumps.
    if (!n || *n < 1 || *n > kMaxRangeJumps) return std::nullopt;
    return RangeJumps{int32_t(*n)};
}

}  // namespace vantrel::domain
