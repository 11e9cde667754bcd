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

// The rows of a list's view a row shows whole in: below what the list keeps
// stuck at its top (a table's heading) where it is stuck, inside its border.
constexpr std::string_view kFreeView =
    "function freeView(box) { var b = box.getBoundingClientRect(), top = b.top + box.clientTop;"
    " var view = {top: top, bottom: top + box.clientHeight, scrolled: box.scrollTop};"
    " box.querySelectorAll('*').forEach(function (e) { var s = getComputedStyle(e);"
    "   if (s.position !== 'sticky' || s.top === 'auto' || !e.getClientRects().length) return;"
    "   var r = e.getBoundingClientRect();"
    "   if (r.top <= top + parseFloat(s.top) + 1 && r.bottom > view.top) view.top = Math.max(view.top, r.bottom); });"
    " return view; }"
    "function words(e) { return e.textContent.trim().replace(/\\s+/g, ' ').slice(0, 40); }";

// Where every row of the list stands, each by its key, whether it shows whole,
// and the point the press goes to, once the page's letters are drawn.
constexpr std::string_view kRowsBefore = R"JS((async function (list, key, press, item) {
  %VIEW%
  await document.fonts.ready;
  for (var f = 0; f < 2; ++f) await new Promise(function (r) { requestAnimationFrame(r); });
  var box = list(), p = press(), it = item();
  if (!box) return 'the list is not on the page';
  if (!p) return 'what is to be pressed is not on the page';
  // A link wrapped over lines is pressed at the middle of its middle line.
  var lines = p.getClientRects(), q = lines.length ? lines[Math.floor(lines.length / 2)] : p.getBoundingClientRect();
  var x = q.left + q.width / 2, y = q.top + q.height / 2;
  var hit = document.elementFromPoint(x, y);
  if (!hit || !p.contains(hit))
    return 'the press at ' + Math.round(x) + ', ' + Math.round(y) + ' would land on ' + (hit ? hit.tagName.toLowerCase() : 'nothing');
  var view = freeView(box), rows = [];
  box.querySelectorAll('tr, li').forEach(function (r) {
    var k = key(r), b = r.getBoundingClientRect();
    if (k) rows.push({key: k, top: b.top, h: b.height, text: words(r),
                      shown: b.height > 0 && b.bottom > view.top + 1 && b.top < view.bottom - 1,
                      whole: b.height > 0 && b.top >= view.top - 0.5 && b.bottom <= view.bottom + 0.5});
  });
  return {x: x, y: y, view: [view.top, view.bottom, view.scrolled], rows: rows,
          item: it ? it.getBoundingClientRect().top : null};
}))JS";

// Once the page the press loaded is ready, what of `before` does not hold.
constexpr std::string_view kRowsAfter = R"JS((async function (list, key, item, ready, before, anchor, stay) {
  %VIEW%
  var later = window.__shellTimers ? window.__shellTimers.st : setTimeout;
  for (var i = 0; i < 300 && !ready(); ++i) await new Promise(function (r) { later(r, 100); });
  if (!ready()) return 'the page was not ready';
  await document.fonts.ready;
  for (var f = 0; f < 2; ++f) await new Promise(function (r) { requestAnimationFrame(r); });
  var box = list();
  if (!box) return 'the list is not on the page the press loaded';
  var view = freeView(box), now = {}, rows = before.rows, faults = [];
  box.querySelectorAll('tr, li').forEach(function (r) {
    var k = key(r), b = r.getBoundingClientRect();
    if (k && !(k in now)) now[k] = {top: b.top, h: b.height};
  });
  function px(v) { return Math.round(v); }
  // The row acted on, or the first row in view when it was not in view.
  var ref = rows.findIndex(function (r) { return r.key === anchor && r.shown; });
  if (ref < 0) ref = rows.findIndex(function (r) { return r.shown; });
  function change(q) { var n = now[rows[q].key]; return (n ? n.h : 0) - rows[q].h; }
  var moved = [], checked = 0;
  rows.forEach(function (r, i) {
    var n = now[r.key];
    if (!r.shown || !n || ref < 0) return;
    var want = r.top;
    if (i < ref) for (var q = i; q < ref; ++q) want -= change(q);
    else for (var q = ref; q < i; ++q) want += change(q);
    if (want + n.h <= view.top + 1 || want >= view.bottom - 1) return;
    ++checked;
    if (Math.abs(n.top - want) > 3)
      moved.push('"' + r.text + '" ' + px(r.top) + ' -> ' + px(n.top) + ' px, not ' + px(want));
  });
  if (stay && moved.length)
    faults.push(moved.length + ' of the ' + checked + ' rows that stood in view moved: ' + moved.slice(0, 3).join('; '));
  else if (stay && checked < 2)
    faults.push('only ' + checked + ' of the rows that stood in view are in view again');
  var a = rows.find(function (r) { return r.key === anchor && r.whole; }), an = a && now[a.key];
  if (an && an.h <= view.bottom - view.top && (an.top < view.top - 1 || an.top + an.h > view.bottom + 1))
    faults.push('"' + a.text + '" does not show whole below the list\'s heading: at ' + px(an.top) + '-' + px(an.top + an.h) +
                ' px, the view below the heading ' + px(view.top) + '-' + px(view.bottom) + ' px');
  if (before.item !== null) {
    var it = item();
    if (!it) faults.push('the pressed item is not on the page the press loaded');
    else if (Math.abs(it.getBoundingClientRect().top - before.item) > 3)
      faults.push('the pressed item moved from under the pointer: ' + px(before.item) + ' -> ' +
                  px(it.getBoundingClientRect().top) + ' px');
  }
  if (faults.length)
    faults.push('the view below the heading ' + px(before.view[0]) + '-' + px(before.view[1]) + ' px scrolled ' +
                px(before.view[2]) + ', then ' + px(view.top) + '-' + px(view.bottom) + ' px scrolled ' + px(view.scrolled));
  return faults.join('; ');
}))JS";

std::string with_view(std::string_view script) {
    std::string out(script);
    out.replace(out.find("%VIEW%"), 6, kFreeView);
    return out;
}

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

std::optional<std::string> pressed_rows_move(HeadlessBrowser& browser, const PressedRows& pressed) {
    const auto fn = [](std::string_view expression) { return fmt::format("function () {{ return {}; }}", expression); };
    const std::string item = fn(pressed.item.empty() ? "null" : pressed.item);
    const auto before_text = browser.evaluate(fmt::format("{}({}, {}, {}, {})", with_view(kRowsBefore), fn(pressed.list),
                                                          pressed.key, fn(pressed.press), item));
    if (!before_text) return std::nullopt;
    boost::system::error_code ec;
    const boost::json::value before = boost::json::parse(*before_text, ec);
    if (ec) return std::nullopt;
    if (before.is_string()) return std::string(before.as_string());
    if (!before.is_object()) return std::nullopt;
    const double x = before.at("x").to_number<double>(), y = before.at("y").to_number<double>();
    if (pressed.by_keys && browser.evaluate(fmt::format("({}).focus({{preventScroll: true}}); true", pressed.press)) != "true")
        return std::nullopt;
    const size_t since = browser.events().size();
    if (pressed.by_keys) {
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
    const auto after = browser.evaluate(
        fmt::format("{}({}, {}, {}, {}, {}, {}, {})", with_view(kRowsAfter), fn(pressed.list), pressed.key, item,
                    fn(pressed.ready), *before_text, boost::json::serialize(boost::json::value(pressed.anchor)),
                    pressed.rows_stay ? "true" : "false"),
        60s);
    if (!after) return std::nullopt;
    const boost::json::value said = boost::json::parse(*after, ec);
    if (ec || !said.is_string()) return std::nullopt;
    return std::string(said.as_string());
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
