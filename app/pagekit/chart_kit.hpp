// What every chart is built from: the number writer for chart markup, the axis and
// its gridlines, the axis labels, the hover data the shell script reads and the
// framed panel with its table view. Called by charts, stacked_chart and small_charts.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

// One day of a series, oldest first: its label (normally "YYYY-MM-DD", also the
// text marks are matched against) and its figure.
struct ChartPoint {
    std::string label;
    double value = 0;
};

// The value at the plot's bottom and top edges and the gridline values between
// them, ascending, at most eight.
struct ChartAxis {
    double low = 0;
    double high = 1;
    std::vector<double> ticks;
};

// What the tooltip shows for one point: `label` bold, `date` below it, at x and y
// (percent of the plot, y from the top).
struct HoverPoint {
    std::string date;
    std::string label;
    double x = 0;
    double y = 0;
};

inline constexpr std::string_view kNoDailyFigures = "No daily figures yet.";
inline constexpr std::string_view kTableViewSummary = "Table view";

// Every number in chart markup: exactly two decimals whatever the locale; "0"
// for a value that is not finite.
std::string chart_number(double value);

// The vertical position of a value in percent from the top: the axis's low edge
// at 100, its high edge at 0.
double chart_y(double value, double low, double high);

// A rounded gridline step for the values a and b (either order), and the axis
// from gridline to gridline that keeps the largest value off the top edge.
ChartAxis chart_axis(double a, double b);
ChartAxis chart_axis_ticks(double lo, double hi, double step);

// "edge-top" for a position (percent from the top) below 6, "edge-bot" above 94, else empty.
std::string_view chart_edge_class(double pos);

// One value label per tick, with "edge-top" and "edge-bot" on those at the edges.
std::string chart_y_labels(const std::vector<double>& ticks, double low, double high);

// "2024-05-17" becomes "05-17"; a text shorter than ten bytes, or one that cannot
// be cut there without splitting a character, is shown whole.
std::string short_day_label(std::string_view text);

// The time labels of the first, the middle and the last point at their x.
std::string chart_x_labels(const std::vector<std::string>& labels, const std::vector<double>& xs);

// The hover data as a compact JSON array, safe inside a script element ("[]"
// should writing fail).
std::string chart_points_json(const std::vector<HoverPoint>& points);

// The framed chart panel around the parts, with the table view of the 30 newest points.
std::string render_chart_frame(std::string_view title, std::string_view y_labels, std::string_view plot,
                               std::string_view x_labels, std::string_view hover_data, std::string_view key,
                               const std::vector<ChartPoint>& points);

// ---- pieces the chart builders share ----

// A framed panel that holds one muted sentence instead of a chart.
std::string chart_message_panel(std::string_view title, std::string_view sentence);
// The opening tag of a plot's SVG, labelled with the (escaped) title.
std::string chart_svg_open(std::string_view title);
// One horizontal line across the plot at height y; the class is markup already.
std::string chart_hline(std::string_view css_class, double y);
// "M{x},{y}" to start a line, "L{x},{y}" to go on with it.
std::string chart_path_piece(bool first, double x, double y);
// A gridline per tick of the axis.
std::string chart_gridlines(const ChartAxis& axis);

}  // namespace vantrel::app
