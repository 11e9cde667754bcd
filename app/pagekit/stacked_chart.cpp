/*
 * Draws daily stacked columns as HTML over an SVG layer of gridlines and an average line, with a
 * legend, hover data and a table of the figures. One pass over the days builds the columns, the
 * hover points and the running sums; the average, legend and table come after it. Only finite
 * values above 0 give a column height, while hover texts and legend sums also take in negative
 * ones. The scale may end below the largest day, whose column is then cut.
 */
#include "app/pagekit/stacked_chart.hpp"

#include "app/pagekit/chart_kit.hpp"
#include "app/pagekit/format.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>

namespace vantrel::app {

namespace {

// Shared by the check for an empty chart, the day totals and the segments, so the three agree on
// what adds height.
bool counts(double v) { return std::isfinite(v) && v > 0; }

double day_total(const StackDay& day) {
    double total = 0;
    for (double v : day.values)
        if (counts(v)) total += v;
    return total;
}

// The top of the scale: the largest day, unless it towers over the rest. With five
// or more days the third largest, or three times the median, stands in for it
// when the largest is more than half as much again.
double scale_cap(const std::vector<double>& totals) {
    std::vector<double> g;
    // Days without a positive total are left out, so idle days neither pull the median down nor
    // count towards the five.
    for (double t : totals)
        if (t > 0) g.push_back(t);
    std::sort(g.begin(), g.end(), std::greater<>());
    if (g.empty()) return 0;
    if (g.size() < 5) return g[0];
    // Totals of 100, 20, 15, 10 and 5 have 15 both as third largest and as median, so l is 45; 1.5
    // * 45 = 67.5 is below 100 and the scale is capped at 45. Were the largest 60, it would stay
    // the top.
    const double l = std::max(g[2], 3 * g[g.size() / 2]);
    return 1.5 * l < g[0] ? l : g[0];
}

}  // namespace

std::string render_chart_panel(std::string_view title, const std::vector<StackSource>& sources,
                               const std::vector<StackDay>& days) {
    const bool any_positive = std::any_of(days.begin(), days.end(), [](const StackDay& d) {
        return std::any_of(d.values.begin(), d.values.end(), counts);
    });
    // Past this test at least one total is above 0, so scale_cap has a day to go by, and the
    // divisions by the day count are sound.
    if (days.size() < 2 || !any_positive) return chart_message_panel(title, kNoDailyFigures);

    std::vector<double> totals;
    totals.reserve(days.size());
    for (const auto& d : days) totals.push_back(day_total(d));
    const ChartAxis axis = chart_axis(0, scale_cap(totals));
    auto y_of = [&](double v) { return chart_y(v, axis.low, axis.high); };

    const size_t count = days.size();
    std::vector<double> source_totals(sources.size(), 0.0);
    double net_sum = 0;
    std::string columns;
    std::vector<HoverPoint> hover;
    std::vector<std::string> dates;
    std::vector<double> xs;
    hover.reserve(count);
    dates.reserve(count);
    xs.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const StackDay& day = days[i];
        const double total = totals[i];
        // Each day sits in the centre of an equal slot: four days give 12.5, 37.5, 62.5 and 87.5.
        const double x = (static_cast<double>(i) + 0.5) / static_cast<double>(count) * 100;
        // A net that is not finite adds 0, yet its day still counts in the average: 30, missing
        // and 30 average to 20.
        const double net = std::isfinite(day.net) ? day.net : 0;
        net_sum += net;

        std::string segments;
        std::vector<std::string> parts;
        for (size_t j = 0; j < sources.size(); ++j) {
            // A day may carry fewer values than there are sources; the rest read as 0 and leave no
            // trace in the column or the label.
            const double v = j < day.values.size() ? day.values[j] : 0;
            // The segment's share of the day, in thousandths: 25 of 100 gives 250. It does not
            // depend on the column's height, so a cut column keeps its proportions.
            if (counts(v) && total > 0)
                segments += fmt::format(R"(<b class="{}" style="flex-grow:{}"></b>)", html_escape(sources[j].css_class),
                                        chart_number(v / total * 1000));
            // A negative value has no segment but is named in the hover text and lowers its
            // source's legend sum, which can therefore be less than the columns suggest.
            if (std::isfinite(v) && v != 0) parts.push_back(sources[j].name + " " + format_short_amount(v));
            if (std::isfinite(v)) source_totals[j] += v;
        }

        const double top = y_of(total);
        const double h = 100 - top;
        if (total > 0) {
            // A height above 100 means the day passes the top of the scale. The column is drawn
            // full and carries its total as text, because its height no longer tells it; one below
            // 0.5 is left out, though its hover point stays.
            if (h > 100)
                columns += fmt::format(R"(<i class="stk cut" style="left:{}%;height:100%"><em>{}</em>{}</i>)",
                                       chart_number(x), html_escape(format_short_amount(total)), segments);
            else if (h >= 0.5)
                columns += fmt::format(R"(<i class="stk" style="left:{}%;height:{}%">{}</i>)", chart_number(x),
                                       chart_number(h), segments);
        }

        std::string label;
        // The net is shown only beside at least one source figure, so a day without any gets the
        // fixed text even if it has a net.
        if (parts.empty()) {
            label = kNothingThatDay;
        } else {
            for (size_t k = 0; k < parts.size(); ++k) {
                if (k > 0) label += " · ";
                label += parts[k];
            }
            label += " · net " + format_short_amount(net);
        }
        // For a cut column top is negative, so the point is held at the plot's upper edge. The
        // label is moved from here and must not be read afterwards.
        hover.push_back({day.date, std::move(label), x, std::max(top, 0.0)});
        dates.push_back(day.date);
        xs.push_back(x);
    }
    const double average = net_sum / static_cast<double>(count);

    std::string plot = chart_svg_open(title);
    plot += chart_gridlines(axis);
    // The axis is asked to start at 0, so an average of 0 or less gets no line. The legend entry
    // below uses the same test, which keeps the two together.
    if (average > 0) plot += chart_hline("level avg", y_of(average));
    plot += "</svg>";
    plot += fmt::format(R"(<div class="cols" style="--n:{}">{}</div>)", count, columns);

    std::string legend, head;
    for (size_t j = 0; j < sources.size(); ++j) {
        legend += fmt::format(R"(<span class="key"><i class="{}"></i>{} <b>{}</b></span>)",
                              html_escape(sources[j].css_class), html_escape(sources[j].name),
                              html_escape(format_short_amount(source_totals[j])));
        head += fmt::format(R"(<th class="num">{}</th>)", html_escape(sources[j].name));
    }
    if (average > 0)
        legend += fmt::format(R"(<span class="key"><i class="avg"></i>Average <b>{} a day</b></span>)",
                              html_escape(format_short_amount(average)));
    head += R"(<th class="num">Net</th>)";

    std::string rows;
    // Rows run from the last day to the first, the reverse of the columns. The test comes before
    // the decrement, so the unsigned index ends after row 0.
    for (size_t k = count; k-- > 0;) {
        const StackDay& day = days[k];
        std::string cells;
        for (double v : day.values) cells += fmt::format(R"(<td class="num">{}</td>)", html_escape(format_short_amount(v)));
        rows += fmt::format(R"(<tr><td>{}</td>{}<td class="num">{}</td></tr>)", html_escape(day.date), cells,
                            html_escape(format_short_amount(day.net)));
    }

    return fmt::format(
        R"(<section class="panel fit"><header><h2>{}</h2></header><div class="scroll">)"
        R"(<div class="chart-legend stack-key">{}</div><div class="chart" data-chart tabindex="0">)"
        R"(<div class="chart-y">{}</div><div class="chart-plot">{}<div class="chart-cross" hidden></div></div>)"
        R"(<div class="chart-x">{}</div><div class="tooltip" hidden></div>)"
        R"(<script type="application/json" class="chart-data">{}</script></div>)"
        R"(<details class="muted small"><summary>{}</summary><table><thead><tr><th>Day</th>{}</tr></thead>)"
        R"(<tbody>{}</tbody></table></details></div></section>)",
        html_escape(title), legend, chart_y_labels(axis.ticks, axis.low, axis.high), plot, chart_x_labels(dates, xs),
        chart_points_json(hover), kTableViewSummary, head, rows);
}

}  // namespace vantrel::app
