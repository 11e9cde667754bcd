#include "tests/support/place_check.hpp"

#include "tests/support/shell_content_page.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <chrono>
#include <cmath>

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

// A box's name, shared by the two scripts: its tag, id and classes; and its items.
constexpr std::string_view kBoxName =
    "function name(e) { return e.tagName.toLowerCase() + (e.id ? '#' + e.id : '') + "
    "(typeof e.className === 'string' && e.className.trim() ? '.' + e.className.trim().split(/\\s+/).join('.') : ''); }"
    "function alike(c, e) { var n = name(e); return Array.from(c.getElementsByTagName(e.tagName)).filter(function (o) {"
    " return name(o) === n; }); }"
    // The items of a box that name themselves: links by their address, fields by their name and value.
    "function items(b) { return Array.from(b.querySelectorAll('a[href], input[name][value]')).map(function (k) {"
    " return [k.tagName === 'A' ? 'a ' + k.getAttribute('href') : 'input ' + k.name + '=' + k.value, k]; }); }";

// Scrolls every box of the content that scrolls on its own, and tells where each went.
constexpr std::string_view kScrollEveryBox = R"JS((function () {
  %NAME%
  var c = document.querySelector('main.content'), out = [];
  if (!c) return out;
  c.querySelectorAll('*').forEach(function (e) {
    var s = getComputedStyle(e);
    var down = /auto|scroll/.test(s.overflowY) ? e.scrollHeight - e.clientHeight : 0;
    var side = /auto|scroll/.test(s.overflowX) ? e.scrollWidth - e.clientWidth : 0;
    if (down < 8 && side < 8) return;
    if (down >= 8) e.scrollTop = Math.min(900, Math.round(down * 0.6));
    if (side >= 8) e.scrollLeft = Math.min(900, Math.round(side * 0.6));
    var view = e.getBoundingClientRect(), shown = [];
    items(e).forEach(function (k) {
      var r = k[1].getBoundingClientRect();
      if (r.height && r.top >= view.top && r.bottom <= view.bottom) shown.push([k[0], r.top]);
    });
    out.push({name: name(e), nth: alike(c, e).indexOf(e), top: e.scrollTop, left: e.scrollLeft, shown: shown});
  });
  return out;
}))JS";

// Once the page is ready and has drawn two frames, each scrolled box that is
// not where it was left.
constexpr std::string_view kBoxesOutOfPlace = R"JS((async function (scrolled, ready) {
  %NAME%
  var later = window.__shellTimers ? window.__shellTimers.st : setTimeout;
  for (var i = 0; i < 300 && !ready(); ++i) await new Promise(function (r) { later(r, 100); });
  if (!ready()) return ['the page was not ready again'];
  for (var f = 0; f < 2; ++f) await new Promise(function (r) { requestAnimationFrame(r); });
  var c = document.querySelector('main.content'), out = [];
  if (!scrolled.length) return ['no box scrolls on its own'];
  scrolled.forEach(function (w) {
    var e = c && Array.from(c.getElementsByTagName(w.name.split(/[#.]/)[0])).filter(function (o) {
      return name(o) === w.name; })[w.nth];
    if (!e) { out.push(w.name + ' is not there again'); return; }
    // A box a line put above the page moved may instead keep one of the rows
    // it showed where it stood in the window (a pressed one under the pointer).
    var now = {};
    items(e).forEach(function (k) { if (!(k[0] in now)) now[k[0]] = k[1]; });
    var stood = w.shown.some(function (s) {
      return s[0] in now && Math.abs(now[s[0]].getBoundingClientRect().top - s[1]) <= 1; });
    if (Math.abs(e.scrollTop - w.top) > 1 && !stood)
      out.push(w.name + ' lost its place: at ' + Math.round(e.scrollTop) + ' px down, not ' + Math.round(w.top));
    if (Math.abs(e.scrollLeft - w.left) > 1)
      out.push(w.name + ' lost its place: at ' + Math.round(e.scrollLeft) + ' px sideways, not ' + Math.round(w.left));
  });
  return out;
}))JS";

// Where the watched item stands and the point the press goes to, once the
// page's letters are drawn and its scrolls have reached its handlers.
constexpr std::string_view kBeforePress = R"JS((async function (item, press) {
  await document.fonts.ready;
  for (var f = 0; f < 2; ++f) await new Promise(function (r) { requestAnimationFrame(r); });
  var e = item(), p = press() || e;
  if (!e) return 'the item is not on the page';
  var r = e.getBoundingClientRect(), q = p.getBoundingClientRect(), x = q.left + q.width / 2, y = q.top + q.height / 2;
  var hit = document.elementFromPoint(x, y);
  if (!hit || !p.contains(hit))
    return 'the press at ' + Math.round(x) + ', ' + Math.round(y) + ' would land on ' + (hit ? hit.tagName.toLowerCase() : 'nothing');
  var box = e.parentElement;
  for (; box && box !== document.body; box = box.parentElement)
    if (box.scrollHeight > box.clientHeight + 1 && /auto|scroll/.test(getComputedStyle(box).overflowY)) break;
  var b = box.getBoundingClientRect();
  return {top: r.top, bottom: r.bottom, x: x, y: y, text: e.textContent.trim().replace(/\s+/g, ' ').slice(0, 40),
          box: [b.top + box.clientTop, b.top + box.clientTop + box.clientHeight], scrolled: box.scrollTop,
          tall: box.scrollHeight};
}))JS";

// Where the item stands on the page the press loaded, once it is ready, and
// the view of the box that scrolls it.
constexpr std::string_view kAfterPress = R"JS((async function (item, ready) {
  var later = window.__shellTimers ? window.__shellTimers.st : setTimeout;
  for (var i = 0; i < 300 && !ready(); ++i) await new Promise(function (r) { later(r, 100); });
  if (!ready()) return 'the page was not ready';
  await document.fonts.ready;
  for (var f = 0; f < 2; ++f) await new Promise(function (r) { requestAnimationFrame(r); });
  var e = item();
  if (!e) return 'the item is not on the page the press loaded';
  var box = e.parentElement;
  for (; box && box !== document.body; box = box.parentElement)
    if (box.scrollHeight > box.clientHeight + 1 && /auto|scroll/.test(getComputedStyle(box).overflowY)) break;
  var r = e.getBoundingClientRect(), b = box.getBoundingClientRect();
  return {top: r.top, bottom: r.bottom, box: [b.top + box.clientTop, b.top + box.clientTop + box.clientHeight],
          scrolled: box.scrollTop, tall: box.scrollHeight};
}))JS";

std::string with_name(std::string_view script) {
    std::string out(script);
    out.replace(out.find("%NAME%"), 6, kBoxName);
    return out;
}

}  // namespace

std::optional<std::string> place_faults(HeadlessBrowser& browser, const std::function<bool()>& again,
                                        std::string_view ready) {
    (void)browser.evaluate("document.fonts.ready.then(function () { return true; })");
    const auto scrolled = browser.evaluate(with_name(kScrollEveryBox) + "()");
    if (!scrolled) return std::nullopt;
    // The scroll reaches the page's handlers as a player's does, before the step.
    (void)browser.evaluate("new Promise(function (r) { requestAnimationFrame(function () { requestAnimationFrame(r); }); })");
    if (!again()) return boost::json::serialize(boost::json::array{"the screen could not be loaded again"});
    return browser.evaluate(fmt::format("{}({}, function () {{ return {}; }})", with_name(kBoxesOutOfPlace), *scrolled,
                                        ready),
                            60s);
}

std::optional<std::string> pressed_item_moves(HeadlessBrowser& browser, const PressedItem& pressed) {
    const auto fn = [](std::string_view expression) { return fmt::format("function () {{ return {}; }}", expression); };
    const auto read = [](const std::optional<std::string>& text) {
        boost::system::error_code ec;
        boost::json::value v = text ? boost::json::parse(*text, ec) : boost::json::value();
        return ec ? boost::json::value() : v;
    };
    const boost::json::value before = read(browser.evaluate(
        fmt::format("{}({}, {})", kBeforePress, fn(pressed.item), fn(pressed.press.empty() ? "null" : pressed.press))));
    if (before.is_string()) return std::string(before.as_string());
    if (!before.is_object()) return std::nullopt;
    const auto& b = before.as_object();
    const double x = b.at("x").to_number<double>(), y = b.at("y").to_number<double>();
    const size_t since = browser.events().size();
    for (const char* type : {"mousePressed", "mouseReleased"})
        if (!browser.call("Input.dispatchMouseEvent",
                          {{"type", type}, {"x", x}, {"y", y}, {"button", "left"}, {"clickCount", 1}}))
            return std::nullopt;
    if (!browser.wait_for_event("Page.loadEventFired", since, 30s)) return std::nullopt;
    const boost::json::value after = read(browser.evaluate(
        fmt::format("{}({}, {})", kAfterPress, fn(pressed.item), fn(pressed.ready)), 60s));
    if (after.is_string()) return std::string(after.as_string());
    if (!after.is_object()) return std::nullopt;
    const auto& a = after.as_object();
    const double top = b.at("top").to_number<double>(), now = a.at("top").to_number<double>();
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

bool reload_page(HeadlessBrowser& browser) {
    const size_t since = browser.events().size();
    if (!browser.call("Page.reload")) return false;
    return browser.wait_for_event("Page.loadEventFired", since, 30s).has_value();
}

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
