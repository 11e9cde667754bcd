/*
 * Checks the price chart's HTML and the helpers that feed it: rows, points and a mean. Days go in
 * as plain values, and the tests read the SVG paths, the bars and the embedded JSON back out of
 * the text. Coordinates are percentages of the plot with y running downwards, so the highest price
 * is at 0. One test fixes the whole output and the others pick out single attributes.
 */
#include "app/market/price_history_chart.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

// The initialisers follow the declaration order of the fields, as C++ requires, which is why the
// averages come before the date.
ChartDay cday(std::string date, double average, double low, double high, double volume,
              std::optional<double> ma5 = std::nullopt, std::optional<double> ma20 = std::nullopt) {
    return {.ma5 = ma5, .ma20 = ma20, .date = std::move(date), .average = average, .low = low, .high = high,
            .volume = volume};
}

// The attribute `attr` of the first element opening with `open`.
std::string attribute(const std::string& html, const std::string& open, const std::string& attr) {
    const size_t at = html.find(open);
    if (at == std::string::npos) return "<missing " + open + ">";
    // Searches from the element onwards, so the same attribute on an earlier element isn't picked
    // up; the 2 added below skips the equals sign and the opening quote.
    const size_t from = html.find(attr + "=\"", at);
    const size_t start = from + attr.size() + 2;
    return html.substr(start, html.find('"', start) - start);
}

std::string chart_data(const std::string& html) {
    const std::string open = R"(<script type="application/json" class="chart-data">)";
    const size_t at = html.find(open) + open.size();
    // Ends at the first closing tag, just as a browser does, so an unescaped one inside the data
    // would cut it short.
    return html.substr(at, html.find("</script>", at) - at);
}

TEST(PriceHistoryChart, AssemblesEveryPartOnItsOwnLine) {
    // The average is midway between low and high, so the line runs at 50 while the band fills the
    // height from 0 to 100.
    const std::vector<ChartDay> days = {cday("2024-03-01", 100, 90, 110, 5), cday("2024-03-02", 100, 90, 110, 10)};
    // The bars share 80 units and are centred on their day: two days give a width of 40, so the
    // first starts at -20. Heights are relative to the busiest day, so a volume of 5 against 10 is
    // 50 high. The line breaks and indents between the parts belong to the expected text.
    const std::string want =
        R"(<div class="spark-wrap hist-wrap" data-chart tabindex="0"><h4>Tritanium &lt;T&gt;</h4>)"
        "\n        "
        R"(<div class="hist-key"><span><i class="k-avg"></i>Daily average</span><span><i class="k-band"></i>Low–high</span>)"
        R"(<span><i class="k-ma5"></i>5-day average</span><span><i class="k-ma20"></i>20-day average</span>)"
        R"(<span><i class="k-vol"></i>Volume</span></div>)"
        "\n        "
        R"(<div class="chart-plot"><svg viewBox="0 0 100 100" preserveAspectRatio="none" class="spark" role="img" )"
        R"(aria-label="Tritanium &lt;T&gt;"><path class="band" d="M0.00,0.00L100.00,0.00L100.00,100.00L0.00,100.00Z"/>)"
        R"(<path class="ma20" d=""/><path class="ma5" d=""/><path class="line" d="M0.00,50.00L100.00,50.00"/></svg>)"
        R"(<span class="price-tag" style="top:50.00%">100.00</span><div class="chart-cross" hidden></div>)"
        R"(<div class="chart-dot" hidden></div></div>)"
        "\n        "
        R"(<svg viewBox="0 0 100 100" preserveAspectRatio="none" class="hist-vol" aria-hidden="true">)"
        R"(<rect x="-20.00" y="50.00" width="40.00" height="50.00"/><rect x="80.00" y="0.00" width="40.00" height="100.00"/></svg>)"
        "\n        "
        R"(<div class="spark-axis"><span>2024-03-01</span><span>100 – 100 · most traded 10/day</span>)"
        R"(<span>2024-03-02</span></div><div class="tooltip" hidden></div><script type="application/json" class="chart-data">)"
        R"([{"date":"2024-03-01","label":"avg 100 · low 90 · high 110 · 5 traded","x":0.0,"y":50.0},)"
        R"({"date":"2024-03-02","label":"avg 100 · low 90 · high 110 · 10 traded","x":100.0,"y":50.0}]</script></div>)";
    EXPECT_EQ(render_price_history_chart("Tritanium <T>", days), want);
}

TEST(PriceHistoryChart, AFlatSeriesLiesOnTheBottomEdge) {
    // All prices are equal, which leaves no range to divide by; the line must still get real
    // numbers.
    const std::vector<ChartDay> days = {cday("a", 7, 7, 7, 0), cday("b", 7, 7, 7, 0), cday("c", 7, 7, 7, 0)};
    const std::string html = render_price_history_chart("x", days);
    EXPECT_EQ(attribute(html, "<path class=\"line\"", "d"), "M0.00,100.00L50.00,100.00L100.00,100.00");
    // Volumes all 0: m is 1 and every bar is flat on the floor.
    EXPECT_NE(html.find(R"(<rect x="-13.33" y="100.00" width="26.67" height="0.00"/>)"), std::string::npos);
    // The floor of 1 under the largest volume shows in the caption too, although nothing was
    // traded.
    EXPECT_NE(html.find("most traded 1/day"), std::string::npos);
}

TEST(PriceHistoryChart, ANaNDayIsLeftOutAndAWildHighIsCut) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The gap day has the largest volume of the three, so the checks on its label and on the
    // busiest day fail if it is dropped from the price line alone. It must not take up a place on
    // the x axis either.
    const std::vector<ChartDay> days = {cday("a", 100, 99, 101, 1), cday("gap", nan, 1, 2, 50),
                                        cday("b", 104, 103, 1000, 2)};
    const std::string html = render_price_history_chart("x", days);
    // u 100, v 104, pad 2.08: lo 99, hi 106.08; the second point is at x 100.
    EXPECT_EQ(attribute(html, "<path class=\"line\"", "d"), "M0.00,85.88L100.00,29.38");
    // The path follows the highs to the right and returns along the lows. The range is 7.08, so
    // the high of 101 lies at (106.08 - 101) / 7.08 = 71.75% and the low of 103 at 43.50%. The
    // high of 1000 is above the range and is held at 0, so one wild trade doesn't flatten the rest
    // of the chart.
    EXPECT_EQ(attribute(html, "<path class=\"band\"", "d"), "M0.00,71.75L100.00,0.00L100.00,43.50L0.00,100.00Z");
    EXPECT_EQ(chart_data(html).find("gap"), std::string::npos);
    EXPECT_EQ(html.find("50 traded"), std::string::npos);
    EXPECT_NE(html.find("most traded 2/day"), std::string::npos);
}

TEST(PriceHistoryChart, AveragesTagsAndEscapes) {
    std::vector<ChartDay> days;
    // Six days are 20 apart on the x axis, so the two that have a 5-day average stand at 80 and
    // 100. The "<" in the dates is there to test the escaping in the JSON.
    for (int i = 0; i < 6; ++i)
        days.push_back(cday("d<" + std::to_string(i), 999.5, 999, 1000, 1,
                            i >= 4 ? std::optional<double>(999.5) : std::nullopt));
    std::string html = render_price_history_chart("x", days);
    EXPECT_EQ(attribute(html, "<path class=\"ma5\"", "d"), "M80.00,50.00L100.00,50.00");
    // With no 20-day average on any day the path is still present, but empty.
    EXPECT_EQ(attribute(html, "<path class=\"ma20\"", "d"), "");
    EXPECT_NE(html.find(">999.50</span>"), std::string::npos);
    const std::string data = chart_data(html);
    EXPECT_EQ(data.find('<'), std::string::npos);
    // Labels round below a thousand, so 999.5 reads 1,000, while a true 1000 switches to 1.00K:
    // the form is chosen before rounding. The price tag keeps two decimals and shows 999.50.
    EXPECT_NE(data.find(R"("date":"d\u003c5","label":"avg 1,000 · low 999 · high 1.00K · 1 traded · 5d 1,000","x":100.0)"),
              std::string::npos) << data;

    // The tag shows the last day's average, so changing that day alone is enough to change it.
    days.back().average = 1500;
    html = render_price_history_chart("x", days);
    EXPECT_NE(html.find(">1.50K</span>"), std::string::npos);
}

TEST(PriceHistoryChart, FewerThanTwoDaysSayThereIsNotEnough) {
    // Two days go in, but the infinite average removes one: the minimum is checked on what is left
    // and not on the input.
    const std::vector<ChartDay> one = {cday("a", 5, 5, 5, 1),
                                       cday("b", std::numeric_limits<double>::infinity(), 5, 5, 1)};
    EXPECT_EQ(render_price_history_chart("Ore & Co", one),
              R"(<p class="muted small">Not enough trading history for Ore &amp; Co.</p>)");
    EXPECT_EQ(render_price_history_chart("Ore", {}), R"(<p class="muted small">Not enough trading history for Ore.</p>)");
}

TEST(PriceHistoryRows, PairDaysWithTheirAveragesFromTheSkip) {
    // Day b has no highest price and day c no lowest; the rows fill each from the day's average, 2
    // and 3.
    const std::vector<HubHistoryDay> days = {{.date = "a", .average = 1, .volume = 1},
                                             {.lowest = 1.5, .date = "b", .average = 2, .volume = 2},
                                             {.highest = 4, .date = "c", .average = 3, .volume = 3}};
    const std::vector<std::optional<double>> ma5 = {std::nullopt, 1.5, 2};
    const std::vector<std::optional<double>> ma20 = {std::nullopt, std::nullopt, std::nullopt};
    // The skip of 1 drops day a together with its entries in both averages, so each row keeps the
    // average of its own day.
    const auto rows = price_history_rows(days, ma5, ma20, 1);
    const std::vector<PriceHistoryRow> want = {
        {.ma5 = 1.5, .date = "b", .average = 2, .low = 1.5, .high = 2, .volume = 2},
        {.ma5 = 2, .date = "c", .average = 3, .low = 3, .high = 4, .volume = 3}};
    EXPECT_EQ(rows, want);
    // A skip beyond the last day gives no rows and must not read past the end.
    EXPECT_TRUE(price_history_rows(days, ma5, ma20, 5).empty());

    const auto pts = price_history_points(rows, 2, 3, 1, 3, 1, 3);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts[0].x, 50);
    EXPECT_EQ(pts[1].x, 100);
    // Between the bounds 1 and 3 an average of 2 is halfway up, and 3 is on the top edge.
    EXPECT_EQ(pts[0].y, 50);
    EXPECT_EQ(pts[1].y, 0);
    // Only the text is rounded: the low and the 5-day average are both 1.5 and read as 2.
    EXPECT_EQ(pts[0].label, "avg 2 · low 2 · high 2 · 2 traded · 5d 2");
    EXPECT_EQ(price_history_points(rows, 0, 9, 0, 9, 0, 1).at(0).x, 50);
}

TEST(ValuesMean, DividesByTheWindow) {
    std::vector<double> forty_five(45);
    // Fifteen values of 1000 followed by thirty of 3: a window of 30 must take the last thirty, so
    // the mean is 3.
    for (size_t i = 0; i < 45; ++i) forty_five[i] = static_cast<double>(i < 15 ? 1000 : 3);
    struct Case { std::vector<double> values; size_t window; double want; };
    // Too few values are still divided by the full window: ten values of 30 over 30 give 300 / 30
    // = 10. An empty list and a window of 0 both give 0, the latter without a division by zero.
    const Case cases[] = {
        {forty_five, 30, 3},
        {{}, 30, 0},
        {{6, 6}, 0, 0},
        {{30, 30, 30, 30, 30, 30, 30, 30, 30, 30}, 30, 10},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(values_mean(c.values, c.values.size(), c.window), c.want) << c.values.size();
}

}  // namespace
}  // namespace vantrel::app
