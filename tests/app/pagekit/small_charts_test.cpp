/*
 * Compares the small inline charts with exact markup strings, so a change in rounding, attribute
 * order or escaping fails a test. Positions are on a 0 to 100 scale with y growing downwards, as
 * in SVG, so a larger value has a smaller y. Tables of inputs run through one function at a time
 * and stream the input into the failure message, which tells the rows of a loop apart. Infinity
 * and NaN do not reach the markup: depending on the function they are left out, treated as a gap
 * or written as 0.
 */
#include "app/pagekit/small_charts.hpp"

#include "tests/support/chart_markup.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

// Infinity passes a plain check such as v > 0 while NaN fails every ordering comparison, so the
// tables need both to cover the finite checks.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using test::text_between;

// x is 100 * (offset + i) / (n - 1) and y is 90 - 80 * (value - lowest) / span. With lowest 1 and
// span 2, the value 2 gives 90 - 80 * 0.5 = 50. A coordinate that is not finite is written as a
// bare 0, without the two decimals of a real 0.00.
TEST(Sparkline, PointsRunFromNinetyAtTheLowestToTenAtTheTopOfTheSpan) {
    // offset is the place of values[0] in a line of n points: offset 2 of n = 5 starts at 100 * 2
    // / 4 = 50. lowest and span come from the caller, so a tail keeps the scale it is given.
    struct Case { std::vector<double> values; size_t offset, n; double lowest, span; std::vector<std::string> want; };
    const Case cases[] = {
        {{1, 2, 3}, 0, 3, 1, 2, {"0.00,90.00", "50.00,50.00", "100.00,10.00"}},
        {{1, 2, 3}, 2, 5, 1, 2, {"50.00,90.00", "75.00,50.00", "100.00,10.00"}},   // the tail of a longer line
        {{7}, 0, 1, 7, 1, {"0,90.00"}},                   // n - 1 = 0: x is not finite
        {{4, 5}, 0, 2, 4, 0, {"0.00,0", "100.00,0"}},     // no span: y is not finite
        {{kNaN, 3}, 0, 2, 1, 4, {"0.00,0", "100.00,50.00"}},
        {{}, 0, 0, 0, 1, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sparkline_points(c.values, c.offset, c.n, c.lowest, c.span), c.want)
            << c.values.size() << " values from " << c.offset << " of " << c.n;
}

TEST(Sparkline, TrendLineKeepsTheFiniteValuesAndATenthFreeAboveAndBelow) {
    // The lowest value is 10 and the span 20, so 30 lands at 90 - 80 = 10 and 20 halfway at 50.
    EXPECT_EQ(render_sparkline({10, 30, 20}, "good"),
              R"(<svg class="kpi-trend good" viewBox="0 0 100 100" preserveAspectRatio="none" aria-hidden="true">)"
              R"(<polyline points="0.00,90.00 50.00,10.00 100.00,50.00"/></svg>)");
    // Equal values have a span of 0, and dividing by it would give NaN; the line is expected along
    // 90 instead, for 5 and for 0 alike. The class goes into an attribute, so its quote must be
    // escaped. A line needs two finite values: {inf, 4, NaN} has three entries but one usable, and
    // gives an empty string.
    struct Case { std::vector<double> values; std::string cls, want; };
    const Case cases[] = {
        {{5, 5, 5}, "", R"(<svg class="kpi-trend " viewBox="0 0 100 100" preserveAspectRatio="none" aria-hidden="true">)"
                        R"(<polyline points="0.00,90.00 50.00,90.00 100.00,90.00"/></svg>)"},
        {{1, kNaN, 3}, "bad", R"(<svg class="kpi-trend bad" viewBox="0 0 100 100" preserveAspectRatio="none" )"
                              R"(aria-hidden="true"><polyline points="0.00,90.00 100.00,10.00"/></svg>)"},
        {{0, 0}, "warn", R"(<svg class="kpi-trend warn" viewBox="0 0 100 100" preserveAspectRatio="none" )"
                         R"(aria-hidden="true"><polyline points="0.00,90.00 100.00,90.00"/></svg>)"},
        {{-4, -2}, "\"x", R"(<svg class="kpi-trend &quot;x" viewBox="0 0 100 100" preserveAspectRatio="none" )"
                          R"(aria-hidden="true"><polyline points="0.00,90.00 100.00,10.00"/></svg>)"},
        {{}, "good", ""},
        {{4}, "good", ""},
        {{kInf, 4, kNaN}, "good", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(render_sparkline(c.values, c.cls), c.want) << c.values.size() << " values";
}

// The width is 100 * value / max, held at 100. Both numbers must be finite and above zero,
// otherwise there is no element at all, not an empty bar. 5 of infinity would come out as a
// harmless 0 %, so that row shows that max is checked for itself.
TEST(Meter, FillsToItsShareAndIsEmptyWithoutTwoPositiveNumbers) {
    struct Case { double value, max; std::string want; };
    const Case cases[] = {
        {25, 100, R"(<span class="meter" aria-hidden="true"><i style="width:25.00%"></i></span>)"},
        {1, 3, R"(<span class="meter" aria-hidden="true"><i style="width:33.33%"></i></span>)"},
        {150, 100, R"(<span class="meter" aria-hidden="true"><i style="width:100.00%"></i></span>)"},
        {5, kInf, ""},
        {5, 0, ""},
        {0, 100, ""},
        {-5, 100, ""},
        {kNaN, 100, ""},
        {kInf, 100, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(render_meter(c.value, c.max), c.want) << c.value << " of " << c.max;
}

TEST(HistoryChart, BandAndLineFrameTheAveragesAndClipAWildHigh) {
    // The kept averages run from 100 to 110. The expected figures fit a margin of 2.2 on both
    // sides, so L = 97.8, K = 112.2 and y = 100 * (112.2 - v) / 14.4. An average of 100 gives
    // 84.72 and a high of 104 gives 56.94, while the lows 95 and 90 fall below L and are held at
    // 100.
    const std::vector<HistoryDay> days = {
        {"2024-05-01", 100, 95, 104},
        {"2024-05-02", 110, kNaN, kNaN},   // no low or high: the band uses the average
        {"2024-04-30", kNaN, 1, 1000},      // no average: left out
        {"2024-05-03", 105, 90, 200},       // far above the rest: cut at the top edge
    };
    // The band runs along the highs from left to right, then back along the lows, and Z closes it.
    // On the second day both passes meet at 15.28, so the band narrows to a point there. The three
    // kept days are spread over x = 0, 50 and 100, without a hole for the dropped one. The axis
    // text names the lowest and highest average, not the frame's L and K.
    EXPECT_EQ(render_history_chart("Tritanium & <Co>", days),
              R"(<div class="spark-wrap" data-chart tabindex="0"><h4>Tritanium &amp; &lt;Co&gt;</h4>)"
              R"(<div class="chart-plot"><svg viewBox="0 0 100 100" preserveAspectRatio="none" class="spark" role="img" )"
              R"(aria-label="Tritanium &amp; &lt;Co&gt;">)"
              R"(<path class="band" d="M0.00,56.94L50.00,15.28L100.00,0.00L100.00,100.00L50.00,15.28L0.00,100.00Z"/>)"
              R"(<path class="line" d="M0.00,84.72L50.00,15.28L100.00,50.00"/></svg>)"
              R"(<div class="chart-cross" hidden></div><div class="chart-dot" hidden></div></div>)"
              R"(<div class="spark-axis"><span>05-01</span><span>100 – 110</span><span>05-03</span></div>)"
              R"(<div class="tooltip" hidden></div><script type="application/json" class="chart-data">[)"
              R"({"date":"2024-05-01","label":"100","x":0.0,"y":84.72},)"
              R"({"date":"2024-05-02","label":"110","x":50.0,"y":15.28},)"
              R"({"date":"2024-05-03","label":"105","x":100.0,"y":50.0}]</script></div>)");
}

TEST(HistoryChart, FlatOrShortHistoriesStayInsideTheFrame) {
    // All 100: K = min(102, 100) is not above L = max(98, 100), so K = 102 and the line lies on the bottom edge.
    const std::string flat = render_history_chart("x", {{"2024-05-01", 100, 100, 100}, {"2024-05-02", 100, 100, 100}});
    // With K left at 100 the frame would have no height and y would divide by zero. With K = 102
    // it is 100 * (102 - 100) / 2 = 100.
    EXPECT_EQ(text_between(flat, R"(<path class="line" d=")", "\""), "M0.00,100.00L100.00,100.00");
    EXPECT_EQ(text_between(flat, R"(<path class="band" d=")", "\""),
              "M0.00,100.00L100.00,100.00L100.00,100.00L0.00,100.00Z");

    // Infinite highs and lows count as missing, so the frame stays on the averages.
    const std::string wild = render_history_chart("x", {{"a", 10, -kInf, kInf}, {"b", 20, kNaN, kInf}});
    // Here L = 10 and K = 20, so the averages touch the bottom and top edges. Both passes of the
    // band use the averages and lie on top of each other.
    EXPECT_EQ(text_between(wild, R"(<path class="band" d=")", "\""), "M0.00,100.00L100.00,0.00L100.00,0.00L0.00,100.00Z");

    // Two days with a finite average are the minimum. In the last call the second day has a good
    // low and high but an infinite average, so one day is left.
    const std::string none = R"(<p class="muted small">Not enough trading history for Plex &lt;&amp;&gt;.</p>)";
    EXPECT_EQ(render_history_chart("Plex <&>", {}), none);
    EXPECT_EQ(render_history_chart("Plex <&>", {{"2024-05-01", 5, 4, 6}}), none);
    EXPECT_EQ(render_history_chart("Plex <&>", {{"2024-05-01", 5, 4, 6}, {"2024-05-02", kInf, 4, 6}}), none);
}

TEST(SeriesPoints, GapsStartNewSubPathsAndValuesAreClamped) {
    using Steps = std::vector<SeriesStep>;
    // lo and hi clamp the value first; low and high are the bounds of the plot. y is then 100 -
    // 100 * (v - low) / (high - low), so with lo = 2 the value -50 becomes 2 and lands at 80. The
    // lower clamp comes before the upper one, which is why swapped bounds end at hi.
    struct Case { std::string what; size_t n; double lo, hi, low, high; Steps steps; std::string want; };
    const Case cases[] = {
        {"a gap starts a new sub-path", 5, 0, 100, 0, 10,
         {{0, std::nullopt}, {1, 5.0}, {2, 6.0}, {3, std::nullopt}, {4, 7.0}}, "M25.00,50.00L50.00,40.00M100.00,30.00"},
        {"a value that is not finite is a gap", 3, 0, 100, 0, 10, {{0, 1.0}, {1, kNaN}, {2, kInf}}, "M0.00,90.00"},
        {"one position sits in the middle", 1, 0, 100, 0, 10, {{0, 5.0}}, "M50.00,50.00"},
        {"values are clamped before they are placed", 3, 2, 8, 0, 10, {{0, -50.0}, {1, 5.0}, {2, 50.0}},
         "M0.00,80.00L50.00,50.00L100.00,20.00"},
        {"bounds the wrong way round give hi", 2, 8, 2, 0, 10, {{0, 5.0}, {1, 9.0}},
         "M0.00,80.00L100.00,80.00"},
        {"flat plot bounds divide by the floor", 2, 0, 100, 5, 5, {{0, 5.0}, {1, 5.0}}, "M0.00,100.00L100.00,100.00"},
        {"nothing to draw", 4, 0, 1, 0, 1, {{0, std::nullopt}, {1, kNaN}}, ""},
        {"no steps", 4, 0, 1, 0, 1, {}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(render_series_points(c.n, c.lo, c.hi, c.low, c.high, c.steps), c.want) << c.what;
}

// The place is 100 * 6 * i / span, held at 100: step 1 of 36 hours is 600 / 36 = 16.67. The label
// keeps the true hour even where the place is held. With a span of 0 the quotient is not finite
// and becomes 0, not 100, also for step 3.
TEST(HourTick, SixHoursAStepAtTheirShareOfTheRuler) {
    struct Case { double span; int i; std::string want; };
    const Case cases[] = {
        {24, 0, R"(<span style="left:0.00%">+0h</span>)"},
        {24, 1, R"(<span style="left:25.00%">+6h</span>)"},
        {36, 1, R"(<span style="left:16.67%">+6h</span>)"},
        {24, 4, R"(<span style="left:100.00%">+24h</span>)"},
        {24, 5, R"(<span style="left:100.00%">+30h</span>)"},   // past the ruler's end: held at its edge
        {0, 0, R"(<span style="left:0%">+0h</span>)"},           // no span: the number rule writes "0"
        {0, 3, R"(<span style="left:0%">+18h</span>)"},
    };
    for (const auto& c : cases) EXPECT_EQ(board_hour_tick(c.span, c.i), c.want) << c.span << " step " << c.i;
}

}  // namespace
}  // namespace vantrel::app
