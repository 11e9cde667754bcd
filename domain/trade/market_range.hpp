// The Market page's range choice and the reading of its text form (links, the
// `market_range` setting): here, a number of jumps, anywhere, one hub or the five.
// The Market page reads its query and setting through it.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace vantrel::domain {

struct RangeHere {
    bool operator==(const RangeHere&) const = default;
};
struct RangeJumps {
    int32_t jumps = 0;   // 0 is the origin system alone
    bool operator==(const RangeJumps&) const = default;
};
struct RangeAnywhere {
    bool operator==(const RangeAnywhere&) const = default;
};
struct RangeHub {
    int64_t station_id = 0;
    bool operator==(const RangeHub&) const = default;
};
struct RangeHubs {
    bool operator==(const RangeHubs&) const = default;
};
using MarketRange = std::variant<RangeHere, RangeJumps, RangeAnywhere, RangeHub, RangeHubs>;

inline constexpr int32_t kMaxRangeJumps = 60;

// "here", "system", "any", "hubs" exactly; a hub's name in any ASCII case; a
// whole number of 1 to 60 jumps (sign and leading zeros allowed). The caller trims.
std::optional<MarketRange> parse_market_range(std::string_view text);

}  // namespace vantrel::domain
