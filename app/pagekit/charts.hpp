// The two framed daily charts: columns of a figure per day (ISK mined, PI profit)
// and a price line with horizontal levels and trade marks (PLEX price, net worth,
// what the colonies make). Screens hand them their series oldest first.
#pragma once
#include "app/pagekit/chart_kit.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

// A horizontal line across a price chart with its caption ("buy below" in "good").
struct ChartLevel {
    std::string css_class;
    std::string label;
    double value = 0;
};

// Any other code is drawn as a held lot.
enum class MarkKind : std::uint8_t { Buy = 0, Sell = 1, Lot = 2 };

// A trade drawn on the point whose label equals `day`.
struct ChartMark {
    std::string day;
    double value = 0;
    MarkKind kind = MarkKind::Buy;
};

inline constexpr std::string_view kNotEnoughHistory =
    "Not enough history for a chart yet. It fills in as the app keeps daily snapshots.";
inline constexpr std::string_view kMarksKey =
    "Triangle up is a backtest buy, triangle down is a sell, ring is held.";

// One column per day; days at or below 0 keep their hover point but draw nothing.
std::string render_column_chart(std::string_view title, const std::vector<ChartPoint>& points);

// The line over the points, with the levels and marks stretching the axis where they lie outside it.
std::string render_price_chart(std::string_view title, const std::vector<ChartPoint>& points,
                               const std::vector<ChartLevel>& levels, const std::vector<ChartMark>& marks);

}  // namespace vantrel::app
