// The charts in a real browser: headless Chromium against a router that serves the
// real shell and /static/ files around one page of every kind of chart. The page
// runs without a script exception, a console error or a content-security-policy
// violation; each plot's SVG fills its plot; columns stand as high as their
// values; the pointer and the keys move the tooltip, the cross and the dot from
// point to point. A screenshot is kept under the build folder (test-artifacts/).
// Skips when Debian's chromium is not installed.
#include "app/pagekit/charts.hpp"
#include "app/pagekit/small_charts.hpp"
#include "app/pagekit/stacked_chart.hpp"
#include "app/pagekit/ui_routes.hpp"
#include "app/server/server.hpp"
#include "app/server/workers.hpp"
#include "app/shell/page_frame.hpp"
#include "app/shell/templates.hpp"
#include "core/storage/seal.hpp"
#include "tests/support/chart_markup.hpp"
#include "tests/support/headless_browser.hpp"
#include "tests/support/shell_content_page.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <set>
#include <vector>

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
using namespace std::chrono_literals;

// One point of a chart: the two texts of its tooltip and its place in percent of the plot's width
// and height, the same measure hover_state reports.
struct Hover {
    std::string date, label;
    double x = 0, y = 0;
};

// The hover data of the n-th chart of the page's content, as the builders wrote it.
std::vector<Hover> hover_of(const std::string& html, size_t n) {
    std::vector<Hover> out;
    boost::system::error_code ec;
    const json::value v = json::parse(chart_data_text(html, n), ec);
    // Text that is missing or no array gives an empty list, which the size checks in the pointer
    // loop turn into a failure.
    if (ec || !v.is_array()) return out;
    // A point that lacks one of the four keys throws. to_number accepts whole numbers as well as
    // fractions, so an x written as 0 or 100 reads just like 33.3.
    for (const auto& p : v.as_array())
        out.push_back({std::string(p.at("date").as_string()), std::string(p.at("label").as_string()),
                       p.at("x").to_number<double>(), p.at("y").to_number<double>()});
    return out;
}

// Builds the page's content from fixed figures, chosen so that the heights, marks and tooltips can
// be worked out by hand. A changed figure here moves the numbers expected in the test below.
std::string chart_page() {
    using namespace app;
    // Six days but four columns: the zero and the negative day draw none, so the test expects
    // 1200, 300, 850 and 1234. Both days still count as points for the pointer and the keys.
    std::vector<ChartPoint> mined = {{"2024-05-12", 1200}, {"2024-05-13", 0},   {"2024-05-14", 300},
                                     {"2024-05-15", -100}, {"2024-05-16", 850}, {"2024-05-17", 1234}};
    std::vector<ChartPoint> plex = {{"2024-05-01", 3.0e6}, {"2024-05-02", 3.2e6}, {"2024-05-03", 3.1e6},
                                    {"2024-05-04", 3.4e6}, {"2024-05-05", 3.3e6}};
    // The days cover one far above the rest, one with a part at zero, one with a negative part,
    // and one that has a single amount for two sources and a negative total.
    std::vector<StackDay> earnings = {{"2024-05-01", {60, 40}, 100},
                                      {"2024-05-02", {10, 0}, 10},
                                      {"2024-05-03", {4, 6}, 10},
                                      {"2024-05-04", {10, -5}, 5},
                                      {"2024-05-05", {10}, -25}};
    std::vector<HistoryDay> history = {{"2024-05-01", 100, 95, 104}, {"2024-05-02", 110, 108, 113},
                                       {"2024-05-03", 105, 90, 200}, {"2024-05-04", 102, 99, 104}};
    // The order of the charts is their number in the test: 0 daily columns, 1 price, 2 stacked, 3
    // history. A chart put in between would shift the indexes used there. The sparkline and the
    // meter are not counted, as they are measured through selectors of their own. The first title
    // carries markup characters that the builder has to escape.
    return render_column_chart("ISK mined by day <&>", mined) +
           render_price_chart("PLEX price", plex, {{"good", "buy below", 2.9e6}, {"warn", "sell target", 3.6e6}},
                              {{"2024-05-02", 3.2e6, MarkKind::Buy},
                               {"2024-05-04", 3.4e6, MarkKind::Sell},
                               {"2024-05-05", 3.3e6, MarkKind::Lot}}) +
           render_chart_panel("Earnings by source", {{"Market", "c1"}, {"Bounties", "c2"}}, earnings) +
           R"(<section class="panel fit"><header><h2>Small charts</h2></header><div class="body">)"
           R"(<div class="kpi">Net worth)" +
           render_sparkline({10, 30, 20, 25}, "good") + R"(</div><table><tbody><tr><td>Jobs</td><td class="num">3 of 5)" +
           render_meter(3, 5) + "</td></tr></tbody></table>" + render_history_chart("Tritanium", history) +
           "</div></section>";
}

// The tooltip's texts and where the cross and dot stand, in percent of the plot.
std::string hover_state(int chart) {
    // Positions are centres relative to the plot: with a plot 800 wide starting at 100, a cross
    // centred on 500 gives (500 - 100) / 800 * 100 = 50. The dot has three answers: 'none' if the
    // chart has no such element, null if it is hidden, otherwise its x and y. Braces are doubled
    // because the text goes through fmt::format.
    return fmt::format(
        "(function () {{ var ch = document.querySelectorAll('[data-chart]')[{}];"
        "  var tip = ch.querySelector('.tooltip'), cross = ch.querySelector('.chart-cross'),"
        "      dot = ch.querySelector('.chart-dot');"
        "  var r = ch.querySelector('.chart-plot').getBoundingClientRect();"
        "  var at = function (el) {{ var b = el.getBoundingClientRect();"
        "    return [(b.left + b.width / 2 - r.left) / r.width * 100, (b.top + b.height / 2 - r.top) / r.height * 100]; }};"
        "  var b = tip.querySelector('b'), s = tip.querySelector('span');"
        "  return {{shown: !tip.hidden && tip.getBoundingClientRect().width > 0, bold: b ? b.textContent : '',"
        "          date: s ? s.textContent : '', cross: cross.hidden ? null : at(cross)[0],"
        "          dot: dot ? (dot.hidden ? null : at(dot)) : 'none'}}; }})()",
        chart);
}

TEST(ChartsInBrowser, ChartsDrawToScaleAndFollowThePointerAndKeys) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";

    // Declared before the page and the browser, so the folder that holds the browser's profile
    // outlives both.
    TempHome home(TempHome::Sealing::UserKey);
    ShellContentPage page(chart_page(), "finances", "/finances");
    ASSERT_EQ(page.failure(), "");

    HeadlessBrowser browser(*chromium, home.root() / "chromium-profile");
    ASSERT_TRUE(browser.ok()) << browser.error();
    // Watching begins before the navigation, so that faults raised while the page loads are caught
    // as well.
    ASSERT_TRUE(browser.watch_pages()) << browser.error();
    // The session token travels in the address, as this fresh profile has no cookie yet.
    ASSERT_TRUE(browser.navigate(page.origin() + "/finances?k=" + app::session_token())) << browser.error();
    browser.pump(1000ms);
    // evaluate answers in JSON text, which is why a string comes back with its quotes. Another
    // path here would mean the browser ended up on a different page, and the measurements below
    // would be pointless.
    ASSERT_EQ(browser.evaluate("location.pathname"), "\"/finances\"");
    // Guards the chart numbers 0 to 3 used from here on.
    ASSERT_EQ(browser.evaluate("document.querySelectorAll('[data-chart]').length"), "4");

    // Every plot's SVG covers its plot exactly, and the plot has a size.
    EXPECT_EQ(browser.evaluate(
                  "Array.from(document.querySelectorAll('.chart-plot > svg')).map(function (s) {"
                  "  var a = s.getBoundingClientRect(), b = s.parentElement.getBoundingClientRect();"
                  "  return a.width > 50 && a.height > 50 && Math.abs(a.left - b.left) < 0.5 &&"
                  "    Math.abs(a.top - b.top) < 0.5 && Math.abs(a.width - b.width) < 0.5 &&"
                  "    Math.abs(a.height - b.height) < 0.5; })"),
              "[true,true,true,true]");
    // The sparkline lies outside the plots measured above, so its size is checked separately.
    EXPECT_EQ(browser.evaluate("(function () { var s = document.querySelector('svg.kpi-trend').getBoundingClientRect();"
                               "  return s.width > 50 && s.height > 10; })()"),
              "true");
    // Three of five is 60 percent of the track, and the filled part has the track's full height of
    // 3 pixels.
    EXPECT_EQ(browser.evaluate("(function () { var m = document.querySelector('.meter').getBoundingClientRect(),"
                               "  i = document.querySelector('.meter > i').getBoundingClientRect();"
                               "  return [m.width, m.height, Math.round(i.width / m.width * 100), i.height]; })()"),
              "[72,3,60,3]");

    // Columns stand as high as their values: the axis runs to 1,500 (daily) and to 40 (stacked).
    EXPECT_EQ(browser.evaluate(
                  "Array.from(document.querySelectorAll('.col')).map(function (c) {"
                  "  return Math.round(c.getBoundingClientRect().height / c.closest('.chart-plot')"
                  "    .getBoundingClientRect().height * 1500); })"),
              "[1200,300,850,1234]");
    // The day of 100 is cut off at the axis's top, 40, so that one large day doesn't flatten the
    // others. The rest stand at 10: 10 + 0, 4 + 6, 10 with the -5 left out, and the single 10 of
    // the last day, whose total is negative.
    EXPECT_EQ(browser.evaluate(
                  "Array.from(document.querySelectorAll('.stk')).map(function (c) {"
                  "  return Math.round(c.getBoundingClientRect().height / c.closest('.chart-plot')"
                  "    .getBoundingClientRect().height * 40); })"),
              "[40,10,10,10,10]");

    // Trade marks sit on the points of their days (here at the points' own prices),
    // and each level's caption on its line.
    {
        // Chart 1 is the price chart; its hover data says where each day's point lies.
        const std::vector<Hover> plex = hover_of(page.content(), 1);
        auto marks_text = browser.evaluate(
            "(function () { var r = document.querySelectorAll('.chart-plot')[1].getBoundingClientRect();"
            "  return Array.from(document.querySelectorAll('.marks .mark')).map(function (m) {"
            "    var b = m.getBoundingClientRect();"
            "    return [b.width, (b.left + b.width / 2 - r.left) / r.width * 100,"
            "            (b.top + b.height / 2 - r.top) / r.height * 100]; }); })()");
        ASSERT_TRUE(marks_text) << browser.error();
        const json::array marks = json::parse(*marks_text).as_array();
        ASSERT_EQ(marks.size(), 3u) << *marks_text;
        // The marks were given for May 2, 4 and 5, which are the points 1, 3 and 4 of the five
        // days. The marks have to appear in the order they were given.
        const size_t days_marked[] = {1, 3, 4};
        for (size_t k = 0; k < 3; ++k) {
            const Hover& p = plex[days_marked[k]];
            // At least 8 pixels wide, so a mark that lost its size fails even if its centre is
            // right.
            EXPECT_GE(marks[k].at(0).to_number<double>(), 8) << *marks_text;
            EXPECT_NEAR(marks[k].at(1).to_number<double>(), p.x, 0.5) << "mark on " << p.date << ": " << *marks_text;
            EXPECT_NEAR(marks[k].at(2).to_number<double>(), p.y, 1.5) << "mark on " << p.date << ": " << *marks_text;
        }
        // Captions and lines are paired by their order. The line with class avg is left out, or
        // the pairs could shift by one. Each caption's middle may lie up to 1.5 pixels from its
        // line.
        EXPECT_EQ(browser.evaluate(
                      "(function () { var lines = document.querySelectorAll('line.level:not(.avg)');"
                      "  return Array.from(document.querySelectorAll('.chart-levels .lvl')).map(function (l, i) {"
                      "    var a = l.getBoundingClientRect(), b = lines[i].getBoundingClientRect();"
                      "    return Math.abs((a.top + a.bottom) / 2 - (b.top + b.bottom) / 2) < 1.5; }); })()"),
                  "[true,true]");
    }

    // The pointer across each plot: the nearest point's label in bold, its date below, the cross (and dot) on it.
    const std::vector<std::pair<int, bool>> charts = {{0, true}, {1, true}, {2, false}, {3, true}};
    for (const auto& [chart, has_dot] : charts) {
        const std::vector<Hover> points = hover_of(page.content(), static_cast<size_t>(chart));
        // ASSERT rather than EXPECT, as the neighbour looked up below needs at least two points.
        ASSERT_GE(points.size(), 4u) << "chart " << chart;
        for (size_t i = 0; i < points.size(); ++i) {
            // A third of the way towards a neighbour: still nearest to this point.
            const double toward = i + 1 < points.size() ? points[i + 1].x : points[i - 1].x;
            // With points at 10 and 30 the pointer goes to 10 + 20 / 3 = 16.7, which is 6.7 from
            // this one and 13.3 from the next. The last point has no next one and leans towards
            // the one before it. The script's answer is the x and y to point at.
            auto at = browser.evaluate(chart_pointer_at("[data-chart]", chart, points[i].x + (toward - points[i].x) / 3));
            ASSERT_TRUE(at) << browser.error();
            const json::array xy = json::parse(*at).as_array();
            // The event enters through the browser's own input handling, so it reaches whatever
            // element really lies under that spot; something covering the plot would make the test
            // fail.
            ASSERT_TRUE(browser.call("Input.dispatchMouseEvent", {{"type", "mouseMoved"},
                                                                  {"x", xy.at(0).to_number<double>()},
                                                                  {"y", xy.at(1).to_number<double>()}}))
                << browser.error();
            auto state_text = browser.evaluate(hover_state(chart));
            ASSERT_TRUE(state_text) << browser.error();
            const json::object state = json::parse(*state_text).as_object();
            const std::string where = fmt::format("chart {} point {}: {}", chart, i, *state_text);
            EXPECT_TRUE(state.at("shown").as_bool()) << where;
            EXPECT_EQ(json_text_of(state, "bold"), points[i].label) << where;
            EXPECT_EQ(json_text_of(state, "date"), points[i].date) << where;
            ASSERT_TRUE(state.at("cross").is_number()) << where;
            // The pointer stands well off the point, so this holds if the cross snaps to the point
            // and fails if it merely follows the pointer.
            EXPECT_NEAR(state.at("cross").to_number<double>(), points[i].x, 0.3) << where;
            if (has_dot) {
                // The shape is asserted before the numbers are read, so a hidden or absent dot
                // fails with the state's text instead of an exception.
                ASSERT_TRUE(state.at("dot").is_array() && state.at("dot").at(1).is_number()) << where;
                EXPECT_NEAR(state.at("dot").at(0).to_number<double>(), points[i].x, 0.3) << where;
                EXPECT_NEAR(state.at("dot").at(1).to_number<double>(), points[i].y, 0.6) << where;
            } else {
                // The stacked chart must have no dot element at all; a hidden one would give null
                // and fail.
                EXPECT_EQ(json_text_of(state, "dot"), "none") << where;
            }
        }
    }

    // With the chart focused, the keys step through its points.
    for (const auto& [chart, has_dot] : charts) {
        const std::vector<Hover> points = hover_of(page.content(), static_cast<size_t>(chart));
        // focus() returns undefined, so the trailing true gives evaluate a value to hand back.
        ASSERT_TRUE(browser.evaluate(fmt::format("document.querySelectorAll('[data-chart]')[{}].focus(); true", chart)));
        struct Key { const char* name; int code; size_t want; };
        // Each key starts from where the one before it left off: 0, 1, 2, back to 1, then the last
        // point. The final ArrowRight has to stay there and not wrap round to the first. The
        // pointer loop left each chart at its last point, so Home really has to move.
        const Key keys[] = {{"Home", 36, 0}, {"ArrowRight", 39, 1}, {"ArrowRight", 39, 2}, {"ArrowLeft", 37, 1},
                            {"End", 35, points.size() - 1}, {"ArrowRight", 39, points.size() - 1}};
        for (const auto& k : keys) {
            // Both halves of the key press are sent, so no key counts as held down when the next
            // one follows.
            for (const char* type : {"keyDown", "keyUp"})
                ASSERT_TRUE(browser.call("Input.dispatchKeyEvent",
                                         {{"type", type}, {"key", k.name}, {"code", k.name}, {"windowsVirtualKeyCode", k.code}}))
                    << browser.error();
            auto state_text = browser.evaluate(hover_state(chart));
            ASSERT_TRUE(state_text) << browser.error();
            const json::object state = json::parse(*state_text).as_object();
            EXPECT_EQ(json_text_of(state, "bold"), points[k.want].label) << "chart " << chart << " after " << k.name;
            EXPECT_EQ(json_text_of(state, "date"), points[k.want].date) << "chart " << chart << " after " << k.name;
            ASSERT_TRUE(state.at("cross").is_number());
            EXPECT_NEAR(state.at("cross").to_number<double>(), points[k.want].x, 0.3) << "chart " << chart;
        }
    }

    // The list has to exist and be empty. If the page had never set it up, the answer would not be
    // "[]", so a missing collector fails too.
    EXPECT_EQ(browser.evaluate("window.__csp"), "[]");
    // Read after the pointer and key steps, so faults from those scripts count as well as those
    // from loading.
    const std::vector<std::string> faults = page_faults(browser, page.origin());
    EXPECT_TRUE(faults.empty()) << fmt::format("{}", fmt::join(faults, "\n"));

    // The picture for the closing note: a window tall enough for the whole page.
    ASSERT_TRUE(browser.call("Emulation.setDeviceMetricsOverride",
                             {{"width", 1440}, {"height", 2300}, {"deviceScaleFactor", 1}, {"mobile", false}}));
    // The content area scrolls by itself, apart from the window, and is put back to its top for
    // the picture.
    ASSERT_TRUE(browser.evaluate("document.querySelector('main.content').scrollTop = 0; true"));
    // Gives the page time to lay itself out at the new window size before the picture is taken.
    browser.pump(300ms);
    auto shot = browser.call("Page.captureScreenshot", {{"format", "png"}}, 20s);
    ASSERT_TRUE(shot) << browser.error();
    // The protocol hands the picture over as base64 text, which has to be decoded before it is a
    // PNG file.
    auto png = core::base64_decode(json_text_of(*shot, "data"));
    ASSERT_TRUE(png);
    EXPECT_TRUE(png->starts_with("\x89PNG"));
    const fs::path dir = fs::path(VANTREL_BINARY).parent_path() / "test-artifacts";
    fs::create_directories(dir);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement.
    std::ofstream(dir / "charts.png", std::ios::binary) << *png;
}

}  // namespace
}  // namespace vantrel::test
