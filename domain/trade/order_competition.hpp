// Whether another trader has beaten one of the player's orders at the hub, and
// the price that beats them back by one step. The notifier's order check and
// the My orders tab call it.
#pragma once
#include <optional>
#include <string_view>

namespace vantrel::domain::trade {

inline constexpr std::string_view kOutbidWord = "outbid";
inline constexpr std::string_view kUndercutWord = "undercut";
// Prices closer than this are the same price: ESI's figures carry float noise.
inline constexpr double kPriceTolerance = 0.005;

struct PriceToBeat {
    std::string_view word;   // kOutbidWord or kUndercutWord
    double price = 0;        // one step past the competitor, in whole cents
    bool operator==(const PriceToBeat&) const = default;
};

// A buy order under a higher competing bid is outbid; a sell order over a lower
// competing ask (above 0) is undercut; otherwise nothing.
std::optional<PriceToBeat> price_to_beat(bool is_buy, double order_price, double best_buy, double best_sell);

}  // namespace vantrel::domain::trade
