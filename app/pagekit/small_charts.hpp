// The small charts inside other panels, for the finance, market and industry pages:
// the trend line under a figure, a table cell's meter, a type's trading-history
// chart with its tooltip, the gap-aware path of one line and a tick of the hour ruler.
#pragma once
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

// "{x},{y}" per value: x = (offset + position) / (n - 1) * 100 and y from 90 at
// `lowest` up to 10 at lowest + span, each through the chart number rule.
std::vector<std::string> sparkline_points(std::span<const double> values, std::size_t offset, std::size_t n,
                                          double lowest, double span);

// The finite values as a line; empty for fewer than two. The class colours it ("good", "bad", "warn").
std::string render_sparkline(const std::vector<double>& values, std::string_view css_class);

// A bar filled to value / max, at most full; empty unless both are finite and above 0.
std::string render_meter(double value, double max);

// One trading day; a missing (not finite) lowest or highest counts as the average.
struct HistoryDay {
    std::string date;
    double average = 0;
    double lowest = 0;
    double highest = 0;
};

// The daily average over its low-high band, framed around the averages so that
// one wild high or low is cut at the edge instead of flattening the line.
std::string render_history_chart(std::string_view name, const std::vector<HistoryDay>& days);

// One position of a series: its index on the x axis and its value, if any.
struct SeriesStep {
    std::size_t index = 0;
    std::optional<double> value;
};

// The SVG path of the steps over n positions; a step without a finite value ends
// the sub-path and the next drawn one starts another. Values are clamped into
// lo..hi (callers give lo <= hi) and placed between the plot bounds low and high.
std::string render_series_points(std::size_t n, double lo, double hi, double low, double high,
                                 std::span<const SeriesStep> steps);

// The tick "+{6 i}h" at its share of a ruler `span` hours long.
std::string board_hour_tick(double span, int i);

}  // namespace vantrel::app
