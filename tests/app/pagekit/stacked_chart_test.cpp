/*
 * Checks the stacked column panel: legend, axis, columns, hover data and table, all rendered from
 * one list of days. The first test pins the whole markup; later ones cut out a section with the
 * helpers below and compare just that. A day carries its amounts by source and a separate net. The
 * positive amounts decide the column and the axis, while the net feeds the average, the hover
 * label and the last table cell. The two need not agree, and several cases set them apart on
 * purpose.
 */
#include "app/pagekit/stacked_chart.hpp"

#include "tests/support/chart_markup.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <limits>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using test::text_between;

// The start marker ends before the style attribute, so the result begins with the --n count.
// Columns are built from i, b and em elements, so the first closing div is the end of the block.
std::string columns(const std::string& html) { return text_between(html, R"(<div class="cols")", "</div>"); }
std::string legend(const std::string& html) {
    return text_between(html, R"(<div class="chart-legend stack-key">)", "</div>");
}
std::string table_body(const std::string& html) { return text_between(html, "<tbody>", "</tbody>"); }

// The hover labels, read back from the JSON.
std::vector<std::string> tooltips(const std::string& html) {
    // The labels are compared after parsing, so the tests also prove that the embedded script text
    // is valid JSON.
    const std::string data = test::chart_data_text(html);
    // With an error_code the parser reports bad text without throwing, and the test can go on to a
    // readable comparison.
    boost::system::error_code ec;
    const auto v = boost::json::parse(data, ec);
    std::vector<std::string> out;
    // One marked entry with the raw text cannot equal an expected list, so the failure message
    // shows what was wrong.
    if (ec || !v.is_array()) return {"(bad JSON) " + data};
    for (const auto& p : v.as_array()) out.emplace_back(p.at("label").as_string());
    return out;
}

// A source is its display name and the CSS class that colours its legend key and its part of the
// column.
const std::vector<StackSource> kTwo = {{"Market", "c1"}, {"Bounties", "c2"}};

// Gives each day one amount and a net of 0. The net of 0 keeps the average out of the chart, and
// with two sources the second one has no amount.
std::vector<StackDay> totals_only(const std::vector<double>& totals) {
    std::vector<StackDay> out;
    // Days count from 1 and are padded to two digits, so index 0 becomes 2024-05-01.
    for (size_t i = 0; i < totals.size(); ++i) out.push_back({fmt::format("2024-05-{:02}", i + 1), {totals[i]}, 0});
    return out;
}

TEST(StackedChart, OneTallDayIsCutAtTheCapAndTheRestKeepTheirHeight) {
    // The column totals are 100, 10, 10, 10 and 10, counting positive amounts only. The nets add
    // up to 100 + 10 + 10 + 5 - 25 = 100, an average of 20 a day. The last day has a negative net
    // and still gets a column of 10.
    const std::vector<StackDay> days = {
        {"2024-05-01", {60, 40}, 100},
        {"2024-05-02", {10, 0}, 10},
        {"2024-05-03", {4, 6}, 10},
        {"2024-05-04", {10, -5}, 5},    // the negative adds nothing to the column, but is listed
        {"2024-05-05", {10}, -25},      // the second source counts 0
    };
    // The axis ends at 40, so a total of 10 is 25 % high and the average of 20 lies at y = 50. The
    // day of 100 fills the full height and carries its true total in the em element. Parts share a
    // column by thousandths: 60 of 100 is flex-grow 600, and a part of 0 or less gets no element.
    // Columns sit at the middle of their slot, (i + 0.5) / 5, and the table lists the newest day
    // first.
    EXPECT_EQ(
        render_chart_panel("Earnings by source", kTwo, days),
        R"(<section class="panel fit"><header><h2>Earnings by source</h2></header><div class="scroll">)"
        R"(<div class="chart-legend stack-key"><span class="key"><i class="c1"></i>Market <b>94</b></span>)"
        R"(<span class="key"><i class="c2"></i>Bounties <b>41</b></span>)"
        R"(<span class="key"><i class="avg"></i>Average <b>20 a day</b></span></div>)"
        R"(<div class="chart" data-chart tabindex="0"><div class="chart-y">)"
        R"(<span class="edge-bot" style="top:100.00%">0</span><span class="" style="top:75.00%">10</span>)"
        R"(<span class="" style="top:50.00%">20</span><span class="" style="top:25.00%">30</span>)"
        R"(<span class="edge-top" style="top:0.00%">40</span></div>)"
        R"(<div class="chart-plot"><svg viewBox="0 0 100 100" preserveAspectRatio="none" role="img" aria-label="Earnings by source">)"
        R"(<line class="gridline" x1="0" x2="100" y1="100.00" y2="100.00"/>)"
        R"(<line class="gridline" x1="0" x2="100" y1="75.00" y2="75.00"/>)"
        R"(<line class="gridline" x1="0" x2="100" y1="50.00" y2="50.00"/>)"
        R"(<line class="gridline" x1="0" x2="100" y1="25.00" y2="25.00"/>)"
        R"(<line class="gridline" x1="0" x2="100" y1="0.00" y2="0.00"/>)"
        R"(<line class="level avg" x1="0" x2="100" y1="50.00" y2="50.00"/></svg>)"
        R"(<div class="cols" style="--n:5">)"
        R"(<i class="stk cut" style="left:10.00%;height:100%"><em>100</em>)"
        R"(<b class="c1" style="flex-grow:600.00"></b><b class="c2" style="flex-grow:400.00"></b></i>)"
        R"(<i class="stk" style="left:30.00%;height:25.00%"><b class="c1" style="flex-grow:1000.00"></b></i>)"
        R"(<i class="stk" style="left:50.00%;height:25.00%"><b class="c1" style="flex-grow:400.00"></b>)"
        R"(<b class="c2" style="flex-grow:600.00"></b></i>)"
        R"(<i class="stk" style="left:70.00%;height:25.00%"><b class="c1" style="flex-grow:1000.00"></b></i>)"
        R"(<i class="stk" style="left:90.00%;height:25.00%"><b class="c1" style="flex-grow:1000.00"></b></i></div>)"
        R"(<div class="chart-cross" hidden></div></div>)"
        R"(<div class="chart-x"><span class="mid" style="left:10.00%">05-01</span>)"
        R"(<span class="mid" style="left:50.00%">05-03</span><span class="mid" style="left:90.00%">05-05</span></div>)"
        R"(<div class="tooltip" hidden></div><script type="application/json" class="chart-data">[)"
        R"({"date":"2024-05-01","label":"Market 60 · Bounties 40 · net 100","x":10.0,"y":0.0},)"
        R"({"date":"2024-05-02","label":"Market 10 · net 10","x":30.0,"y":75.0},)"
        R"({"date":"2024-05-03","label":"Market 4 · Bounties 6 · net 10","x":50.0,"y":75.0},)"
        R"({"date":"2024-05-04","label":"Market 10 · Bounties -5 · net 5","x":70.0,"y":75.0},)"
        R"({"date":"2024-05-05","label":"Market 10 · net -25","x":90.0,"y":75.0}]</script></div>)"
        R"(<details class="muted small"><summary>Table view</summary><table><thead><tr><th>Day</th>)"
        R"(<th class="num">Market</th><th class="num">Bounties</th><th class="num">Net</th></tr></thead><tbody>)"
        R"(<tr><td>2024-05-05</td><td class="num">10</td><td class="num">-25</td></tr>)"
        R"(<tr><td>2024-05-04</td><td class="num">10</td><td class="num">-5</td><td class="num">5</td></tr>)"
        R"(<tr><td>2024-05-03</td><td class="num">4</td><td class="num">6</td><td class="num">10</td></tr>)"
        R"(<tr><td>2024-05-02</td><td class="num">10</td><td class="num">0</td><td class="num">10</td></tr>)"
        R"(<tr><td>2024-05-01</td><td class="num">60</td><td class="num">40</td><td class="num">100</td></tr>)"
        R"(</tbody></table></details></div></section>)");
}

TEST(StackedChart, TheCapTakesOverOnlyFromFiveDaysAndWhenTheTopDayTowers) {
    // top_label is the highest axis label. It lies a step above the figure the axis is built from:
    // 100 gives 150 and 40 gives 60, while with the cap l = 30 gives 40 and l = 20 gives 30.
    struct Case { std::vector<double> totals; std::string top_label; bool cut; };
    // The cap applies if at least five days are positive and 1.5 * l is below the largest total.
    // The factor decides whether to cut, but the axis is built from l itself: in the second row 45
    // is compared with 100, yet the axis ends at 40, not above 45.
    const Case cases[] = {
        {{100, 10, 10, 10}, "150", false},          // four days: the largest is the cap
        {{100, 10, 10, 10, 10}, "40", true},        // l = max(10, 3 x 10) = 30 and 45 < 100
        {{40, 10, 10, 10, 10}, "60", false},        // 45 is not below 40: no cap
        {{100, 50, 20, 5, 5, 5}, "30", true},       // m = 3: l = max(20, 3 x 5) = 20, 30 < 100
        {{100, 0, 10, 10, 10, 10}, "40", true},     // a day of 0 is not counted among the five
        {{100, 0, 10, kNaN, 10, 10}, "150", false}, // only four positive days
    };
    for (const auto& c : cases) {
        const std::string html = render_chart_panel("t", {{"Only", "c1"}}, totals_only(c.totals));
        // The edge-top class belongs to the label at 0 %, so the search cannot match a lower label
        // with the same number. The message prints the whole axis.
        EXPECT_NE(html.find(R"(<span class="edge-top" style="top:0.00%">)" + c.top_label + "</span>"), std::string::npos)
            << c.totals.size() << " days, top " << c.totals[0] << ": " << text_between(html, R"(<div class="chart-y">)", "</div>");
        // The cut class is checked apart from the label, since a shortened axis without the mark
        // would hide that a column is incomplete.
        EXPECT_EQ(html.find("stk cut") != std::string::npos, c.cut) << c.totals.size() << " days, top " << c.totals[0];
    }
}

TEST(StackedChart, DaysWithoutAColumnKeepTheirTooltipAndTableRow) {
    const std::vector<StackSource> three = {{"Market", "c1"}, {"Bounties", "c2"}, {"Mining <ore>", "c3"}};
    // Just two days have a positive total, so there is no cap and the axis for 600 ends at 800.
    const std::vector<StackDay> days = {
        {"2024-05-01", {0, -200}, -200},       // only a negative: no column, listed anyway
        {"2024-05-02", {0, 0, 0}, 0},          // nothing at all
        {"2024-05-03", {600, 0}, 600},         // two values of three sources
        {"2024-05-04", {0.4, kNaN, kInf}, kNaN},   // 0.4 of an axis to 800 is under half a percent
    };
    const std::string html = render_chart_panel("t", three, days);
    // The third of four days is centred at 2.5 / 4 = 62.5 % and is 600 / 800 = 75 % high. The --n
    // count stays 4, so days without a column keep their slot.
    EXPECT_EQ(columns(html), R"( style="--n:4"><i class="stk" style="left:62.50%;height:75.00%">)"
                             R"(<b class="c1" style="flex-grow:1000.00"></b></i>)");
    // A label lists finite amounts that are not zero, then the net. 0.4 is not zero, so it is
    // listed although it rounds to 0; NaN and infinity are left out, and a missing net is shown as
    // 0. A day with neither amounts nor net says "nothing".
    EXPECT_EQ(tooltips(html), (std::vector<std::string>{"Bounties -200 · net -200", "nothing",
                                                        "Market 600 · net 600", "Market 0 · net 0"}));
    // The table is stricter than the hover label: a missing figure reads n/a and an infinite one
    // ∞, so neither is mistaken for a real 0.
    EXPECT_EQ(table_body(html),
              R"(<tr><td>2024-05-04</td><td class="num">0</td><td class="num">n/a</td><td class="num">∞</td>)"
              R"(<td class="num">n/a</td></tr>)"
              R"(<tr><td>2024-05-03</td><td class="num">600</td><td class="num">0</td><td class="num">600</td></tr>)"
              R"(<tr><td>2024-05-02</td><td class="num">0</td><td class="num">0</td><td class="num">0</td>)"
              R"(<td class="num">0</td></tr>)"
              R"(<tr><td>2024-05-01</td><td class="num">0</td><td class="num">-200</td><td class="num">-200</td></tr>)");
    // Totals take every finite amount, negatives too; the average (100 a day) counts the missing net as 0.
    EXPECT_EQ(legend(html), R"(<span class="key"><i class="c1"></i>Market <b>600</b></span>)"
                            R"(<span class="key"><i class="c2"></i>Bounties <b>-200</b></span>)"
                            R"(<span class="key"><i class="c3"></i>Mining &lt;ore&gt; <b>0</b></span>)"
                            R"(<span class="key"><i class="avg"></i>Average <b>100 a day</b></span>)");
    // The source name appears in the legend and again in the table head, and must be escaped in
    // both.
    EXPECT_NE(html.find(R"(<th class="num">Mining &lt;ore&gt;</th>)"), std::string::npos);
}

TEST(StackedChart, NoAverageLineOrKeyUnlessTheAverageNetIsAboveZero) {
    // NaN counts as 0 in the average, so these nets cover zero, below zero and missing.
    for (double net : {0.0, -10.0, kNaN}) {
        std::vector<StackDay> days = totals_only({50, 70});
        // The amounts stay positive, so the panel is drawn and only the average can be absent.
        for (auto& d : days) d.net = net;
        const std::string html = render_chart_panel("t", kTwo, days);
        // The legend key and the level line share the class name avg, so one search covers both.
        EXPECT_EQ(html.find("avg"), std::string::npos) << net;
        // The closing div right after the last source shows that the legend ends there. Bounties
        // has no amount on either day and still keeps its key, with a total of 0.
        EXPECT_NE(html.find(R"(<span class="key"><i class="c2"></i>Bounties <b>0</b></span></div>)"), std::string::npos)
            << net;
    }
}

TEST(StackedChart, FewerThanTwoDaysOrNothingPositiveShowsTheEmptyPanel) {
    const std::string empty = R"(<section class="panel fit"><header><h2>Earnings &amp; costs</h2></header>)"
                              R"(<div class="scroll"><p class="muted">No daily figures yet.</p></div></section>)";
    // The last two rows have nets of 10 on both days: a positive net does not make a chart if no
    // amount is finite and above zero. The row with a single day of 500 fails on the count alone.
    const std::vector<std::vector<StackDay>> cases = {
        {},
        totals_only({500}),
        totals_only({0, 0}),
        {{"a", {-5, kInf}, 10}, {"b", {kNaN}, 10}},
        {{"a", {}, 10}, {"b", {}, 10}},
    };
    // The sources are given in every case, so the empty panel depends on the days.
    for (const auto& days : cases) EXPECT_EQ(render_chart_panel("Earnings & costs", kTwo, days), empty) << days.size();
}

}  // namespace
}  // namespace vantrel::app
