/*
 * Builds the markup of a column chart and of a price line chart as HTML strings. Both renderers
 * first drop the values that are not finite and fall back to a message panel when fewer than two
 * points remain. Otherwise they fix the axis, place the kept points in percent of the plot, draw
 * from those places and hand the parts to frame_points for the labels, the hover data and the
 * table view. The axis has to come first, because gridlines, points, levels and marks are scaled
 * by its low and high edges.
 */
#include "app/pagekit/charts.hpp"

#include "app/pagekit/format.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vantrel::app {

namespace {

// Keeps the order, so the rest still run oldest first. A dropped day leaves no gap: its neighbours
// become adjacent, because x is worked out from the index in the kept list.
std::vector<ChartPoint> finite_points(const std::vector<ChartPoint>& points) {
    std::vector<ChartPoint> kept;
    kept.reserve(points.size());
    for (const auto& p : points)
        if (std::isfinite(p.value)) kept.push_back(p);
    return kept;
}

// The hover record of each point at its place; a point's own label is its date.
template <class X, class Y>
std::vector<HoverPoint> place_points(const std::vector<ChartPoint>& points, X x_of, Y y_of) {
    std::vector<HoverPoint> out;
    out.reserve(points.size());
    // x_of gets the index and y_of the value, so the caller decides spacing and clamping, while
    // the hover text is written from the unclamped value.
    for (size_t i = 0; i < points.size(); ++i)
        out.push_back({points[i].label, format_short_amount(points[i].value), x_of(i), y_of(points[i].value)});
    return out;
}

// The frame around a plot whose points were placed by place_points.
std::string frame_points(std::string_view title, const ChartAxis& axis, std::string_view plot, std::string_view key,
                         const std::vector<ChartPoint>& points, const std::vector<HoverPoint>& placed) {
    // `points` and `placed` must run in step, since label i belongs to x i.
    std::vector<std::string> labels;
    std::vector<double> xs;
    labels.reserve(points.size());
    xs.reserve(placed.size());
    for (const auto& p : points) labels.push_back(p.label);
    for (const auto& h : placed) xs.push_back(h.x);
    return render_chart_frame(title, chart_y_labels(axis.ticks, axis.low, axis.high), plot, chart_x_labels(labels, xs),
                              chart_points_json(placed), key, points);
}

std::string mark_markup(MarkKind kind, double x, double y) {
    const std::string at = fmt::format("left:{}%;top:{}%", chart_number(x), chart_number(y));
    switch (kind) {
        case MarkKind::Buy:
            // SVG y grows downwards, so the apex at 5,1 points up; the sell triangle has its apex
            // at 5,9.
            return fmt::format(R"(<span class="mark buy" style="{}"><svg width="10" height="10" viewBox="0 0 10 10" )"
                               R"(aria-hidden="true"><polygon points="5,1 9,9 1,9"/></svg></span>)",
                               at);
        case MarkKind::Sell:
            return fmt::format(R"(<span class="mark sell" style="{}"><svg width="10" height="10" viewBox="0 0 10 10" )"
                               R"(aria-hidden="true"><polygon points="5,9 9,1 1,1"/></svg></span>)",
                               at);
        // A lot leaves the switch and shares the final return with codes outside the enum, so
        // every value yields markup.
        case MarkKind::Lot:
            break;
    }
    return fmt::format(R"(<span class="mark lot" style="{}"></span>)", at);
}

}  // namespace

std::string render_column_chart(std::string_view title, const std::vector<ChartPoint>& points) {
    const std::vector<ChartPoint> kept = finite_points(points);
    const bool all_zero = std::all_of(kept.begin(), kept.end(), [](const ChartPoint& p) { return p.value == 0; });
    if (kept.size() < 2 || all_zero) return chart_message_panel(title, kNoDailyFigures);

    // Starting from 0 keeps zero as one end of the range; negative days do not stretch it
    // downwards.
    double largest = 0;
    for (const auto& p : kept) largest = std::max(largest, p.value);
    const ChartAxis axis = chart_axis(0, largest);

    const size_t n = kept.size();
    // Each day owns an equal slot and its point sits in the middle: with 4 days x is 12.5, 37.5,
    // 62.5 and 87.5. A negative figure is placed on the zero line.
    const std::vector<HoverPoint> placed = place_points(
        kept, [&](size_t i) { return (static_cast<double>(i) + 0.5) / static_cast<double>(n) * 100; },
        [&](double v) { return chart_y(std::max(v, 0.0), axis.low, axis.high); });
    std::string columns;
    // The height is what remains below y, so a point at y 30 gets a column of 70%.
    for (size_t i = 0; i < n; ++i)
        if (kept[i].value > 0)
            columns += fmt::format(R"(<i class="col" style="left:{}%;height:{}%"></i>)", chart_number(placed[i].x),
                                   chart_number(std::max(100 - placed[i].y, 0.0)));

    std::string plot = chart_svg_open(title);
    plot += chart_gridlines(axis);
    plot += chart_hline("zero", chart_y(0, axis.low, axis.high));
    plot += "</svg>";
    plot += fmt::format(R"(<div class="cols" style="--n:{}">{}</div>)", n, columns);
    return frame_points(title, axis, plot, "", kept, placed);
}

std::string render_price_chart(std::string_view title, const std::vector<ChartPoint>& points,
                               const std::vector<ChartLevel>& levels, const std::vector<ChartMark>& marks) {
    const std::vector<ChartPoint> kept = finite_points(points);
    if (kept.size() < 2) return chart_message_panel(title, kNotEnoughHistory);

    double lo = kept.front().value, hi = kept.front().value;
    auto cover = [&](double v) {
        // An infinite level or mark would otherwise become an edge of the range.
        if (!std::isfinite(v)) return;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    };
    for (const auto& p : kept) cover(p.value);
    for (const auto& l : levels) cover(l.value);
    for (const auto& m : marks) cover(m.value);
    const ChartAxis axis = chart_axis(lo, hi);
    auto y_of = [&](double v) { return chart_y(v, axis.low, axis.high); };

    // At least two points remain here, so the divisor is 1 or more. Five points lie at 0, 25, 50,
    // 75 and 100.
    const double last = static_cast<double>(kept.size() - 1);
    auto x_of = [&](size_t i) { return static_cast<double>(i) / last * 100; };
    const std::vector<HoverPoint> placed = place_points(kept, x_of, y_of);
    std::string path;
    for (const auto& h : placed) path += chart_path_piece(path.empty(), h.x, h.y);

    std::string plot = chart_svg_open(title);
    plot += chart_gridlines(axis);
    std::string level_labels;
    for (const auto& l : levels) {
        if (!std::isfinite(l.value)) continue;
        const double y = y_of(l.value);
        // chart_hline takes its class as finished markup, so the class is escaped before it is
        // used there and in the caption.
        const std::string cls = html_escape(l.css_class);
        plot += chart_hline("level " + cls, y);
        level_labels += fmt::format(R"(<span class="lvl {} {}" style="top:{}%"><i></i>{}</span>)", cls, chart_edge_class(y),
                                    chart_number(y), html_escape(l.label));
    }
    plot += fmt::format(R"(<path class="series" d="{}"/></svg>)", path);

    std::string drawn_marks;
    for (const auto& m : marks) {
        // The text must match exactly, and the first point wins if a label repeats. A mark whose
        // day has no kept point is not drawn.
        auto at = std::find_if(kept.begin(), kept.end(), [&](const ChartPoint& p) { return p.label == m.day; });
        if (at == kept.end()) continue;
        drawn_marks += mark_markup(m.kind, x_of(static_cast<size_t>(at - kept.begin())), y_of(m.value));
    }
    plot += fmt::format(R"(<div class="chart-levels">{}</div><div class="marks">{}</div>)", level_labels, drawn_marks);

    // The key depends on marks being passed in, not on one being drawn.
    const std::string key =
        marks.empty() ? std::string() : fmt::format(R"(<p class="muted small chart-key">{}</p>)", kMarksKey);
    return frame_points(title, axis, plot, key, kept, placed);
}

}  // namespace vantrel::app
