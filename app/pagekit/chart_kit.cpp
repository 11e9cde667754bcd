/*
 * Supplies the pieces of a line chart as HTML and SVG text: a rounded axis, its labels and
 * gridlines, path pieces, hover data and the surrounding panel. Positions are percentages from the
 * top left, and the SVG's 0 to 100 view box uses the same numbers, so labels, lines and hover
 * points meet. A chart is built by choosing an axis first, placing everything with its low and
 * high, and handing the finished strings to render_chart_frame. No state is kept between calls.
 */
#include "app/pagekit/chart_kit.hpp"

#include "app/pagekit/format.hpp"
#include "base/json_text.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>

namespace vantrel::app {

namespace json = boost::json;

namespace {

constexpr size_t kTableRows = 30;
constexpr size_t kMaxTicks = 8;

// The two decimals the markup carries, read back, so the hover data places a
// point exactly where the markup does.
double two_decimals(double value) {
    // 33.3333 becomes "33.33" and is read back as 33.33.
    const std::string text = chart_number(value);
    double out = 0;
    std::from_chars(text.data(), text.data() + text.size(), out);
    return out;
}

// UTF-8 continuation bytes have the top bits 10.
bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string chart_number(double value) {
    // Keeps "nan" and "inf" out of the markup, where they are not valid coordinates.
    if (!std::isfinite(value)) return "0";
    std::string text = fmt::format("{:.2f}", value);
    // A value just below zero would print "-0.00"; zero carries no sign.
    if (text == "-0.00") text.erase(0, 1);
    return text;
}

// Takes a percentage from the top; exactly 6 and 94 still get no class.
std::string_view chart_edge_class(double pos) {
    if (pos < 6) return "edge-top";
    if (pos > 94) return "edge-bot";
    return "";
}

// The axis runs downwards: high gives 0, low gives 100, and 50 on an axis from 0 to 200 gives 75.
// The minimum range avoids dividing by zero. Values outside the axis are not clamped.
double chart_y(double value, double low, double high) {
    const double range = std::max(high - low, 1e-9);
    return (1 - (value - low) / range) * 100;
}

// Widens the range to whole steps; step must be above 0 and lo no greater than hi.
ChartAxis chart_axis_ticks(double lo, double hi, double step) {
    const double eps = step * 1e-6;
    double low = std::floor(lo / step) * step;
    double top = std::ceil(hi / step) * step;
    // Both ends fall on the same gridline when lo and hi are equal multiples of step.
    if (!(top > low)) top = low + step;
    if (std::fabs(hi - top) <= eps) top += step;   // the largest value never touches the top edge
    if (std::fabs(low) < eps) low = 0;
    ChartAxis axis{low, top, {}};
    for (size_t k = 0; k < kMaxTicks; ++k) {
        // From k each time: a running sum would drift off the gridlines.
        double v = low + static_cast<double>(k) * step;
        // The tolerance keeps rounding from losing the top tick.
        if (v > top + eps) break;
        if (std::fabs(v) < eps) v = 0;
        axis.ticks.push_back(v);
    }
    return axis;
}

ChartAxis chart_axis(double a, double b) {
    if (!std::isfinite(a) || !std::isfinite(b)) return {0, 1, {0, 1}};
    double hi = std::max(a, b), lo = std::min(a, b);
    // A flat series gets room on both sides: 100 alone gives a pad of 6 and a range of 94 to 106.
    if (hi - lo < 1e-9) {
        const double pad = std::fabs(hi) * 0.05 + 1;
        lo -= pad;
        hi += pad;
    }
    // Aims at a third of the range, rounded to 1, 2, 5 or 10 times a power of ten. For 0 to 10,
    // raw is 3.33 and step 5; since 10 would touch the top, the axis ends at 15.
    const double raw = std::max(std::fabs((hi - lo) / 3), 1e-9);
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    const double r = raw / mag;
    const double nice = r < 1.5 ? 1 : r < 3 ? 2 : r < 7 ? 5 : 10;
    const double step = nice * mag;
    ChartAxis axis = chart_axis_ticks(lo, hi, step);
    // For 0 to 4.4, step 1 gives six ticks (0 to 5); step 2 gives 0, 2, 4 and 6.
    if (axis.ticks.size() >= 6) axis = chart_axis_ticks(lo, hi, 2 * step);
    return axis;
}

std::string chart_y_labels(const std::vector<double>& ticks, double low, double high) {
    std::string out;
    for (double tick : ticks) {
        const double pos = chart_y(tick, low, high);
        std::string text = format_short_amount(tick);
        // Drops only a ".00"; "1.50" stays, and text after the two zeros is kept.
        if (auto dot = text.find('.'); dot != std::string::npos && text.compare(dot + 1, 2, "00") == 0)
            text.erase(dot, 3);
        out += fmt::format(R"(<span class="{}" style="top:{}%">{}</span>)", chart_edge_class(pos), chart_number(pos),
                           html_escape(text));
    }
    return out;
}

// Cuts "YYYY-MM-DD" to "MM-DD". If either cut would split a UTF-8 character, the whole text is
// returned.
std::string short_day_label(std::string_view text) {
    if (text.size() < 10) return std::string(text);
    if (is_continuation_byte(text[5]) || (text.size() > 10 && is_continuation_byte(text[10])))
        return std::string(text);
    return std::string(text.substr(5, 5));
}

std::string chart_x_labels(const std::vector<std::string>& labels, const std::vector<double>& xs) {
    const size_t n = labels.size();
    std::vector<size_t> picked;
    // First, middle and last: eight labels give 0, 3 and 7. Two labels have their own case because
    // the middle would repeat the first.
    if (n == 1) picked = {0};
    else if (n == 2) picked = {0, 1};
    else if (n >= 3) picked = {0, (n - 1) / 2, n - 1};
    const size_t usable = std::min(n, xs.size());
    std::string out;
    for (size_t i : picked) {
        // A label without a matching x is skipped.
        if (i >= usable) continue;
        const double x = xs[i];
        const std::string_view cls = x < 8 ? "start" : x > 92 ? "end" : "mid";
        out += fmt::format(R"(<span class="{}" style="left:{}%">{}</span>)", cls, chart_number(x),
                           html_escape(short_day_label(labels[i])));
    }
    return out;
}

std::string chart_points_json(const std::vector<HoverPoint>& points) {
    std::string text;
    try {
        json::array list;
        list.reserve(points.size());
        for (const auto& p : points) {
            json::object o;
            o["date"] = p.date;
            o["label"] = p.label;
            o["x"] = two_decimals(p.x);
            o["y"] = two_decimals(p.y);
            list.push_back(std::move(o));
        }
        text = json_text(list, {.sort_keys = true});
    } catch (...) {
        return "[]";   // no hover data: the chart simply has no tooltip
    }
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // A "</script>" inside a label would end the script element that holds this data. In JSON
        // "<" occurs only within strings, where the escape reads back as the same character.
        if (c == '<') out += "\\u003c";
        else out.push_back(c);
    }
    return out;
}

// Only the title and the table cells are escaped here; the labels, plot, hover data and key must
// arrive as finished markup.
std::string render_chart_frame(std::string_view title, std::string_view y_labels, std::string_view plot,
                               std::string_view x_labels, std::string_view hover_data, std::string_view key,
                               const std::vector<ChartPoint>& points) {
    std::string rows;
    const size_t shown = std::min(points.size(), kTableRows);
    for (size_t k = 0; k < shown; ++k) {
        // Counts back from the last point: 35 points show indexes 34 down to 5.
        const ChartPoint& p = points[points.size() - 1 - k];
        rows += fmt::format(R"(<tr><td>{}</td><td class="num">{}</td></tr>)", html_escape(p.label),
                            html_escape(format_short_amount(p.value)));
    }
    return fmt::format(
        R"(<section class="panel fit"><header><h2>{}</h2></header><div class="scroll">)"
        R"(<div class="chart" data-chart tabindex="0"><div class="chart-y">{}</div>)"
        R"(<div class="chart-plot">{}<div class="chart-cross" hidden></div><div class="chart-dot" hidden></div></div>)"
        R"(<div class="chart-x">{}</div><div class="tooltip" hidden></div>)"
        R"(<script type="application/json" class="chart-data">{}</script></div>{})"
        R"(<details class="muted small"><summary>{}</summary><table><thead><tr><th>Day</th><th class="num">Value</th></tr></thead>)"
        R"(<tbody>{}</tbody></table></details></div></section>)",
        html_escape(title), y_labels, plot, x_labels, hover_data, key, kTableViewSummary, rows);
}

// The sentence is inserted unescaped, so it may carry markup.
std::string chart_message_panel(std::string_view title, std::string_view sentence) {
    return fmt::format(
        R"(<section class="panel fit"><header><h2>{}</h2></header><div class="scroll"><p class="muted">{}</p></div></section>)",
        html_escape(title), sentence);
}

// Leaves the element open; the caller adds the closing tag after the shapes.
std::string chart_svg_open(std::string_view title) {
    return fmt::format(R"(<svg viewBox="0 0 100 100" preserveAspectRatio="none" role="img" aria-label="{}">)",
                       html_escape(title));
}

// Expects a position from chart_y, not a data value.
std::string chart_hline(std::string_view css_class, double y) {
    const std::string at = chart_number(y);
    return fmt::format(R"(<line class="{}" x1="0" x2="100" y1="{}" y2="{}"/>)", css_class, at, at);
}

// Pieces are joined as they are: "M0.00,75.00" and then "L50.00,20.00" draw one segment.
std::string chart_path_piece(bool first, double x, double y) {
    return fmt::format("{}{},{}", first ? 'M' : 'L', chart_number(x), chart_number(y));
}

std::string chart_gridlines(const ChartAxis& axis) {
    std::string out;
    for (double tick : axis.ticks) out += chart_hline("gridline", chart_y(tick, axis.low, axis.high));
    return out;
}

}  // namespace vantrel::app
