/*
 * Narrows the hub's books to those worth a closer look, by prices and fees alone. Flips are judged
 * here through stepped_margin_pct; deals are handed to deal_candidate_filter, and its answer is
 * mapped back to full books.
 */
#include "domain/trade/flip_candidates.hpp"

#include "domain/finance/list_rules.hpp"
#include "domain/trade/price_step.hpp"

#include <cmath>
#include <map>

namespace vantrel::domain {

// The broker fee is paid on both sides. With stepped prices 100 and 120, broker 3 and tax 5, net
// is 110.4, cost 103 and the margin about 7.18.
double stepped_margin_pct(double buy, double sell, double broker_pct, double sales_tax_pct) {
    const double buy_at = best_price_step(buy, StepDirection::Up);
    const double sell_at = best_price_step(sell, StepDirection::Down);
    const double net = sell_at * (1 - (broker_pct + sales_tax_pct) / 100);
    const double cost = buy_at * (1 + broker_pct / 100);
    return (net - cost) / cost * 100;
}

std::vector<trade::TypeBook> flip_candidates(const TypeBooks& books, double broker_pct, double sales_tax_pct,
                                             double min_margin_pct, double min_price) {
    std::vector<trade::TypeBook> out;
    for (const auto& [type_id, book] : books) {
        // The comparisons are negated so that a NaN price fails them.
        if (!(book.best_buy > 0) || !(book.best_buy < book.lowest_sell) || !std::isfinite(book.lowest_sell) ||
            !(book.lowest_sell >= min_price))
            continue;
        // A margin that is not a number fails the comparison and is dropped.
        if (stepped_margin_pct(book.best_buy, book.lowest_sell, broker_pct, sales_tax_pct) >= min_margin_pct)
            out.push_back(book);
    }
    return out;
}

std::vector<trade::TypeBook> deal_candidates(const TypeBooks& books, const TradingFees& fees, double min_price) {
    std::map<int64_t, TypeBook> prices;
    for (const auto& [type_id, book] : books) prices.emplace(type_id, TypeBook{book.lowest_sell, book.best_buy});
    std::vector<trade::TypeBook> out;
    // Only the ids are used, and books.at relies on each being a key of `prices`.
    for (const auto& [type_id, _] : deal_candidate_filter(prices, min_price, fees.sales_tax_pct))
        out.push_back(books.at(type_id));
    return out;
}

}  // namespace vantrel::domain
