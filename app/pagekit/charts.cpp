#include "app/pagekit/charts.hpp"

#include "app/pagekit/format.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vantrel::app {

namespace {

std::vector<ChartPoint> finite_points(const std::vector<ChartPoint>& points) {
    std::vector<ChartPoint> kept;
    kept.reserve(points.size());
    for (const auto& p : points)
        if (std::isfinite(p.value)) kept.push_back(p);
    return kept;
}

std::vector<std::string> labels_of(const std::vector<ChartPoint>& points) {
    std::vector<std::string> out;
    out.reserve(points.size());
    for (const auto& p : points) out.push_back(p.label);
    return out;
}

std::string mark_markup(MarkKind kind, double x, double y) {
    const std::string at = fmt::format("left:{}%;top:{}%", chart_number(x), chart_number(y));
    switch (kind) {
        case MarkKind::Buy:
            return fmt::format(R"(<span class="mark buy" style="{}"><svg width="10" height="10" viewBox="0 0 10 10" )"
                               R"(aria-hidden="true"><polygon points="5,1 9,9 1,9"/></svg></span>)",
                               at);
        case MarkKind::Sell:
            return fmt::format(R"(<span class="mark sell" style="{}"><svg width="10" height="10" viewBox="0 0 10 10" )"
                               R"(aria-hidden="true"><polygon points="5,9 9,1 1,1"/></svg></span>)",
                               at);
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

    double largest = 0;
    for (const auto& p : kept) largest = std::max(largest, p.value);
    const ChartAxis axis = chart_axis(0, largest);

    const size_t n = kept.size();
    std::string columns;
    std::vector<HoverPoint> hover;
    std::vector<double> xs;
    hover.reserve(n);
    xs.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const ChartPoint& p = kept[i];
        const double x = (static_cast<double>(i) + 0.5) / static_cast<double>(n) * 100;
        const double top = chart_y(std::max(p.value, 0.0), axis.low, axis.high);
        if (p.value > 0)
            columns += fmt::format(R"(<i class="col" style="left:{}%;height:{}%"></i>)", chart_number(x),
                                   chart_number(std::max(100 - top, 0.0)));
        hover.push_back({p.label, format_short_amount(p.value), x, top});
        xs.push_back(x);
    }

    std::string plot = chart_svg_open(title);
    plot += chart_gridlines(axis);
    plot += chart_hline("zero", chart_y(0, axis.low, axis.high));
    plot += "</svg>";
    plot += fmt::format(R"(<div class="cols" style="--n:{}">{}</div>)", n, columns);

    return render_chart_frame(title, chart_y_labels(axis.ticks, axis.low, axis.high), plot,
                              chart_x_labels(labels_of(kept), xs), chart_points_json(hover), "", kept);
}

std::string render_price_chart(std::string_view title, const std::vector<ChartPoint>& points,
                               const std::vector<ChartLevel>& levels, const std::vector<ChartMark>& marks) {
    const std::vector<ChartPoint> kept = finite_points(points);
    if (kept.size() < 2) return chart_message_panel(title, kNotEnoughHistory);

    double lo = kept.front().value, hi = kept.front().value;
    auto cover = [&](double v) {
        if (!std::isfinite(v)) return;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    };
    for (const auto& p : kept) cover(p.value);
    for (const auto& l : levels) cover(l.value);
    for (const auto& m : marks) cover(m.value);
    const ChartAxis axis = chart_axis(lo, hi);
    auto y_of = [&](double v) { return chart_y(v, axis.low, axis.high); };

    const size_t n = kept.size();
    const double last = static_cast<double>(n - 1);
    std::string path;
    std::vector<HoverPoint> hover;
    std::vector<double> xs;
    hover.reserve(n);
    xs.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const ChartPoint& p = kept[i];
        const double x = static_cast<double>(i) / last * 100;
        const double y = y_of(p.value);
        path += chart_path_piece(i == 0, x, y);
        hover.push_back({p.label, format_short_amount(p.value), x, y});
        xs.push_back(x);
    }

    std::string plot = chart_svg_open(title);
    plot += chart_gridlines(axis);
    std::string level_labels;
    for (const auto& l : levels) {
        if (!std::isfinite(l.value)) continue;
        const double y = y_of(l.value);
        const std::string cls = html_escape(l.css_class);
        plot += chart_hline("level " + cls, y);
        level_labels += fmt::format(R"(<span class="lvl {} {}" style="top:{}%"><i></i>{}</span>)", cls, chart_edge_class(y),
                                    chart_number(y), html_escape(l.label));
    }
    plot += fmt::format(R"(<path class="series" d="{}"/></svg>)", path);

    std::string drawn_marks;
    for (const auto& m : marks) {
        auto at = std::find_if(kept.begin(), kept.end(), [&](const ChartPoint& p) { return p.label == m.day; });
        if (at == kept.end()) continue;
        const double x = static_cast<double>(at - kept.begin()) / last * 100;
        drawn_marks += mark_markup(m.kind, x, y_of(m.value));
    }
    plot += fmt::format(R"(<div class="chart-levels">{}</div><div class="marks">{}</div>)", level_labels, drawn_marks);

    const std::string key =
        marks.empty() ? std::string() : fmt::format(R"(<p class="muted small chart-key">{}</p>)", kMarksKey);
    return render_chart_frame(title, chart_y_labels(axis.ticks, axis.low, axis.high), plot,
                              chart_x_labels(labels_of(kept), xs), chart_points_json(hover), key, kept);
}

}  // namespace vantrel::app
