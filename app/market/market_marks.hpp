// What the player has just done on the market, as the mark settings record it
// (`flips_placed`, `sell_listed`, `orders_modified`), and the trader's last
// recorded wallet. The flip scan, the market lists, the staple check and the
// ticket call these; none of them fails, a problem reads as nothing known.
#pragma once
#include "core/storage/config.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::app {

// How long a mark counts, by setting.
inline constexpr double kPlacedMarkSeconds = 2700;
inline constexpr double kModifiedMarkSeconds = 1500;
inline constexpr double kListedMarkSeconds = 4200;

// The members of the setting younger than the window (a member timed in the
// future stays), unchanged. A member's time is the member when it is a number,
// else its "at" when that is one, else 0.
// A member's time: the member when it is a number, else its "at" when that is one, else 0.
double mark_time(const boost::json::value& mark);

std::map<std::string, boost::json::value> read_marks(std::string_view key, double window_seconds,
                                                     double now = core::unix_now_f64());

struct PlacedMark {
    int64_t type_id = 0;
    double price = 0;
    double at = 0;       // when it was marked, seconds since 1970
    bool buy = false;    // a placed buy order; false for a listed sell order
    bool operator==(const PlacedMark&) const = default;
};

// The placed buy orders of the last 2,700 s (keyed by type id), then the listed
// sell orders of the last 4,200 s (keyed "{pilot}:{type id}..."), each with a
// price above 0.
std::vector<PlacedMark> placed_marks(double now = core::unix_now_f64());

// The wallet of the named pilot's latest networth row; with no pilot of that
// name, the first of role "trader", else the first main pilot. (false, 0) when
// the pilot found has no row, or on any failure.
std::pair<bool, double> trader_wallet(std::string_view name);

}  // namespace vantrel::app
