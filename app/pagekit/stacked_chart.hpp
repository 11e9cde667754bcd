// The stacked daily chart of the home summaries ("Earnings by source"): a column per
// day split into one segment per source, a legend of source totals, the average
// daily net, a tooltip listing the day's sources and a table view of every day.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

// A source's caption and the style class of its segments and swatch ("c1" to "c5").
struct StackSource {
    std::string name;
    std::string css_class;
};

// One day, oldest first: its amount per source by position (a missing position
// counts 0) and its net (income minus costs).
struct StackDay {
    std::string date;
    std::vector<double> values;
    double net = 0;
};

inline constexpr std::string_view kNothingThatDay = "nothing";

// One exceptional day is drawn cut at the top rather than flattening the others.
std::string render_chart_panel(std::string_view title, const std::vector<StackSource>& sources,
                               const std::vector<StackDay>& days);

}  // namespace vantrel::app
