/*
 * Draws pages in a headless browser at chosen window sizes and gathers the faults that JavaScript
 * checks report. A check's text comes from check_script or check_script_with, runs inside the page
 * and answers in JSON. windows_of visits the stops once to choose the windows;
 * expect_clean_layouts then walks windows by stops and has layout_faults measure each page after
 * its prepare statement has run. pressed_button_faults stands apart from that walk and sends mouse
 * events to the page already shown.
 */
#include "tests/support/layout_check.hpp"

#include "app/shell/players_online.hpp"
#include "base/assets.hpp"
#include "core/storage/seal.hpp"
#include "tests/support/fake_page_clock.hpp"
#include "tests/support/shell_content_page.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <string>

namespace vantrel::test {

// The scripts of tests/support/layout_checks/, built into the tests.
namespace layout_checks {
std::span<const assets::Asset> all();
}

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The checks layout_faults runs on every page after the named parts' own,
// each called with no arguments, the shared functions of shown_text in reach.
constexpr std::string_view kPageChecks[] = {
    "narrow_window_faults", "reading_faults", "key_mark_faults",   "box_faults",
    "reach_faults",         "scroll_bar_faults", "label_faults",   "short_number_faults",
    "chart_total_faults",   "current_item_faults", "heading_line_faults",
};

// The check of boxes that scroll sideways by a few pixels, called with those
// that do so on purpose.
std::string side_scroll_call() {
    // The selectors are joined by ", " into one CSS selector list. Serializing it as JSON makes it
    // a valid JavaScript string literal, which matters because one of the selectors holds double
    // quotes itself.
    std::string exempt;
    for (const DeliberateSideScroll& d : kDeliberateSideScrolls)
        exempt += fmt::format("{}{}", exempt.empty() ? "" : ", ", d.selector);
    return fmt::format("{}({})", check_script_with("shown_text", "side_scroll_faults"), boost::json::serialize(boost::json::value(exempt)));
}

}  // namespace

std::string check_script(std::string_view name) {
    const std::string file = fmt::format("{}.js", name);
    for (const assets::Asset& a : layout_checks::all())
        if (a.name == file) return std::string(a.bytes);
    return fmt::format("(function () {{ return ['no check script {}']; }})", file);
}

// The shared declarations and the check sit in one outer function that is called at once and
// returns the check's function. The caller still has to add the call, as with check_script.
std::string check_script_with(std::string_view shared, std::string_view name) {
    return fmt::format("(function () {{\n{}\nreturn (\n{});\n}})()", check_script(shared), check_script(name));
}

// Adds to what earlier calls found, so one object can gather the breaks of several pages. An
// answer that is neither null nor an array changes nothing and gives false.
bool PageWindows::read(HeadlessBrowser& browser) {
    const auto found = browser.evaluate(fmt::format("{}()", check_script("sheet_breaks")));
    if (!found) return false;
    boost::system::error_code ec;
    const boost::json::value v = boost::json::parse(*found, ec);
    // A failed parse also leaves a null value, so ec has to be looked at too; otherwise a broken
    // answer would pass for the null that asks for every window.
    if (ec || !(v.is_null() || v.is_array())) return false;
    if (v.is_null()) every_ = true;
    else
        for (const auto& w : v.as_array())
            if (w.is_number()) breaks_.push_back(static_cast<int>(w.to_number<double>()));
    return true;
}

std::vector<WindowSize> PageWindows::windows() const {
    if (every_ || std::getenv("VANTREL_EVERY_WINDOW")) return layout_windows();
    const int widest = layout_widths().front(), narrowest = layout_widths().back();
    std::vector<int> widths = {widest, 1400, narrowest};
    // A break at 1350 adds 1350 and 1351, the widest window of one layout and the narrowest of the
    // next. Widths outside 1100 to 1920 are dropped.
    for (int b : breaks_)
        for (int w : {b, b + 1})
            if (w >= narrowest && w <= widest) widths.push_back(w);
    // unique removes only neighbours that are equal, so the sort must come first. A break at 1400
    // gives 1920, 1401, 1400, 1400, 1100, and the second 1400 goes.
    std::ranges::sort(widths, std::greater<>());
    const auto [from, to] = std::ranges::unique(widths);
    widths.erase(from, to);
    std::vector<WindowSize> out;
    for (int w : widths) out.push_back({w});
    out.push_back(layout_windows().back());
    return out;
}

std::vector<int> PageWindows::widths() const {
    std::vector<int> out;
    // The default height marks the ordinary windows, which leaves out the laptop's 1366 by 650.
    for (const WindowSize w : windows())
        if (w.height == WindowSize{}.height) out.push_back(w.width);
    return out;
}

// One PageWindows reads all the stops, so a break found on one page adds its windows for the
// others too.
std::vector<WindowSize> windows_of(HeadlessBrowser& browser, const std::vector<LayoutStop>& stops) {
    PageWindows windows;
    for (const LayoutStop& s : stops) {
        // The && chain keeps the order: open the page, run its prepare statement if it has one,
        // then read the breaks. A failure at one step skips the rest.
        const bool read = browser.navigate(s.url) &&
                          (s.prepare.empty() ||
                           browser.evaluate(fmt::format("(function () {{ {}; return true; }})()", s.prepare))) &&
                          windows.read(browser);
        if (!read) {
            ADD_FAILURE() << s.name << ": its windows not read: " << browser.error();
            return layout_windows();
        }
    }
    return windows.windows();
}

// Must stay widest first: PageWindows takes the front as the widest and the back as the narrowest
// width it may use.
const std::vector<int>& layout_widths() {
    static const std::vector<int> widths = {1920, 1751, 1750, 1601, 1600, 1501, 1500, 1400, 1351, 1350, 1323, 1322,
                                            1301, 1300, 1251, 1250, 1201, 1200, 1181, 1180, 1151, 1150, 1101, 1100};
    return widths;
}

const std::vector<WindowSize>& layout_windows() {
    static const std::vector<WindowSize> windows = [] {
        std::vector<WindowSize> out;
        for (int width : layout_widths()) out.push_back({width});
        // Must stay last, because PageWindows::windows() takes it with back().
        out.push_back({1366, 650});
        return out;
    }();
    return windows;
}

bool set_window_size(HeadlessBrowser& browser, WindowSize size) {
    return browser
        .call("Emulation.setDeviceMetricsOverride",
              {{"width", size.width}, {"height", size.height}, {"deviceScaleFactor", 1}, {"mobile", false}})
        .has_value();
}

bool set_window_width(HeadlessBrowser& browser, int width) { return set_window_size(browser, {width}); }

std::optional<std::string> layout_faults(HeadlessBrowser& browser, std::string_view regions) {
    (void)browser.evaluate("document.fonts.ready.then(function () { return true; })");
    // The regions go in as a JSON string, so quotes within a selector can't end the JavaScript
    // literal early.
    std::string calls = fmt::format("{}({})", check_script("layout_faults"),
                                    boost::json::serialize(boost::json::value(std::string(regions))));
    for (std::string_view check : kPageChecks) calls += fmt::format(",\n{}()", check_script_with("shown_text", check));
    calls += ",\n" + side_scroll_call();
    // concat flattens the arrays of the checks into one list in call order. The cut at twelve
    // therefore favours the named parts' check, and the side-scroll faults, which come last, show
    // only if there is room left.
    return browser.evaluate(fmt::format("[].concat({}).slice(0, 12)", calls));
}

std::optional<std::string> near_fit_faults(HeadlessBrowser& browser) {
    (void)browser.evaluate("document.fonts.ready.then(function () { return true; })");
    return browser.evaluate(
        fmt::format("[].concat({}, {}()).slice(0, 12)", side_scroll_call(), check_script_with("shown_text", "word_a_line_faults")));
}

void show_players_online() {
    constexpr double kLongerThanAnyTest = 30 * 86'400;
    app::store_server_status(boost::json::object{{"players", 38'412}}, kLongerThanAnyTest);
}

namespace {

// "1400" for a window of the usual height, "1366x650" for another.
std::string window_name(WindowSize size) {
    return size.height == WindowSize{}.height ? std::to_string(size.width)
                                              : fmt::format("{}x{}", size.width, size.height);
}

}  // namespace

// A page that can't be opened, prepared or measured ends the whole walk through ASSERT, while a
// page with faults only fails its EXPECT and the walk goes on. Each stop is loaded anew in each
// window, so its prepare statement runs again too.
void expect_clean_layouts(HeadlessBrowser& browser, const std::vector<LayoutStop>& stops,
                          const std::vector<WindowSize>& windows) {
    // Each stop is drawn again in every window from the snapshot its first visit
    // left; on a slow machine the walk outlasts the snapshot's fresh minute.
    // Aged, a page would float its "updating" note over the content and reload
    // itself when the newer render is in, maybe while it is measured.
    const SteppingPageClock pages_age_by_their_own_work;
    show_players_online();
    const fs::path shots = fs::current_path() / "test-artifacts";   // the build folder under ctest
    const char* keep = std::getenv("VANTREL_KEEP_SHOTS");
    if (keep) fs::create_directories(shots);
    std::vector<std::string> shot_windows;
    // Splits the list at its commas and skips empty items: "1400,,1366x650" gives "1400" and
    // "1366x650". The names must match window_name's form exactly.
    for (std::string_view rest = keep ? keep : ""; !rest.empty();) {
        const auto comma = rest.find(',');
        if (comma != 0) shot_windows.emplace_back(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    }
    for (WindowSize window : windows) {
        const std::string named = window_name(window);
        // A variable that is set but names no window, such as an empty one, keeps shots of them
        // all.
        const bool keep_shots = keep && (shot_windows.empty() || std::ranges::find(shot_windows, named) != shot_windows.end());
        ASSERT_TRUE(set_window_size(browser, window)) << browser.error();
        for (const LayoutStop& s : stops) {
            ASSERT_TRUE(browser.navigate(s.url)) << s.name << ": " << browser.error();
            if (!s.prepare.empty())
                ASSERT_TRUE(browser.evaluate(fmt::format("(function () {{ {}; return true; }})()", s.prepare)))
                    << s.name << ": " << browser.error();
            const auto faults = layout_faults(browser, s.regions);
            ASSERT_TRUE(faults) << s.name << ": " << browser.error() << "\n"
                                << browser.evaluate("location.href + ' ' + document.body.innerHTML.slice(0, 300)")
                                       .value_or("");
            EXPECT_EQ(*faults, "[]") << s.name << " at " << named << " px";
            // The scrolling below comes after the measuring, so it can't affect the faults. It
            // brings the first selector of the regions into view when that part starts below the
            // window's foot.
            if (!keep_shots) continue;
            (void)browser.evaluate(fmt::format(
                "(function () {{ var e = document.querySelector('{}');"
                " if (e && e.getBoundingClientRect().top >= innerHeight) e.scrollIntoView(); return true; }})()",
                s.regions.substr(0, s.regions.find(','))));
            // The browser sends the picture as base64 text. A shot that fails or doesn't decode is
            // passed over without failing the test.
            auto shot = browser.call("Page.captureScreenshot", {{"format", "png"}, {"captureBeyondViewport", true}}, 20s);
            if (shot)
                if (auto png = core::base64_decode(json_text_of(*shot, "data")))
                    std::ofstream(shots / fmt::format("layout-{}-{}.png", s.name, named), std::ios::binary) << *png;
        }
    }
}

void keep_window_shot(HeadlessBrowser& browser, std::string_view name) {
    // Only whether the variable is set counts here; the window sizes it may list are not looked
    // at.
    if (!std::getenv("VANTREL_KEEP_SHOTS")) return;
    const std::filesystem::path shots = std::filesystem::current_path() / "test-artifacts";
    std::filesystem::create_directories(shots);
    if (auto shot = browser.call("Page.captureScreenshot", {{"format", "png"}}, 20s))
        if (auto png = core::base64_decode(json_text_of(*shot, "data")))
            std::ofstream(shots / fmt::format("{}.png", name), std::ios::binary) << *png;
}

// ---- A pressed button under its pointer ----
std::optional<std::string> pressed_button_faults(HeadlessBrowser& browser, std::string_view selector) {
    const std::string sel = boost::json::serialize(boost::json::value(std::string(selector)));
    // The page's answer read as JSON, or null when there is none or it doesn't read.
    const auto read = [](const std::optional<std::string>& text) {
        boost::system::error_code ec;
        boost::json::value v = text ? boost::json::parse(*text, ec) : boost::json::value();
        return ec ? boost::json::value() : v;
    };
    // With index -1 the script's answer is taken as the number of buttons; with an index from 0 it
    // is taken as that button's point, [x, y]. A selector that finds none ends in "[]".
    const boost::json::value count = read(browser.evaluate(fmt::format("{}({}, -1)", check_script("press_ready"), sel)));
    if (!count.is_int64()) return std::nullopt;
    boost::json::array out;
    for (std::int64_t i = 0; i < count.as_int64(); ++i) {
        // Asked for just before each press, since scrolling a button into view moves where it lies
        // in the window.
        const boost::json::value point = read(browser.evaluate(fmt::format("{}({}, {})", check_script("press_ready"), sel, i)));
        if (!point.is_array() || point.as_array().size() != 2) return std::nullopt;
        const double x = point.as_array()[0].to_number<double>(), y = point.as_array()[1].to_number<double>();
        // Both events go to the same point, because a click needs a press and a release.
        for (const char* type : {"mousePressed", "mouseReleased"})
            if (!browser.call("Input.dispatchMouseEvent",
                              {{"type", type}, {"x", x}, {"y", y}, {"button", "left"}, {"clickCount", 1}}))
                return std::nullopt;
        // Called without an index, so it has to run after this press and before press_ready is
        // called for the next button.
        const boost::json::value found = read(browser.evaluate(fmt::format("{}()", check_script("press_faults"))));
        if (!found.is_array()) return std::nullopt;
        for (const auto& f : found.as_array()) out.push_back(f);
    }
    // Unlike layout_faults, this list isn't cut at twelve.
    return boost::json::serialize(out);
}

}  // namespace vantrel::test
