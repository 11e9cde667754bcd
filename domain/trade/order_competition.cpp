/*
 * Compares an order with the best competing price on its side and, when beaten by more than the
 * tolerance, steps past that price.
 */
#include "domain/trade/order_competition.hpp"

#include "domain/trade/price_step.hpp"

namespace vantrel::domain::trade {

std::optional<PriceToBeat> price_to_beat(bool is_buy, double order_price, double best_buy, double best_sell) {
    if (is_buy) {
        // An order at 100 with a best bid of 100.01 is outbid, and the answer is 100.10 because
        // steps there are 0.1.
        if (best_buy > order_price + kPriceTolerance)
            return PriceToBeat{kOutbidWord, best_price_step(best_buy, StepDirection::Up)};
        return std::nullopt;
    }
    if (best_sell > 0 && best_sell < order_price - kPriceTolerance)
        return PriceToBeat{kUndercutWord, best_price_step(best_sell, StepDirection::Down)};
    return std::nullopt;
}

}  // namespace vantrel::domain::trade
