/*
 * Tests the functions that turn numbers and labels into a chart's HTML. chart_axis picks a range
 * and its ticks, the label functions place ticks and points as percentages of the plot,
 * chart_points_json carries the hover texts, and render_chart_frame puts the finished pieces into
 * one panel with a table. Results are compared with exact text or exact doubles, so a change in
 * rounding or markup shows up here.
 */
#include "app/pagekit/chart_kit.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(ChartKit, NumbersCarryExactlyTwoDecimals) {
    struct Case { double v; std::string want; };
    // Non-finite values give the bare "0", while a finite zero keeps its decimals. -0.001 would
    // round to -0.00, so the sign has to be dropped after rounding.
    const Case cases[] = {
        {12.5, "12.50"},
        {0, "0.00"},
        {100, "100.00"},
        {100.0 / 3, "33.33"},
        {2.675, "2.67"},     // the double lies just below the tie
        {0.125, "0.12"},     // an exact tie goes to the even digit
        {-1.5, "-1.50"},
        {-0.001, "0.00"},    // rounds to zero: no sign
        {-0.0, "0.00"},
        {1e20, "100000000000000000000.00"},   // no grouping, no exponent
        {kNaN, "0"},
        {kInf, "0"},
        {-kInf, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(chart_number(c.v), c.want) << c.v;
}

TEST(ChartKit, AxisRoundsTheStepAndKeepsTheTopValueOffTheEdge) {
    struct Case { double a, b; double low, high; std::vector<double> ticks; };
    // Five ticks are accepted, six lead to a larger step: -50..30 by 20 would run -60..40 with
    // six, by 40 it runs -80..40 with four. Only the top is moved off a gridline; the low value
    // 2.5e6 stays on its own. A range with a non-finite end becomes 0..1.
    const Case cases[] = {
        {0, 1234, 0, 1500, {0, 500, 1000, 1500}},
        {1234, 0, 0, 1500, {0, 500, 1000, 1500}},   // either order
        {0, 100, 0, 150, {0, 50, 100, 150}},        // 100 sits on a gridline: one more above it
        {0, 0, -1, 2, {-1, 0, 1, 2}},               // widened to -1..1; step 0.5 gave six ticks
        {5, 5, 3, 7, {3, 4, 5, 6, 7}},              // widened to 3.75..6.25, step 1
        {-50, 30, -80, 40, {-80, -40, 0, 40}},      // step 20 gave six ticks: 40 is used
        {0, 30, 0, 40, {0, 10, 20, 30, 40}},
        {2.5e6, 3.4e6, 2.5e6, 3.5e6, {2.5e6, 3e6, 3.5e6}},
        {kNaN, 5, 0, 1, {0, 1}},
        {0, kInf, 0, 1, {0, 1}},
        {-kInf, kInf, 0, 1, {0, 1}},
    };
    for (const auto& c : cases) {
        const ChartAxis axis = chart_axis(c.a, c.b);
        EXPECT_EQ(axis.low, c.low) << c.a << ", " << c.b;
        EXPECT_EQ(axis.high, c.high) << c.a << ", " << c.b;
        EXPECT_EQ(axis.ticks, c.ticks) << c.a << ", " << c.b;
    }
}

TEST(ChartKit, TicksComeFromTheirIndexAtMostEightAndSnapToZero) {
    struct Case { double lo, hi, step; double low, high; std::vector<double> ticks; };
    // Ends are rounded outward to multiples of the step: 0.65 / 0.1 needs 7 steps, and 7 * 0.1 is
    // 0.7000000000000001 as a double. Where the top already lies on a gridline, one step is added:
    // 20..20 becomes 20..30, and 0..100 by 1 ends at 101.
    const Case cases[] = {
        // A running sum would give 0.6 and 0.7; low + k * step gives these.
        {0, 0.65, 0.1, 0, 0.7000000000000001,
         {0, 0.1, 0.2, 0.30000000000000004, 0.4, 0.5, 0.6000000000000001, 0.7000000000000001}},
        // The last tick lands a hair off zero and is stored as 0.
        {-0.7, 0.3, 0.1, -0.7000000000000001, 0.4,
         {-0.7000000000000001, -0.6000000000000001, -0.5, -0.4, -0.30000000000000004, -0.20000000000000007,
          -0.09999999999999998, 0}},
        // Eight ticks at most, even when the axis runs far beyond them.
        {0, 100, 1, 0, 101, {0, 1, 2, 3, 4, 5, 6, 7}},
        {-1.1, 0.25, 0.1, -1.1, 0.30000000000000004, {-1.1, -1.0, -0.9000000000000001, -0.8, -0.7000000000000001,
                                                      -0.6000000000000001, -0.5, -0.4}},
        // A flat range on a gridline still spans one step.
        {20, 20, 10, 20, 30, {20, 30}},
    };
    for (const auto& c : cases) {
        const ChartAxis axis = chart_axis_ticks(c.lo, c.hi, c.step);
        EXPECT_EQ(axis.low, c.low) << c.lo << ".." << c.hi << " by " << c.step;
        EXPECT_EQ(axis.high, c.high) << c.lo << ".." << c.hi << " by " << c.step;
        // Compared exactly, since a tolerance would accept a running sum as well as low + k *
        // step.
        EXPECT_EQ(axis.ticks, c.ticks) << c.lo << ".." << c.hi << " by " << c.step;
    }
}

TEST(ChartKit, ValueLabelsSitOnTheirGridlinesWithEdgeClassesAndTrimmedZeros) {
    // The position is measured from the high end: 500 of 0..1500 sits at (1 - 500 / 1500) × 100 =
    // 66.67. Decimals are dropped only when both are zero, so 1000 is 1K but 1500 stays 1.50K.
    EXPECT_EQ(chart_y_labels({0, 500, 1000, 1500}, 0, 1500),
              R"(<span class="edge-bot" style="top:100.00%">0</span>)"
              R"(<span class="" style="top:66.67%">500</span>)"
              R"(<span class="" style="top:33.33%">1K</span>)"
              R"(<span class="edge-top" style="top:0.00%">1.50K</span>)");
    EXPECT_EQ(chart_y_labels({-1e6, 0, 1e6, 2.5e6}, -1e6, 2.5e6),
              R"(<span class="edge-bot" style="top:100.00%">-1M</span>)"
              R"(<span class="" style="top:71.43%">0</span>)"
              R"(<span class="" style="top:42.86%">1M</span>)"
              R"(<span class="edge-top" style="top:0.00%">2.50M</span>)");
    // The edges are strict: 6 and 94 are inside.
    EXPECT_EQ(chart_y_labels({5.99, 6, 94, 94.01}, 0, 100),
              R"(<span class="edge-bot" style="top:94.01%">6</span>)"
              R"(<span class="" style="top:94.00%">6</span>)"
              R"(<span class="" style="top:6.00%">94</span>)"
              R"(<span class="edge-top" style="top:5.99%">94</span>)");
    // Labels are placed in the range given, not between the first and last tick: 2e9 of 2e12 is
    // 0.1 % up, so its position is 99.90.
    EXPECT_EQ(chart_y_labels({2e9, 1.05e12}, 0, 2e12),
              R"(<span class="edge-bot" style="top:99.90%">2B</span>)"
              R"(<span class="" style="top:47.50%">1.05T</span>)");
    EXPECT_EQ(chart_y_labels({}, 0, 1), "");
}

TEST(ChartKit, DayLabelsKeepMonthAndDayAndNeverCutACharacter) {
    struct Case { std::string in, want; };
    // The label is bytes 5 to 9, counted from 0, of a text at least ten bytes long. If either cut
    // would split a UTF-8 character, the whole text is kept. In the last case "é" takes bytes 5
    // and 6, so both cuts are clean and "é5-1" is left.
    const Case cases[] = {
        {"2024-05-17", "05-17"},
        {"2024-05-17T11:00:00Z", "05-17"},
        {"1234567890", "67890"},
        {"123456789", "123456789"},           // shorter than ten bytes
        {"05-17", "05-17"},
        {"", ""},
        {"Week 12 · Jita", "12 ·"},           // "·" ends on byte 9: the cut is clean
        {"2024é-05-17", "2024é-05-17"},       // byte 5 is inside "é"
        {"2024-05-1é", "2024-05-1é"},         // byte 10 is inside "é"
        {"2024-é5-17", "é5-1"},
    };
    for (const auto& c : cases) EXPECT_EQ(short_day_label(c.in), c.want) << c.in;
}

TEST(ChartKit, TimeLabelsMarkTheFirstMiddleAndLastPoint) {
    auto days = [](size_t n) {
        std::vector<std::string> out;
        for (size_t i = 0; i < n; ++i) out.push_back(fmt::format("2024-06-{:02}", i + 1));
        return out;
    };
    auto slots = [](size_t n) {
        std::vector<double> out;
        // The centre of slot i of n equal slots: the first of 6 lies at 0.5 / 6 × 100 = 8.33, just
        // far enough in to be mid, while the first of 30 lies at 1.67 and is a start.
        for (size_t i = 0; i < n; ++i) out.push_back((static_cast<double>(i) + 0.5) / static_cast<double>(n) * 100);
        return out;
    };
    struct Case { std::vector<std::string> labels; std::vector<double> xs; std::string want; };
    // The middle is index (n - 1) / 2, rounded down: index 2 of 6 points is 06-03, index 14 of 30
    // is 06-15. With two points it falls on the first, and with one point all three are the same;
    // a repeated index gets a single label.
    const Case cases[] = {
        {{}, {}, ""},
        {days(1), {50}, R"(<span class="mid" style="left:50.00%">06-01</span>)"},
        {days(2), {0, 100},
         R"(<span class="start" style="left:0.00%">06-01</span><span class="end" style="left:100.00%">06-02</span>)"},
        {days(6), slots(6),
         R"(<span class="mid" style="left:8.33%">06-01</span><span class="mid" style="left:41.67%">06-03</span>)"
         R"(<span class="mid" style="left:91.67%">06-06</span>)"},
        {days(30), slots(30),
         R"(<span class="start" style="left:1.67%">06-01</span><span class="mid" style="left:48.33%">06-15</span>)"
         R"(<span class="end" style="left:98.33%">06-30</span>)"},
        // 8 and 92 are mid; only beyond them do labels hang off the point.
        {days(3), {7.99, 8, 92},
         R"(<span class="start" style="left:7.99%">06-01</span><span class="mid" style="left:8.00%">06-02</span>)"
         R"(<span class="mid" style="left:92.00%">06-03</span>)"},
        {days(3), {8, 50, 92.01},
         R"(<span class="mid" style="left:8.00%">06-01</span><span class="mid" style="left:50.00%">06-02</span>)"
         R"(<span class="end" style="left:92.01%">06-03</span>)"},
        // An index without its x is skipped.
        {days(5), {0, 25}, R"(<span class="start" style="left:0.00%">06-01</span>)"},
        {{"Q<1 & Q2", "x"}, {0, 100},
         R"(<span class="start" style="left:0.00%">Q&lt;1 &amp; Q2</span><span class="end" style="left:100.00%">x</span>)"},
    };
    for (const auto& c : cases) EXPECT_EQ(chart_x_labels(c.labels, c.xs), c.want) << c.labels.size() << " labels";
}

TEST(ChartKit, HoverDataIsCompactJsonThatCannotEndAScriptElement) {
    const std::vector<HoverPoint> points = {
        {"2024-05-17", "1.50K", 100.0 / 12, 100},
        {"</script><b>", "a<b & \"c\"", 2.675, -0.004},
        {"", "", kNaN, kInf},
    };
    const std::string text = chart_points_json(points);
    EXPECT_EQ(text, R"([{"date":"2024-05-17","label":"1.50K","x":8.33,"y":100.0},)"
                    R"({"date":"\u003c/script>\u003cb>","label":"a\u003cb & \"c\"","x":2.67,"y":0.0},)"
                    R"({"date":"","label":"","x":0.0,"y":0.0}])");
    EXPECT_EQ(text.find('<'), std::string::npos);

    // Read back, the texts are the plain texts.
    boost::system::error_code ec;
    // With ec given, a syntax error is reported there instead of thrown, so the ASSERT can print
    // the text.
    const auto v = boost::json::parse(text, ec);
    ASSERT_FALSE(ec) << text;
    EXPECT_EQ(v.at(1).at("date").as_string(), "</script><b>");
    EXPECT_EQ(v.at(1).at("label").as_string(), "a<b & \"c\"");

    EXPECT_EQ(chart_points_json({}), "[]");
}

TEST(ChartKit, FrameListsTheThirtyNewestPointsNewestFirst) {
    std::vector<ChartPoint> points;
    for (int d = 1; d <= 45; ++d) points.push_back({fmt::format("D{}", d), d * 1000.0});
    // Of the 45 points, D45 down to D16 fill the 30 rows. Table values keep their zeros, unlike
    // the axis labels: 45000 is 45.00K here, while 1000 is 1K there.
    std::string rows;
    for (int d = 45; d > 15; --d)
        rows += fmt::format(R"(<tr><td>D{}</td><td class="num">{}.00K</td></tr>)", d, d);

    // The title and the table's labels are escaped. The other pieces go in as they are, so the
    // caller has to pass finished markup; chart_x_labels and chart_points_json have already
    // escaped their texts.
    EXPECT_EQ(render_chart_frame("Net <worth>", "<Y>", "<P>", "<X>", "[]", "<K>", points),
              R"(<section class="panel fit"><header><h2>Net &lt;worth&gt;</h2></header><div class="scroll">)"
              R"(<div class="chart" data-chart tabindex="0"><div class="chart-y"><Y></div>)"
              R"(<div class="chart-plot"><P><div class="chart-cross" hidden></div><div class="chart-dot" hidden></div></div>)"
              R"(<div class="chart-x"><X></div><div class="tooltip" hidden></div>)"
              R"(<script type="application/json" class="chart-data">[]</script></div><K>)"
              R"(<details class="muted small"><summary>Table view</summary><table><thead><tr><th>Day</th>)"
              R"(<th class="num">Value</th></tr></thead><tbody>)" +
                  rows + R"(</tbody></table></details></div></section>)");

    // Fewer points than a full table: all of them, newest first, labels escaped.
    const std::string two = render_chart_frame("t", "", "", "", "[]", "", {{"a&b", 5}, {"<c>", 2500}});
    // The search text includes both tbody tags, so an extra row would make it fail.
    EXPECT_NE(two.find(R"(<tbody><tr><td>&lt;c&gt;</td><td class="num">2.50K</td></tr>)"
                       R"(<tr><td>a&amp;b</td><td class="num">5</td></tr></tbody>)"),
              std::string::npos)
        << two;
}

}  // namespace
}  // namespace vantrel::app
