/*
 * Draws small charts as SVG and HTML text in a 0 to 100 square whose y grows downward, so larger
 * values get smaller y. Values that are not finite are dropped or break the line before they reach
 * a coordinate. The sparkline, history and series renderers put a floor under the value span
 * before dividing by it, so flat data still draws. No state is kept between calls.
 */
#include "app/pagekit/small_charts.hpp"

#include "app/pagekit/chart_kit.hpp"
#include "app/pagekit/format.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vantrel::app {

namespace {

std::vector<double> finite_values(const std::vector<double>& values) {
    std::vector<double> kept;
    kept.reserve(values.size());
    for (double v : values)
        if (std::isfinite(v)) kept.push_back(v);
    return kept;
}

// Max, then min: whatever the bounds, no precondition of the standard library is at stake.
double clamp_into(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

}  // namespace

std::vector<std::string> sparkline_points(std::span<const double> values, std::size_t offset, std::size_t n,
                                          double lowest, double span) {
    std::vector<std::string> out;
    out.reserve(values.size());
    // Both n - 1 and span are divisors, so callers give n of at least 2 and a span above 0. The
    // offset lets a slice of a longer series keep its place on the full width.
    const double last = static_cast<double>(n) - 1;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double x = static_cast<double>(offset + i) / last * 100;
        // With lowest 100 and span 50, the value 100 lands at y 90, 125 at 50 and 150 at 10, which
        // leaves a margin of 10 above and below.
        const double y = (values[i] - lowest) / span * -80 + 90;
        out.push_back(chart_number(x) + "," + chart_number(y));
    }
    return out;
}

std::string render_sparkline(const std::vector<double>& values, std::string_view css_class) {
    // The kept values are spaced evenly by their new positions, so a dropped one leaves no gap in
    // the line.
    const std::vector<double> kept = finite_values(values);
    if (kept.size() < 2) return "";
    // Iterators into kept, which the size test above has shown not to be empty. Three values of
    // 500 give a range of 0.0005 and a flat line at y 90.
    const auto [lo, hi] = std::minmax_element(kept.begin(), kept.end());
    // A flat line still divides by something: a millionth of its level, or a tiny floor.
    const double range = std::max({*hi - *lo, std::fabs(*hi) * 1e-6, 1e-9});
    std::string points;
    for (const auto& p : sparkline_points(kept, 0, kept.size(), *lo, range)) {
        if (!points.empty()) points.push_back(' ');
        points += p;
    }
    return fmt::format(R"(<svg class="kpi-trend {}" viewBox="0 0 100 100" preserveAspectRatio="none" )"
                       R"(aria-hidden="true"><polyline points="{}"/></svg>)",
                       html_escape(css_class), points);
}

std::string render_meter(double value, double max) {
    if (!std::isfinite(value) || !std::isfinite(max) || !(value > 0) || !(max > 0)) return "";
    // 30 of 40 gives a width of 75%. A quotient that overflows to infinity is still brought down
    // to 100 by the minimum.
    const double pct = std::min(value / max * 100, 100.0);
    return fmt::format(R"(<span class="meter" aria-hidden="true"><i style="width:{}%"></i></span>)", chart_number(pct));
}

std::string render_history_chart(std::string_view name, const std::vector<HistoryDay>& days) {
    std::vector<HistoryDay> kept;
    kept.reserve(days.size());
    // Only the average decides whether a day stays; a missing high or low is filled in by the band
    // helpers below.
    for (const auto& d : days)
        if (std::isfinite(d.average)) kept.push_back(d);
    if (kept.size() < 2)
        return fmt::format(R"(<p class="muted small">Not enough trading history for {}.</p>)", html_escape(name));

    // Taking the maximum here and the minimum below keeps each day's band around its own average,
    // even if a high arrives below it or a low above it.
    auto band_high = [](const HistoryDay& d) { return std::isfinite(d.highest) ? std::max(d.average, d.highest) : d.average; };
    auto band_low = [](const HistoryDay& d) { return std::isfinite(d.lowest) ? std::min(d.average, d.lowest) : d.average; };
    double amin = kept.front().average, amax = amin, bottom = band_low(kept.front()), top = band_high(kept.front());
    for (const auto& d : kept) {
        amin = std::min(amin, d.average);
        amax = std::max(amax, d.average);
        bottom = std::min(bottom, band_low(d));
        top = std::max(top, band_high(d));
    }
    // Averages from 100 to 200 get a margin of 12, the largest of 4, 12 and 1. With lows down to
    // 95 and one high of 900 the frame runs from 95 to 212, and that high is drawn at the upper
    // edge.
    const double pad = std::max({std::fabs(amax) * 0.02, (amax - amin) * 0.12, 1.0});
    // The frame hugs the averages with a margin, but never reaches past the real highs and lows.
    double upper = std::min(amax + pad, top);
    const double lower = std::max(amin - pad, bottom);
    // The two meet when all averages are equal and no day has a high or low beyond them. The
    // margin, at least 1, then reopens the frame and the line runs along its bottom edge.
    if (upper <= lower) upper = lower + pad;
    const double range = std::max(upper - lower, 1e-9);
    auto y_of = [&](double v) { return (1 - (clamp_into(v, lower, upper) - lower) / range) * 100; };

    const std::size_t n = kept.size();
    // At least 1, since fewer than two kept days returned earlier, so x_of can divide by it.
    const double last = static_cast<double>(n - 1);
    auto x_of = [&](std::size_t i) { return static_cast<double>(i) / last * 100; };
    std::string band, line;
    std::vector<HoverPoint> hover;
    hover.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        band += chart_path_piece(i == 0, x_of(i), y_of(band_high(kept[i])));
        // Worked out once for both the path and the hover point, so the two agree on where the day
        // lies.
        const double y = y_of(kept[i].average);
        line += chart_path_piece(i == 0, x_of(i), y);
        hover.push_back({kept[i].date, format_short_amount(kept[i].average), x_of(i), y});
    }
    // The band is one closed outline: highs from left to right, then lows from right to left, or
    // its edges would cross. Testing before the decrement lets the unsigned index stop after 0.
    for (std::size_t i = n; i-- > 0;) band += chart_path_piece(false, x_of(i), y_of(band_low(kept[i])));
    band += "Z";

    const std::string label = html_escape(name);
    return fmt::format(
        R"(<div class="spark-wrap" data-chart tabindex="0"><h4>{}</h4><div class="chart-plot">)"
        R"(<svg viewBox="0 0 100 100" preserveAspectRatio="none" class="spark" role="img" aria-label="{}">)"
        R"(<path class="band" d="{}"/><path class="line" d="{}"/></svg>)"
        R"(<div class="chart-cross" hidden></div><div class="chart-dot" hidden></div></div>)"
        R"(<div class="spark-axis"><span>{}</span><span>{} – {}</span><span>{}</span></div>)"
        R"(<div class="tooltip" hidden></div><script type="application/json" class="chart-data">{}</script></div>)",
        label, label, band, line, html_escape(short_day_label(kept.front().date)),
        html_escape(format_short_amount(amin)), html_escape(format_short_amount(amax)),
        html_escape(short_day_label(kept.back().date)), chart_points_json(hover));
}

std::string render_series_points(std::size_t n, double lo, double hi, double low, double high,
                                 std::span<const SeriesStep> steps) {
    std::string path;
    bool pen_down = false;
    // The scale comes from low..high while values are held to lo..hi. With lo 0, hi 50, low 0 and
    // high 100, a value of 80 is held to 50 and drawn at y 50.
    const double span = std::max(high - low, 1e-9);
    for (const auto& step : steps) {
        if (!step.value || !std::isfinite(*step.value)) {
            pen_down = false;
            continue;
        }
        // A single position goes to the middle. The test also keeps n - 1 from being 0, or from
        // wrapping around when n is 0.
        const double x = n < 2 ? 50 : static_cast<double>(step.index) / static_cast<double>(n - 1) * 100;
        const double y = (1 - (clamp_into(*step.value, lo, hi) - low) / span) * 100;
        path += chart_path_piece(!pen_down, x, y);
        pen_down = true;
    }
    return path;
}

std::string board_hour_tick(double span, int i) {
    const std::int64_t hours = 6 * static_cast<std::int64_t>(i);
    // Only the position is held to the ruler, not the label: with a span of 20, i = 2 sits at 60%,
    // and i = 4 sits at 100% but still reads +24h. The span is a divisor and must be above 0.
    const double w = std::min(std::max(static_cast<double>(hours), 0.0), span) / span * 100;
    return fmt::format(R"(<span style="left:{}%">+{}h</span>)", chart_number(w), hours);
}

}  // namespace vantrel::app
