/*
 * Turns a series of daily prices into chart HTML: price lines over a low-high band, a volume strip
 * and the points for the tooltip. Drawing places everything in a box of 0 to 100 on both axes,
 * through the same two position helpers, so lines, band, price tag and tooltip points agree.
 * Finished charts are kept in a small list shared between threads, and a request with an equal
 * title and equal days gets the stored HTML back. Pairing days with their averages and taking a
 * series' mean are separate steps for the caller to run beforehand.
 */
#include "app/market/price_history_chart.hpp"

#include "app/pagekit/chart_kit.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/small_charts.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <mutex>
#include <vector>

namespace vantrel::app {

namespace {

// The upper limit is applied last, so it wins if the limits are ever crossed; std::clamp would be
// undefined there.
double clamp_into(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

// Percent from the top, as SVG's y axis points down: on a scale of 10 to 20, 20 gives 0, 15 gives
// 50 and 10 gives 100. The tiny floor on the span prevents a division by zero when lo equals hi.
// Clamp limits wider than lo and hi allow results outside 0 to 100.
double y_at(double value, double clamp_min, double clamp_max, double lo, double hi) {
    return (1 - (clamp_into(value, clamp_min, clamp_max) - lo) / std::max(hi - lo, 0.000000001)) * 100;
}

// Spreads the points from edge to edge: of five, the second sits at 25 and the last at 100. A
// single point goes in the middle, which also avoids dividing by zero.
double x_at(size_t position, size_t points) {
    return points < 2 ? 50 : static_cast<double>(position) / static_cast<double>(points - 1) * 100;
}

std::string point_label(const PriceHistoryRow& r) {
    std::string label = fmt::format("avg {} · low {} · high {} · {} traded", format_short_amount(r.average),
                                    format_short_amount(r.low), format_short_amount(r.high),
                                    format_decimal(r.volume, 0));
    if (r.ma5) label += " · 5d " + format_short_amount(*r.ma5);
    if (r.ma20) label += " · 20d " + format_short_amount(*r.ma20);
    return label;
}

constexpr std::string_view kLineBreak = "\n        ";

}  // namespace

// The average lists must cover the same full run of days, not only the shown part: with skip 70
// the first row takes day 70 and entry 70 of each list. A skip past the end gives no rows.
std::vector<PriceHistoryRow> price_history_rows(std::span<const HubHistoryDay> days,
                                                std::span<const std::optional<double>> ma5,
                                                std::span<const std::optional<double>> ma20, size_t skip) {
    std::vector<PriceHistoryRow> rows;
    for (size_t i = skip; i < days.size(); ++i) {
        const HubHistoryDay& d = days[i];
        rows.push_back({.ma5 = i < ma5.size() ? ma5[i] : std::nullopt,
                        .ma20 = i < ma20.size() ? ma20[i] : std::nullopt,
                        .date = d.date,
                        .average = d.average,
                        .low = d.lowest.value_or(d.average),
                        .high = d.highest.value_or(d.average),
                        .volume = d.volume});
    }
    return rows;
}

// Lets the rows be a slice of a longer axis: with first 3 and points 7, rows[0] lands at x 50.
std::vector<PriceHistoryPoint> price_history_points(std::span<const PriceHistoryRow> rows, double clamp_min,
                                                    double clamp_max, double lo, double hi, size_t first,
                                                    size_t points) {
    std::vector<PriceHistoryPoint> out;
    out.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        out.push_back({.date = rows[i].date,
                       .y = y_at(rows[i].average, clamp_min, clamp_max, lo, hi),
                       .x = x_at(first + i, points),
                       .label = point_label(rows[i])});
    return out;
}

std::string not_enough_history_text(std::string_view title) {
    return fmt::format("Not enough trading history for {}.", title);
}

namespace {

std::string draw_price_history_chart(std::string_view title, std::span<const ChartDay> days) {
    const std::string safe_title = html_escape(title);
    std::vector<ChartDay> pts;
    pts.reserve(days.size());
    // A day without a finite average can't be placed and would spoil the ranges below. Positions
    // count the kept days, so a dropped day leaves no gap.
    for (const ChartDay& d : days)
        if (std::isfinite(d.average)) pts.push_back(d);
    if (pts.size() < 2) return "<p class=\"muted small\">" + html_escape(not_enough_history_text(title)) + "</p>";
    const size_t n = pts.size();

    // u and v become the lowest and highest average, w and top the extremes with lows and highs
    // included. Starting from the infinities lets the first day replace all four.
    double u = std::numeric_limits<double>::infinity(), v = -u, w = u, top = -u;
    double most = 0;
    for (const ChartDay& d : pts) {
        u = std::min(u, d.average);
        v = std::max(v, d.average);
        w = std::min(w, std::min(d.average, d.low));
        top = std::max(top, std::max(d.average, d.high));
        most = std::max(most, d.volume);
    }
    // The scale follows the averages plus a margin, so one extreme low or high can't flatten the
    // lines. Averages from 100 to 104 give a margin of 2.08, as 2% of 104 beats a quarter of the
    // spread; a low of 90 then still leaves lo at 97.92.
    const double pad = std::max(std::max(std::fabs(v) * 0.02, (v - u) * 0.25), 0.01);
    double lo = std::max(w, u - pad);
    double hi = std::min(top, v + pad);
    // Happens when prices never moved: with each value at 5, lo and hi are both 5, and hi becomes
    // 5.1.
    if (lo >= hi) hi = lo + pad;
    // The clamp limits equal the scale, so band edges beyond it are cut at the border of the plot.
    auto y_of = [&](double value) { return y_at(value, lo, hi, lo, hi); };

    // One closed outline: the upper edge from left to right, then the lower edge back. Taking the
    // average into the max and min keeps the average line inside the band even if a day's high
    // lies below it.
    std::string band;
    for (size_t i = 0; i < n; ++i)
        band += chart_path_piece(i == 0, x_at(i, n), y_of(std::max(pts[i].average, pts[i].high)));
    // Tests before it decrements, so the unsigned index reaches 0 and stops without wrapping.
    for (size_t i = n; i-- > 0;)
        band += "L" + chart_number(x_at(i, n)) + "," + chart_number(y_of(std::min(pts[i].average, pts[i].low)));
    band += "Z";

    // Each step keeps its day's index even when the value is absent, so a moving average that
    // starts late still lines up with the daily line.
    auto line_of = [&](auto value_of) {
        std::vector<SeriesStep> steps;
        steps.reserve(n);
        for (size_t i = 0; i < n; ++i) steps.push_back({.index = i, .value = value_of(pts[i])});
        return render_series_points(n, lo, hi, lo, hi, steps);
    };
    const std::string average_path = line_of([](const ChartDay& d) { return std::optional<double>(d.average); });
    const std::string ma5_path = line_of([](const ChartDay& d) { return d.ma5; });
    const std::string ma20_path = line_of([](const ChartDay& d) { return d.ma20; });

    // At least 1, so a history without any volume gives bars of height 0 instead of a division by
    // zero.
    const double m = std::max(most, 1.0);
    const double slot = 100.0 / static_cast<double>(n);
    std::string bars;
    for (size_t i = 0; i < n; ++i) {
        const double h = pts[i].volume / m * 100;
        // Bars are 80% of a slot wide and centred on their day: the third of five days, at x 50,
        // spans 42 to 58. With a top volume of 200, a day of 50 gets height 25 and starts at y 75,
        // so it stands on the lower edge.
        bars += fmt::format(R"(<rect x="{}" y="{}" width="{}" height="{}"/>)", chart_number(x_at(i, n) - 0.4 * slot),
                            chart_number(100 - h), chart_number(slot * 0.8), chart_number(h));
    }

    const double last = pts.back().average;
    const std::string tag = std::fabs(last) < 1000 ? fmt::format("{:.2f}", last) : format_short_amount(last);

    // Uses the same scale and positions as the average line, so the tooltip points lie on it.
    const auto points = price_history_points(pts, lo, hi, lo, hi, 0, n);
    std::vector<HoverPoint> hover;
    hover.reserve(points.size());
    for (const auto& p : points) hover.push_back({.date = p.date, .label = p.label, .x = p.x, .y = p.y});

    std::string out;
    out.reserve(2048 + n * 160);
    out += R"(<div class="spark-wrap hist-wrap" data-chart tabindex="0"><h4>)" + safe_title + "</h4>";
    out += kLineBreak;
    out += R"(<div class="hist-key"><span><i class="k-avg"></i>Daily average</span><span><i class="k-band"></i>)"
           R"(Low–high</span><span><i class="k-ma5"></i>5-day average</span><span><i class="k-ma20"></i>)"
           R"(20-day average</span><span><i class="k-vol"></i>Volume</span></div>)";
    out += kLineBreak;
    // SVG paints in document order, so the band comes first and the daily average ends up on top.
    // The tag's top offset is the last average's own y, which puts it level with the end of that
    // line.
    out += fmt::format(
        R"(<div class="chart-plot"><svg viewBox="0 0 100 100" preserveAspectRatio="none" class="spark" role="img" )"
        R"(aria-label="{}"><path class="band" d="{}"/><path class="ma20" d="{}"/><path class="ma5" d="{}"/>)"
        R"(<path class="line" d="{}"/></svg><span class="price-tag" style="top:{}%">{}</span>)"
        R"(<div class="chart-cross" hidden></div><div class="chart-dot" hidden></div></div>)",
        safe_title, band, ma20_path, ma5_path, average_path, chart_number(y_of(last)), html_escape(tag));
    out += kLineBreak;
    out += R"(<svg viewBox="0 0 100 100" preserveAspectRatio="none" class="hist-vol" aria-hidden="true">)" + bars +
           "</svg>";
    out += kLineBreak;
    // The range shown is that of the daily averages, not of the band or the padded scale.
    out += fmt::format(
        R"(<div class="spark-axis"><span>{}</span><span>{} – {} · most traded {}/day</span><span>{}</span></div>)"
        R"(<div class="tooltip" hidden></div><script type="application/json" class="chart-data">{}</script></div>)",
        html_escape(pts.front().date), html_escape(format_short_amount(u)), html_escape(format_short_amount(v)),
        format_decimal(m, 0), html_escape(pts.back().date), chart_points_json(hover));
    return out;
}

// The charts drawn lately with what they were drawn from: the item view draws
// the same history again on every render.
struct DrawnChart {
    std::string title;
    std::vector<ChartDay> days;
    std::string html;
};
constexpr size_t kMostDrawnCharts = 8;

// mu guards latest; hold it for each read or change of the list.
struct DrawnCharts {
    std::mutex mu;
    std::deque<DrawnChart> latest;   // newest first
};

// Allocated once and never destroyed, so a thread still rendering during program exit finds the
// list and its mutex intact.
DrawnCharts& drawn_charts() {
    static DrawnCharts* d = new DrawnCharts;
    return *d;
}

}  // namespace

// Looks for a stored chart under the lock, draws without it, then locks again to store, so a slow
// drawing doesn't hold up other threads. Two threads that miss together both draw and both store.
// A hit doesn't move its entry, so the chart dropped is the one stored longest ago, not the one
// least used.
std::string render_price_history_chart(std::string_view title, std::span<const ChartDay> days) {
    auto& drawn = drawn_charts();
    {
        std::scoped_lock hold(drawn.mu);
        for (const DrawnChart& c : drawn.latest)
            if (c.title == title && std::ranges::equal(c.days, days)) return c.html;
    }
    std::string html = draw_price_history_chart(title, days);
    std::scoped_lock hold(drawn.mu);
    // Copies the title and days, since the view and span point at memory the caller may free after
    // this call.
    drawn.latest.push_front({std::string(title), std::vector<ChartDay>(days.begin(), days.end()), html});
    if (drawn.latest.size() > kMostDrawnCharts) drawn.latest.pop_back();
    return html;
}

// Only the first count values are considered, and the window ends there: for 2, 4, 6 with count 2
// and window 4 the sum is 2 + 4 and the result 6 / 4 = 1.5.
double values_mean(std::span<const double> values, size_t count, size_t window) {
    count = std::min(count, values.size());
    if (count == 0 || window == 0) return 0;
    const size_t take = std::min(window, count);
    double sum = 0;
    for (size_t i = count - take; i < count; ++i) sum += values[i];
    return sum / static_cast<double>(window);
}

}  // namespace vantrel::app
