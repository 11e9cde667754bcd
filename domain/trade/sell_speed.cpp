/*
 * Turns raw market data into per-item figures in three independent steps. Order lists become one
 * book per item type, with the trader's own orders left out. Because a just-placed order can be
 * missing from the own ids, recent marks can first widen that id set, and the result can then be
 * passed to the book builder. Daily history is cut to a window and reduced to volume, price, trend
 * and buy-side share. No state is kept between calls.
 */
#include "domain/trade/sell_speed.hpp"

#include "domain/finance/list_rules.hpp"
#include "domain/trade/dates.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::domain::trade {

namespace {

// Prices that differ by less than this are the same price.
constexpr double kSamePrice = 2.220446049250313e-16;
constexpr double kMarkPriceSlack = 0.005;
constexpr double kMarkIssuedBefore = 180;

// Gives NaN a fixed place in the order, where a plain < would break the strict ordering that
// sorting requires.
bool total_less(double a, double b) {
    return std::strong_order(a, b) < 0;
}

double issued_time(const BookOrder& o) {
    // Text that does not parse becomes time 0, so such an order counts as issued in 1970 and
    // matches no present-day mark.
    if (!o.issued) return o.issued_seconds;
    return parse_esi_datetime(*o.issued).value_or(0);
}

}  // namespace

std::unordered_map<int64_t, TypeBook> book_by_type(std::span<const BookOrder> orders, const OrderIdSet& own,
                                                   int64_t location_id) {
    std::unordered_map<int64_t, TypeBook> books;
    for (const BookOrder& o : orders) {
        if (o.location_id != location_id || own.contains(o.order_id)) continue;
        auto [it, made] = books.try_emplace(o.type_id);
        TypeBook& b = it->second;
        if (made) {
            b.type_id = o.type_id;
            // Starting at infinity lets the first sell order win the minimum; a type with buy
            // orders only keeps it.
            b.lowest_sell = std::numeric_limits<double>::infinity();
        }
        if (o.is_buy_order) {
            ++b.buy_orders;
            if (o.price > b.best_buy) {
                b.best_buy = o.price;
                b.best_buy_volume = o.volume_remain;
            } else if (o.price == b.best_buy || std::fabs(o.price - b.best_buy) < kSamePrice) {
                // Orders tied at the best price pool their volume: 100 units and 50 units both at
                // 9.50 give 150, while a higher bid starts the count afresh.
                b.best_buy_volume += o.volume_remain;
            }
        } else {
            ++b.sell_orders;
            if (o.price < b.lowest_sell) b.lowest_sell = o.price;
            b.sells.emplace_back(o.price, o.volume_remain);
        }
    }
    for (auto& [type, b] : books)
        std::ranges::stable_sort(b.sells, [](const auto& x, const auto& y) { return total_less(x.first, y.first); });
    return books;
}

OrderIdSet own_orders_from_marks(std::span<const BookOrder> orders, const OrderIdSet& own,
                                 std::span<const PlacedMark> marks) {
    OrderIdSet out = own;
    // Holds pointers into `marks`, which stay valid because the map lives only as long as this
    // call.
    std::unordered_map<int64_t, std::vector<const PlacedMark*>> by_type;
    for (const PlacedMark& m : marks) by_type[m.type_id].push_back(&m);
    if (by_type.empty()) return out;
    for (const BookOrder& o : orders) {
        if (own.contains(o.order_id)) continue;
        auto it = by_type.find(o.type_id);
        if (it == by_type.end()) continue;
        const double t = issued_time(o);
        for (const PlacedMark* m : it->second) {
            // A mark at time 1000 accepts orders issued from 820 on; the price must lie strictly
            // less than 0.005 away.
            if (m->is_buy == o.is_buy_order && std::fabs(m->price - o.price) < kMarkPriceSlack &&
                t >= m->time - kMarkIssuedBefore) {
                out.insert(o.order_id);
                break;
            }
        }
    }
    return out;
}

double median_f64(std::vector<double> values) {
    if (values.empty()) return 0;
    std::ranges::sort(values, total_less);
    const size_t n = values.size();
    if (n % 2 == 1) return values[n / 2];
    // For 1, 2, 3, 4 this averages the values at indexes 1 and 2, giving 2.5.
    return (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::optional<HistoryStats> history_stats(std::span<const HistoryDay> days, int32_t window_days,
                                          const std::string& today) {
    const auto window = rows_since(days, date_minus_days(today, window_days));
    if (window.empty()) return std::nullopt;
    HistoryStats s;
    double volume = 0, weighted = 0, average_sum = 0;
    std::vector<double> highs, lows;
    for (const HistoryDay* d : window) {
        volume += d->volume;
        weighted += d->average * d->volume;
        average_sum += d->average;
        highs.push_back(d->highest);
        lows.push_back(d->lowest);
    }
    // Divides by the window's length, not by the days present: 300 units on 10 traded days of a
    // 30-day window make 10 a day.
    s.daily_volume = volume / window_days;
    s.vwap = weighted / std::max(volume, 1.0);
    s.median_high = median_f64(std::move(highs));
    s.median_low = median_f64(std::move(lows));
    const double mean = average_sum / static_cast<double>(window.size());

    const auto week = rows_since(std::span<const HistoryDay* const>(window), date_minus_days(today, 7));
    if (!week.empty()) {
        double week_volume = 0, week_weighted = 0, week_average_sum = 0;
        for (const HistoryDay* d : week) {
            week_volume += d->volume;
            week_weighted += d->average * d->volume;
            week_average_sum += d->average;
        }
        const double week_mean = week_average_sum / static_cast<double>(week.size());
        // Falls back to the plain mean when the week's days carry no volume.
        s.week_vwap = week_volume != 0 ? week_weighted / week_volume : week_mean;
        // Compares unweighted means: a week at 90 against a window at 100 gives -10.
        s.trend_pct = mean != 0 ? (week_mean - mean) / mean * 100 : 0;
    }

    double share_volume = 0, share_sum = 0;
    int qualifying = 0;
    for (const HistoryDay* d : window) {
        if (!(d->highest > d->lowest) || d->volume == 0) continue;
        // Places the day's average between its extremes: high 110, low 100 and average 102 give
        // 0.8, so an average near the low means mostly sales into buy orders. Days without a
        // spread are skipped above, which also keeps the divisor above zero.
        const double r = std::clamp((d->highest - d->average) / (d->highest - d->lowest), 0.0, 1.0);
        share_sum += r * d->volume;
        share_volume += d->volume;
        ++qualifying;
    }
    s.buy_share = qualifying > 0 ? std::clamp(share_sum / share_volume, 0.05, 0.95) : 0.5;
    s.days = static_cast<int32_t>(window.size());
    return s;
}

}  // namespace vantrel::domain::trade
