#include "tests/support/place_check.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <chrono>

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

// A box's name, shared by the two scripts: its tag, id and classes.
constexpr std::string_view kBoxName =
    "function name(e) { return e.tagName.toLowerCase() + (e.id ? '#' + e.id : '') + "
    "(typeof e.className === 'string' && e.className.trim() ? '.' + e.className.trim().split(/\\s+/).join('.') : ''); }"
    "function alike(c, e) { var n = name(e); return Array.from(c.getElementsByTagName(e.tagName)).filter(function (o) {"
    " return name(o) === n; }); }";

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
    out.push({name: name(e), nth: alike(c, e).indexOf(e), top: e.scrollTop, left: e.scrollLeft});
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
    if (Math.abs(e.scrollTop - w.top) > 1)
      out.push(w.name + ' lost its place: at ' + Math.round(e.scrollTop) + ' px down, not ' + Math.round(w.top));
    if (Math.abs(e.scrollLeft - w.left) > 1)
      out.push(w.name + ' lost its place: at ' + Math.round(e.scrollLeft) + ' px sideways, not ' + Math.round(w.left));
  });
  return out;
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
