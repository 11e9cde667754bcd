/*
 * Checks in a headless browser that what a player sees stays in place across a reload or a press.
 * Each check measures the page with one script, takes the step, then runs a second script on the
 * new page. The first measurements are held on this side and, where the second script needs them,
 * passed back in, because a page load discards the page's own variables. An empty optional means
 * the check could not be carried out, which callers must keep apart from a text that reports a
 * result.
 */
#include "tests/support/place_check.hpp"

#include "tests/support/layout_check.hpp"
#include "tests/support/shell_content_page.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <chrono>
#include <cmath>

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

}  // namespace

// Scrolls the page's boxes, lets `again` load the screen anew, then has the second script compare.
// A failed `again` is returned as a JSON array with one message, so it reads as a fault and not as
// a check that could not run.
std::optional<std::string> place_faults(HeadlessBrowser& browser, const std::function<bool()>& again,
                                        std::string_view ready) {
    (void)browser.evaluate("document.fonts.ready.then(function () { return true; })");
    const auto scrolled = browser.evaluate(check_script_with("box_name", "scroll_every_box") + "()");
    if (!scrolled) return std::nullopt;
    // The scroll reaches the page's handlers as a player's does, before the step.
    (void)browser.evaluate("new Promise(function (r) { requestAnimationFrame(function () { requestAnimationFrame(r); }); })");
    if (!again()) return boost::json::serialize(boost::json::array{"the screen could not be loaded again"});
    // The first script's JSON is placed in the call as it stands, since JSON text is also a
    // JavaScript value. `ready` is wrapped in a function so the script can evaluate it when it
    // needs to, not once while the arguments are built.
    return browser.evaluate(fmt::format("{}({}, function () {{ return {}; }})", check_script_with("box_name", "boxes_out_of_place"), *scrolled,
                                        ready),
                            60s);
}

// Returns an empty string when the item kept its place, a sentence when it moved or a script had a
// complaint, and no value when a step failed.
std::optional<std::string> pressed_item_moves(HeadlessBrowser& browser, const PressedItem& pressed) {
    const auto fn = [](std::string_view expression) { return fmt::format("function () {{ return {}; }}", expression); };
    // Missing or unreadable text becomes a JSON null. The callers then have three cases: a string
    // is the script's complaint and is passed on, an object holds measurements, and anything else
    // ends the check without a value.
    const auto read = [](const std::optional<std::string>& text) {
        boost::system::error_code ec;
        boost::json::value v = text ? boost::json::parse(*text, ec) : boost::json::value();
        return ec ? boost::json::value() : v;
    };
    const boost::json::value before = read(browser.evaluate(
        fmt::format("{}({}, {})", check_script("before_press"), fn(pressed.item), fn(pressed.press.empty() ? "null" : pressed.press))));
    if (before.is_string()) return std::string(before.as_string());
    if (!before.is_object()) return std::nullopt;
    const auto& b = before.as_object();
    const double x = b.at("x").to_number<double>(), y = b.at("y").to_number<double>();
    // Counted before the click, so a load event that fires before the wait begins is still found.
    // Counting afterwards could miss it and run into the 30 second limit.
    const size_t since = browser.events().size();
    // A click needs both events at the same point, which is why the coordinates are read once,
    // before the press.
    for (const char* type : {"mousePressed", "mouseReleased"})
        if (!browser.call("Input.dispatchMouseEvent",
                          {{"type", type}, {"x", x}, {"y", y}, {"button", "left"}, {"clickCount", 1}}))
            return std::nullopt;
    if (!browser.wait_for_event("Page.loadEventFired", since, 30s)) return std::nullopt;
    const boost::json::value after = read(browser.evaluate(
        fmt::format("{}({}, {})", check_script("after_press"), fn(pressed.item), fn(pressed.ready)), 60s));
    if (after.is_string()) return std::string(after.as_string());
    if (!after.is_object()) return std::nullopt;
    const auto& a = after.as_object();
    const double top = b.at("top").to_number<double>(), now = a.at("top").to_number<double>();
    // Up to 3 px either way counts as staying: from 200, a top of 203 passes and 204 is reported.
    // The test uses unrounded values, so 203.4 is reported too, although the message shows it as
    // 203.
    if (std::abs(now - top) <= 3) return std::string();
    const auto px = [](const boost::json::value& v) { return std::lround(v.to_number<double>()); };
    const auto box = [&px](const boost::json::object& o) {
        return fmt::format("{}-{} px scrolled {} of {} px", px(o.at("box").as_array()[0]), px(o.at("box").as_array()[1]),
                           px(o.at("scrolled")), px(o.at("tall")));
    };
    return fmt::format("\"{}\" moved from under the pointer: at {}-{} px when pressed, its box showing {}; at {}-{} "
                       "px on the next page, its box showing {}",
                       std::string(b.at("text").as_string()), px(b.at("top")), px(b.at("bottom")), box(b),
                       px(a.at("top")), px(a.at("bottom")), box(a));
}

// Like pressed_item_moves(), but for a list of rows, with a press by mouse or by the Enter key.
// The verdict is the second script's own string. `key` goes into both calls unwrapped, so it has
// to be a JavaScript expression that can stand as an argument.
std::optional<std::string> pressed_rows_move(HeadlessBrowser& browser, const PressedRows& pressed) {
    const auto fn = [](std::string_view expression) { return fmt::format("function () {{ return {}; }}", expression); };
    const std::string item = fn(pressed.item.empty() ? "null" : pressed.item);
    const auto before_text = browser.evaluate(fmt::format("{}({}, {}, {}, {})", check_script_with("free_view", "rows_before"), fn(pressed.list),
                                                          pressed.key, fn(pressed.press), item));
    if (!before_text) return std::nullopt;
    boost::system::error_code ec;
    const boost::json::value before = boost::json::parse(*before_text, ec);
    if (ec) return std::nullopt;
    if (before.is_string()) return std::string(before.as_string());
    if (!before.is_object()) return std::nullopt;
    const double x = before.at("x").to_number<double>(), y = before.at("y").to_number<double>();
    // Focusing normally scrolls the element into view, which would move the rows after they were
    // measured; preventScroll stops that.
    if (pressed.by_keys && browser.evaluate(fmt::format("({}).focus({{preventScroll: true}}); true", pressed.press)) != "true")
        return std::nullopt;
    const size_t since = browser.events().size();
    if (pressed.by_keys) {
        // The carriage return on keyDown makes the browser produce the character input as well,
        // which Enter needs to activate a link or button. keyUp carries no text.
        for (const char* type : {"keyDown", "keyUp"})
            if (!browser.call("Input.dispatchKeyEvent", {{"type", type},
                                                         {"key", "Enter"},
                                                         {"code", "Enter"},
                                                         {"windowsVirtualKeyCode", 13},
                                                         {"text", std::string_view(type) == "keyDown" ? "\r" : ""}}))
                return std::nullopt;
    } else {
        for (const char* type : {"mousePressed", "mouseReleased"})
            if (!browser.call("Input.dispatchMouseEvent",
                              {{"type", type}, {"x", x}, {"y", y}, {"button", "left"}, {"clickCount", 1}}))
                return std::nullopt;
    }
    if (!browser.wait_for_event("Page.loadEventFired", since, 30s)) return std::nullopt;
    // The measurements go back in as the exact text received. The anchor is plain text and not
    // script, so it is serialized into a quoted, escaped string first.
    const auto after = browser.evaluate(
        fmt::format("{}({}, {}, {}, {}, {}, {}, {})", check_script_with("free_view", "rows_after"), fn(pressed.list), pressed.key, item,
                    fn(pressed.ready), *before_text, boost::json::serialize(boost::json::value(pressed.anchor)),
                    pressed.rows_stay ? "true" : "false"),
        60s);
    if (!after) return std::nullopt;
    // Only a string counts as an answer; other JSON means the script did not finish its check.
    const boost::json::value said = boost::json::parse(*after, ec);
    if (ec || !said.is_string()) return std::nullopt;
    return std::string(said.as_string());
}

// The event count is taken before the reload, so only a load event that comes after it can end the
// wait.
bool reload_page(HeadlessBrowser& browser) {
    const size_t since = browser.events().size();
    if (!browser.call("Page.reload")) return false;
    return browser.wait_for_event("Page.loadEventFired", since, 30s).has_value();
}

// Swaps the content without a page load, so there is no load event to wait for. The script keeps
// the first element of the content and polls until it has left the document. 300 rounds of 100 ms
// make about 30 seconds, inside the 40 second limit, so a swap that never comes gives a plain
// false. With no first element there is nothing to watch, and it answers true at once.
bool soft_reload_page(HeadlessBrowser& browser) {
    // Done once the content has been swapped: the old content's marker is gone.
    return browser
               .evaluate("(async function () { var c = document.querySelector('main.content');"
                         " var old = c.firstElementChild; window.softReload();"
                         " var later = window.__shellTimers ? window.__shellTimers.st : setTimeout;"
                         " for (var i = 0; i < 300 && old && old.isConnected; ++i)"
                         "   await new Promise(function (r) { later(r, 100); });"
                         " return !old || !old.isConnected; })()",
                         40s)
               .value_or("") == "true";
}

}  // namespace vantrel::test
