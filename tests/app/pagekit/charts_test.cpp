/*
 * Pins the exact HTML that the column and price chart builders return, and checks number
 * formatting across these and the smaller chart pieces. Short point lists go into a builder, and
 * the returned string is either compared whole or cut by small helpers into its axis labels and
 * hover data. The tests share no state that changes, so their order does not matter. The last test
 * joins the output of several builders into one string, scans it with regular expressions and
 * records which kinds of number it met, so that a missing kind fails too.
 */
#include "app/pagekit/charts.hpp"

#include "app/pagekit/small_charts.hpp"
#include "app/pagekit/stacked_chart.hpp"
#include "tests/support/chart_markup.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <limits>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using test::text_between;
std::string hover_data(const std::string& html) { return test::chart_data_text(html); }
std::string x_labels(const std::string& html) { return text_between(html, R"(<div class="chart-x">)", "</div>"); }
std::string y_labels(const std::string& html) { return text_between(html, R"(<div class="chart-y">)", "</div>"); }

// Labels follow the position, so the third value is 2024-05-03 even when the one before it is NaN.
// Past 31 values the labels would stop being real dates; the longest list here has 30.
std::vector<ChartPoint> days(const std::vector<double>& values) {
    std::vector<ChartPoint> out;
    for (size_t i = 0; i < values.size(); ++i) out.push_back({fmt::format("2024-05-{:02}", i + 1), values[i]});
    return out;
}

// Zero and negative days get no column, yet they keep their slot, their hover point and their
// table row. Six days therefore give --n:6 but only four column elements.
TEST(ColumnChart, SixDaysDrawColumnsForTheirPositiveDays) {
    const std::vector<ChartPoint> points = {{"2024-05-12", 1200}, {"2024-05-13", 0},   {"2024-05-14", 300},
                                            {"2024-05-15", -100}, {"2024-05-16", 850}, {"2024-05-17", 1234}};
    // The axis runs from 0 to 1500 in steps of 500. A column's height is its value over 1500, so
    // 1200 is 80.00% and 850 is 56.67%, and the hover y is 100 minus that, 20.0 and 43.33. Slot
    // centres are (i + 0.5) / 6, which puts the third day at 41.67%. The x axis names the first, a
    // middle and the last day, and the table lists the newest day first.
    EXPECT_EQ(
        render_column_chart("ISK mined by day", points),
        R"(<section class="panel fit"><header><h2>ISK mined by day</h2></header><div class="scroll">)"
        R"(<div class="chart" data-chart tabindex="0"><div class="chart-y">)"
        R"(<span class="edge-bot" style="top:100.00%">0</span><span class="" style="top:66.67%">500</span>)"
        R"(<span class="" style="top:33.33%">1K</span><span class="edge-top" style="top:0.00%">1.50K</span></div>)"
        R"(<div class="chart-plot"><svg viewBox="0 0 100 100" preserveAspectRatio="none" role="img" aria-label="ISK mined by day">)"
        R"(<line class="gridline" x1="0" x2="100" y1="100.00" y2="100.00"/>)"
        R"(<line class="gridline" x1="0" x2="100" y1="66.67" y2="66.67"/>)"
        R"(<line class="gridline" x1="0" x2="100" y1="33.33" y2="33.33"/>)"
        R"(<line class="gridline" x1="0" x2="100" y1="0.00" y2="0.00"/>)"
        R"(<line class="zero" x1="0" x2="100" y1="100.00" y2="100.00"/></svg>)"
        R"(<div class="cols" style="--n:6">)"
        R"(<i class="col" style="left:8.33%;height:80.00%"></i>)"
        R"(<i class="col" style="left:41.67%;height:20.00%"></i>)"
        R"(<i class="col" style="left:75.00%;height:56.67%"></i>)"
        R"(<i class="col" style="left:91.67%;height:82.27%"></i></div>)"
        R"(<div class="chart-cross" hidden></div><div class="chart-dot" hidden></div></div>)"
        R"(<div class="chart-x"><span class="mid" style="left:8.33%">05-12</span>)"
        R"(<span class="mid" style="left:41.67%">05-14</span><span class="mid" style="left:91.67%">05-17</span></div>)"
        R"(<div class="tooltip" hidden></div><script type="application/json" class="chart-data">[)"
        R"({"date":"2024-05-12","label":"1.20K","x":8.33,"y":20.0},)"
        R"({"date":"2024-05-13","label":"0","x":25.0,"y":100.0},)"
        R"({"date":"2024-05-14","label":"300","x":41.67,"y":80.0},)"
        R"({"date":"2024-05-15","label":"-100","x":58.33,"y":100.0},)"
        R"({"date":"2024-05-16","label":"850","x":75.0,"y":43.33},)"
        R"({"date":"2024-05-17","label":"1.23K","x":91.67,"y":17.73}]</script></div>)"
        R"(<details class="muted small"><summary>Table view</summary><table><thead><tr><th>Day</th>)"
        R"(<th class="num">Value</th></tr></thead><tbody>)"
        R"(<tr><td>2024-05-17</td><td class="num">1.23K</td></tr><tr><td>2024-05-16</td><td class="num">850</td></tr>)"
        R"(<tr><td>2024-05-15</td><td class="num">-100</td></tr><tr><td>2024-05-14</td><td class="num">300</td></tr>)"
        R"(<tr><td>2024-05-13</td><td class="num">0</td></tr><tr><td>2024-05-12</td><td class="num">1.20K</td></tr>)"
        R"(</tbody></table></details></div></section>)");
}

TEST(ColumnChart, TooLittleOrOnlyZeroShowsTheEmptyPanel) {
    const std::string empty = R"(<section class="panel fit"><header><h2>PI &amp; profit</h2></header><div class="scroll">)"
                              R"(<p class="muted">No daily figures yet.</p></div></section>)";
    // A chart needs two finite points, and one of them must not be zero. The last two lists fail
    // only once their non-finite values are gone: NaN and 300 leave one point, and the other
    // leaves two zeros.
    const std::vector<std::vector<double>> cases = {{}, {500}, {0, 0}, {kNaN, 300}, {0, kInf, 0, -kInf}};
    for (const auto& values : cases)
        EXPECT_EQ(render_column_chart("PI & profit", days(values)), empty) << values.size() << " values";
    // No column is drawn for -1, but the hover data and the table still have it to show, so
    // emptiness must mean all zero rather than nothing above zero.
    EXPECT_NE(render_column_chart("PI & profit", days({0, -1})), empty) << "a negative day is a figure";
}

// Slots are counted after the filter. Two of the four points remain, so their centres are 25 and
// 75; with four slots they would sit at 12.5 and 62.5.
TEST(ColumnChart, PointsThatAreNotFiniteAreDroppedBeforeTheSlotsAreSpread) {
    const std::string html = render_column_chart("t", days({100, kNaN, 300, kInf}));
    EXPECT_EQ(hover_data(html), R"([{"date":"2024-05-01","label":"100","x":25.0,"y":75.0},)"
                                R"({"date":"2024-05-03","label":"300","x":75.0,"y":25.0}])");
    EXPECT_NE(html.find(R"(<div class="cols" style="--n:2">)"), std::string::npos);
    EXPECT_EQ(html.find("2024-05-02"), std::string::npos);
    EXPECT_EQ(html.find("2024-05-04"), std::string::npos);
}

// With nothing above zero the axis is widened to run from -1 to 2 instead of collapsing, which
// puts zero two thirds of the way down, at 66.67. The size of the losses does not count: -20
// stretches nothing, and its hover point rests on the zero line.
TEST(ColumnChart, NegativeDaysOnlyKeepTheirHoverPointsOnAWidenedAxis) {
    const std::string html = render_column_chart("t", days({-5, -20, 0}));
    EXPECT_EQ(y_labels(html), R"(<span class="edge-bot" style="top:100.00%">-1</span>)"
                              R"(<span class="" style="top:66.67%">0</span>)"
                              R"(<span class="" style="top:33.33%">1</span>)"
                              R"(<span class="edge-top" style="top:0.00%">2</span>)");
    EXPECT_NE(html.find(R"(<div class="cols" style="--n:3"></div>)"), std::string::npos);
    EXPECT_NE(html.find(R"(<line class="zero" x1="0" x2="100" y1="66.67" y2="66.67"/>)"), std::string::npos);
    EXPECT_EQ(hover_data(html), R"([{"date":"2024-05-01","label":"-5","x":16.67,"y":66.67},)"
                                R"({"date":"2024-05-02","label":"-20","x":50.0,"y":66.67},)"
                                R"({"date":"2024-05-03","label":"0","x":83.33,"y":66.67}])");
}

// The same label is written in two ways. Markup gets HTML entities, while the hover data sits in a
// script element, where a browser does not decode entities, so it stays plain text in JSON form.
TEST(ColumnChart, LabelsAreEscapedInMarkupAndPlainInTheHoverData) {
    const std::string html = render_column_chart("t", {{"Q<1 & Q2", 10}, {"2024-05-02", 20}});
    EXPECT_EQ(x_labels(html), R"(<span class="mid" style="left:25.00%">Q&lt;1 &amp; Q2</span>)"
                              R"(<span class="mid" style="left:75.00%">05-02</span>)");
    EXPECT_NE(html.find(R"(<tr><td>Q&lt;1 &amp; Q2</td><td class="num">10</td></tr>)"), std::string::npos);
    // This covers the script element too, because the less-than sign is a JSON escape there. A raw
    // one could begin a closing script tag and end the element early.
    EXPECT_EQ(html.find("Q<1"), std::string::npos);

    const std::string data = hover_data(html);
    EXPECT_NE(data.find(R"("date":"Q\u003c1 & Q2")"), std::string::npos) << data;
    // With an error code, a parse failure is reported together with the data, where the overload
    // without one would throw. The check must precede the indexing of v.
    boost::system::error_code ec;
    const auto v = boost::json::parse(data, ec);
    ASSERT_FALSE(ec) << data;
    EXPECT_EQ(v.at(0).at("date").as_string(), "Q<1 & Q2");
}

// Levels and marks take part in the axis range, and a mark does so even if its day is not in the
// series. Drawing is a separate matter that needs a matching day.
TEST(PriceChart, LevelsAndMarksStretchTheAxisAndOnlyMatchingDaysAreDrawn) {
    const std::vector<ChartPoint> points = {
        {"2024-05-01", 3.0e6}, {"2024-05-02", 3.2e6}, {"2024-05-03", 3.1e6}, {"2024-05-04", 3.4e6}};
    const std::vector<ChartLevel> levels = {{"good", "buy below", 2.9e6}, {"warn", "sell target", kNaN}};
    const std::vector<ChartMark> marks = {
        {"2024-05-02", 3.2e6, MarkKind::Buy},
        {"2024-05-04", 3.4e6, MarkKind::Sell},
        {"2024-05-09", 2.5e6, MarkKind::Lot},   // no such day: not drawn, but the axis reaches down to it
    };
    // The unmatched mark at 2.5M sets the bottom and the axis ends at 3.5M, so y is (3.5M - value)
    // / 1M: 3.2M gives 30.00 and the level at 2.9M gives 60.00. Points run from edge to edge, so x
    // is i / 3 and the second day is at 33.33, unlike the slot centres of a column chart. The NaN
    // level leaves neither a line nor a caption.
    EXPECT_EQ(
        render_price_chart("PLEX price", points, levels, marks),
        R"(<section class="panel fit"><header><h2>PLEX price</h2></header><div class="scroll">)"
        R"(<div class="chart" data-chart tabindex="0"><div class="chart-y">)"
        R"(<span class="edge-bot" style="top:100.00%">2.50M</span><span class="" style="top:50.00%">3M</span>)"
        R"(<span class="edge-top" style="top:0.00%">3.50M</span></div>)"
        R"(<div class="chart-plot"><svg viewBox="0 0 100 100" preserveAspectRatio="none" role="img" aria-label="PLEX price">)"
        R"(<line class="gridline" x1="0" x2="100" y1="100.00" y2="100.00"/>)"
        R"(<line class="gridline" x1="0" x2="100" y1="50.00" y2="50.00"/>)"
        R"(<line class="gridline" x1="0" x2="100" y1="0.00" y2="0.00"/>)"
        R"(<line class="level good" x1="0" x2="100" y1="60.00" y2="60.00"/>)"
        R"(<path class="series" d="M0.00,50.00L33.33,30.00L66.67,40.00L100.00,10.00"/></svg>)"
        R"(<div class="chart-levels"><span class="lvl good " style="top:60.00%"><i></i>buy below</span></div>)"
        R"(<div class="marks"><span class="mark buy" style="left:33.33%;top:30.00%"><svg width="10" height="10" )"
        R"(viewBox="0 0 10 10" aria-hidden="true"><polygon points="5,1 9,9 1,9"/></svg></span>)"
        R"(<span class="mark sell" style="left:100.00%;top:10.00%"><svg width="10" height="10" viewBox="0 0 10 10" )"
        R"(aria-hidden="true"><polygon points="5,9 9,1 1,1"/></svg></span></div>)"
        R"(<div class="chart-cross" hidden></div><div class="chart-dot" hidden></div></div>)"
        R"(<div class="chart-x"><span class="start" style="left:0.00%">05-01</span>)"
        R"(<span class="mid" style="left:33.33%">05-02</span><span class="end" style="left:100.00%">05-04</span></div>)"
        R"(<div class="tooltip" hidden></div><script type="application/json" class="chart-data">[)"
        R"({"date":"2024-05-01","label":"3.00M","x":0.0,"y":50.0},)"
        R"({"date":"2024-05-02","label":"3.20M","x":33.33,"y":30.0},)"
        R"({"date":"2024-05-03","label":"3.10M","x":66.67,"y":40.0},)"
        R"({"date":"2024-05-04","label":"3.40M","x":100.0,"y":10.0}]</script></div>)"
        R"(<p class="muted small chart-key">Triangle up is a backtest buy, triangle down is a sell, ring is held.</p>)"
        R"(<details class="muted small"><summary>Table view</summary><table><thead><tr><th>Day</th>)"
        R"(<th class="num">Value</th></tr></thead><tbody>)"
        R"(<tr><td>2024-05-04</td><td class="num">3.40M</td></tr><tr><td>2024-05-03</td><td class="num">3.10M</td></tr>)"
        R"(<tr><td>2024-05-02</td><td class="num">3.20M</td></tr><tr><td>2024-05-01</td><td class="num">3.00M</td></tr>)"
        R"(</tbody></table></details></div></section>)");
}

TEST(PriceChart, OnePointShowsTheNotEnoughHistoryPanel) {
    const std::string empty = R"(<section class="panel fit"><header><h2>Net worth &lt;all&gt;</h2></header><div class="scroll">)"
                              R"(<p class="muted">Not enough history for a chart yet. It fills in as the app keeps )"
                              R"(daily snapshots.</p></div></section>)";
    for (const auto& values : std::vector<std::vector<double>>{{}, {5}, {kNaN, 5, kInf}})
        EXPECT_EQ(render_price_chart("Net worth <all>", days(values), {}, {}), empty) << values.size() << " values";
    // A column chart of two zeros is empty, but a price that does not move is still history, so
    // here the number of points decides.
    EXPECT_NE(render_price_chart("Net worth <all>", days({0, 0}), {}, {}), empty) << "two flat days are a line";
}

TEST(PriceChart, LevelsMarksAndTheKeyFollowTheirRules) {
    const std::vector<ChartPoint> series = days({100, 200, 150});
    // Cases that must not move the axis compare their labels with this chart, so their expected
    // text need not be written out.
    const std::string plain = render_price_chart("t", series, {}, {});
    struct Case {
        std::string what;
        std::vector<ChartLevel> levels;
        std::vector<ChartMark> marks;
        std::string y_labels, levels_html, marks_html;
        bool key;
    };
    // A level at 0 under values of 100 to 200 gives an axis of 0 to 300, and its caption gets
    // edge-bot because it lies at the very bottom. The mark on 05-02 is the second of three days,
    // so x is 50.00%; its y comes from its own price of 150, not from that day's 200.
    const Case cases[] = {
        {"nothing extra", {}, {}, y_labels(plain), "", "", false},
        {"a level that is not finite draws nothing and leaves the axis alone",
         {{"warn", "sell target", kNaN}, {"good", "buy", -kInf}}, {}, y_labels(plain), "", "", false},
        {"a level below the series stretches the axis down",
         {{"good", "buy <&>", 0}}, {},
         R"(<span class="edge-bot" style="top:100.00%">0</span><span class="" style="top:66.67%">100</span>)"
         R"(<span class="" style="top:33.33%">200</span><span class="edge-top" style="top:0.00%">300</span>)",
         R"(<span class="lvl good edge-bot" style="top:100.00%"><i></i>buy &lt;&amp;&gt;</span>)", "", false},
        {"marks given but none on a shown day still bring the key",
         {}, {{"2023-01-01", 150, MarkKind::Buy}}, y_labels(plain), "", "", true},
        {"a mark goes on the first day with its label; an unknown kind is a lot",
         {}, {{"2024-05-02", 150, static_cast<MarkKind>(7)}}, y_labels(plain), "",
         R"(<span class="mark lot" style="left:50.00%;top:66.67%"></span>)", true},
    };
    for (const auto& c : cases) {
        const std::string html = render_price_chart("t", series, c.levels, c.marks);
        EXPECT_EQ(y_labels(html), c.y_labels) << c.what;
        EXPECT_EQ(text_between(html, R"(<div class="chart-levels">)", "</div>"), c.levels_html) << c.what;
        EXPECT_EQ(text_between(html, R"(<div class="marks">)", "</div><div class=\"chart-cross\""), c.marks_html) << c.what;
        // The key depends on marks having been passed in, not on one having been drawn, as the
        // mark from 2023 shows.
        EXPECT_EQ(html.find("chart-key") != std::string::npos, c.key) << c.what;
    }

    // Two days with the same label: the mark sits on the first of them.
    const std::string twice =
        render_price_chart("t", {{"d", 1}, {"e", 2}, {"d", 3}}, {}, {{"d", 2, MarkKind::Lot}});
    EXPECT_NE(twice.find(R"(<span class="mark lot" style="left:0.00%;)"), std::string::npos) << twice;
}

// The 30 points spread over 29 gaps, so the middle label, index 14, stands at 14 / 29 = 48.28%.
// The outer labels are classed start and end, since a label centred on an edge would reach past
// the plot.
TEST(PriceChart, FirstLabelStartsAtTheLeftEdgeAndTheLastEndsAtTheRight) {
    std::vector<double> values;
    for (int i = 0; i < 30; ++i) values.push_back(1000 + i);
    EXPECT_EQ(x_labels(render_price_chart("t", days(values), {}, {})),
              R"(<span class="start" style="left:0.00%">05-01</span><span class="mid" style="left:48.28%">05-15</span>)"
              R"(<span class="end" style="left:100.00%">05-30</span>)");
}

// Every number the builders compute goes into markup with two decimals; only the
// fixed texts (whole-number counts, the ruler's hours, the marks' own drawing,
// the cut column's full height) are written otherwise.
TEST(ChartMarkup, EveryComputedNumberHasTwoDecimals) {
    std::vector<double> thirds;
    for (int i = 0; i < 7; ++i) thirds.push_back(1000.0 / (i + 3) + i * 77.7);
    std::vector<StackDay> stack;
    for (int i = 0; i < 7; ++i)
        stack.push_back({fmt::format("2024-05-{:02}", i + 1), {thirds[static_cast<size_t>(i)] / 3, i * 11.1, 7.0 / (i + 1)},
                         thirds[static_cast<size_t>(i)] / 7});
    // The other stacked values stay below 200, so this one dwarfs them and brings in the column
    // with the fixed full height.
    stack[3].values[0] = 90000;   // drawn cut
    std::vector<HistoryDay> history;
    for (int i = 0; i < 7; ++i) history.push_back({fmt::format("2024-05-{:02}", i + 1), thirds[static_cast<size_t>(i)],
                                                   thirds[static_cast<size_t>(i)] * 0.93, thirds[static_cast<size_t>(i)] * 1.07});
    const std::vector<SeriesStep> steps = {{0, 1.0 / 3}, {1, 2.0 / 3}, {3, 5.0 / 7}, {5, 6.0 / 7}};
    // Everything goes into one string so that a single scan covers all these builders. The series
    // points come back as bare path data, hence the path element around them, which the drawing
    // check needs to find them.
    std::string html = render_column_chart("c", days(thirds)) +
                       render_price_chart("p", days(thirds), {{"good", "buy", 333.3}, {"warn", "sell", 901.7}},
                                          {{"2024-05-02", 700.1, MarkKind::Buy}, {"2024-05-05", 480.2, MarkKind::Sell},
                                           {"2024-05-06", 512.9, MarkKind::Lot}}) +
                       render_chart_panel("s", {{"A", "c1"}, {"B", "c2"}, {"C", "c3"}}, stack) +
                       render_sparkline(thirds, "good") + render_meter(1, 7) + render_history_chart("h", history) +
                       R"(<path d=")" + render_series_points(7, 0, 1, 0.1, 0.9, steps) + R"("/>)";
    for (int i = 0; i < 5; ++i) html += board_hour_tick(28.5, i);

    const std::regex two_decimals(R"(-?\d+\.\d\d)");
    std::set<std::string> seen;   // what was checked, so that none of it passes for want of markup
    auto expect_two = [&](const std::string& number, const std::string& where) {
        EXPECT_TRUE(std::regex_match(number, two_decimals)) << number << " in " << where;
    };

    // Positions and sizes in style attributes, and the counts beside them.
    const std::regex style_rule(R"(([a-z-]+):([^;"]*))");
    const std::regex style_attr(R"re(style="([^"]*)")re");
    for (std::sregex_iterator it(html.begin(), html.end(), style_attr), end; it != end; ++it) {
        // The inner iterator points into this string, so it has to be a named copy that outlives
        // the loop.
        const std::string rules = (*it)[1];
        for (std::sregex_iterator r(rules.begin(), rules.end(), style_rule); r != end; ++r) {
            const std::string name = (*r)[1], value = (*r)[2];
            seen.insert(name);
            if (name == "--n") {
                EXPECT_TRUE(std::regex_match(value, std::regex(R"(\d+)"))) << rules;
            } else if (name == "flex-grow") {
                expect_two(value, rules);
            } else if (rules.ends_with("height:100%") && name == "height") {
                seen.insert("cut column");
                // A height of exactly 100% is accepted only on a cut column, recognised by its
                // class and the em element that follows. Elsewhere the fixed text fails.
                EXPECT_NE(html.find(R"(<i class="stk cut" style=")" + rules + R"("><em>)"), std::string::npos) << rules;
            } else {
                // This also guards the next step: an empty value has no percent sign, so the test
                // stops before size() - 1 could wrap around.
                ASSERT_TRUE(value.ends_with('%')) << rules;
                expect_two(value.substr(0, value.size() - 1), rules);
            }
        }
    }
    // Line heights; the lines' ends are the fixed 0 and 100.
    const std::regex line(R"re(<line class="[^"]*" x1="0" x2="100" y1="([^"]*)" y2="([^"]*)"/>)re");
    const auto lines = std::distance(std::sregex_iterator(html.begin(), html.end(), line), std::sregex_iterator());
    // The pattern finds only lines written with the fixed ends, so one in another form would go
    // unchecked. Counting the line tags separately shows that none slipped by.
    EXPECT_EQ(static_cast<size_t>(lines), [&] {
        size_t n = 0;
        for (auto at = html.find("<line "); at != std::string::npos; at = html.find("<line ", at + 1)) ++n;
        return n;
    }()) << "every line has the fixed ends";
    for (std::sregex_iterator it(html.begin(), html.end(), line), end; it != end; ++it) {
        seen.insert("line");
        expect_two((*it)[1], (*it)[0]);
        EXPECT_EQ((*it)[1], (*it)[2]) << (*it)[0];
    }
    // Paths and polylines: every coordinate.
    const std::regex drawing(R"re((?: d| points)="([^"]*)")re");
    // Letters, commas and spaces separate the numbers, so M0.00,50.00L33.33 yields 0.00, 50.00 and
    // 33.33. A run such as 1.2.3 stays one piece and then fails.
    const std::regex coordinate(R"([-0-9.]+)");
    for (std::sregex_iterator it(html.begin(), html.end(), drawing), end; it != end; ++it) {
        const std::string text = (*it)[1];
        if (text == "5,1 9,9 1,9" || text == "5,9 9,1 1,1") continue;   // the marks' own triangles
        seen.insert("drawing");
        for (std::sregex_iterator c(text.begin(), text.end(), coordinate); c != end; ++c) expect_two((*c)[0], text);
    }
    // The ruler's hours are whole.
    const std::regex hours(R"(>\+(\d+)h<)");
    EXPECT_EQ(std::distance(std::sregex_iterator(html.begin(), html.end(), hours), std::sregex_iterator()), 5);
    // The sets have to be equal: a kind that is no longer written fails, and so does a new
    // percentage property until it is added here.
    EXPECT_EQ(seen, (std::set<std::string>{"--n", "cut column", "drawing", "flex-grow", "height", "left", "line", "top", "width"}));
}

}  // namespace
}  // namespace vantrel::app
