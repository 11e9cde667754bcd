// The item view's price-history chart: the shown days paired with their moving
// averages, the tooltip points, the chart itself (band, three lines, volume
// strip, price tag, axis) and the mean of a series' last values. The item view calls them.
#pragma once
#include "app/market/hub_prices.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

// One shown day; a missing low or high is the average.
struct PriceHistoryRow {
    std::optional<double> ma5;
    std::optional<double> ma20;
    std::string date;
    double average = 0;
    double low = 0;
    double high = 0;
    double volume = 0;
    bool operator==(const PriceHistoryRow&) const = default;
};
using ChartDay = PriceHistoryRow;

struct PriceHistoryPoint {
    std::string date;
    double y = 0;
    double x = 0;
    std::string label;
    bool operator==(const PriceHistoryPoint&) const = default;
};

// The days from `skip` on, day i with entry i of each average list (none past their end).
std::vector<PriceHistoryRow> price_history_rows(std::span<const HubHistoryDay> days,
                                                std::span<const std::optional<double>> ma5,
                                                std::span<const std::optional<double>> ma20, size_t skip);

// One tooltip point per row: rows[i] sits at position first + i of `points`.
std::vector<PriceHistoryPoint> price_history_points(std::span<const PriceHistoryRow> rows, double clamp_min,
                                                    double clamp_max, double lo, double hi, size_t first,
                                                    size_t points);

// "Not enough trading history for {title}."
std::string not_enough_history_text(std::string_view title);

std::string render_price_history_chart(std::string_view title, std::span<const ChartDay> days);

// The sum of the last min(window, count) values over `window`: days without
// trading count as nothing sold. 0 for no values or a window of 0.
double values_mean(std::span<const double> values, size_t count, size_t window);

}  // namespace vantrel::app
