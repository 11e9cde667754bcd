// The layouts of a long-time player's character and trading screens in a real
// browser: headless Chromium in each window where the sheet lays them out
// otherwise (PageWindows; the strip of pilots in every layout window) over the
// whole dashboard served in this process, with the pilot of veteran_pilot.hpp (a 37-character
// name in a 50-character corporation and alliance, 1,580 assets in 41 places,
// 24 of them structures with 60-70 character names, 150 orders, 60 contracts,
// jump clones in structures she may not dock at, a month of trades) and her
// four alts, ESI and Fuzzwork from loopback fakes. Each screen is checked for
// what layout_check finds: nothing wider than its box or cut by it, no text
// over text, no label on two lines; and the strip of pilots, too long for most
// windows, shows the pilot whose page is open. Skips when Debian's chromium is
// not installed.
#include "app/bin/wiring.hpp"
#include "app/server/server.hpp"
#include "tests/support/browsed_dashboard.hpp"
#include "tests/support/headless_browser.hpp"
#include "tests/support/layout_check.hpp"
#include "tests/support/served_router.hpp"
#include "tests/support/veteran_dashboard.hpp"
#include "tests/support/veteran_pilot.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

// Where the chip of the pilot whose page is open is in the strip of pilots,
// which scrolls sideways when they don't all fit: "in view" when all of it
// shows between the strip's left edge and the buttons kept at its end, else
// where it is drawn and what the strip shows.
constexpr std::string_view kOpenPilotInStrip = R"JS((function () {
  var fleet = document.querySelector('.fleet'), on = fleet && fleet.querySelector('.pilot.on');
  if (!on) return 'no open pilot in the strip';
  var box = fleet.getBoundingClientRect(), r = on.getBoundingClientRect(), end = fleet.querySelector('.fleet-end');
  var right = end ? end.getBoundingClientRect().left : box.right;
  if (r.left >= box.left - 0.5 && r.right <= right + 0.5) return 'in view';
  return on.querySelector('b').textContent.trim() + ' at ' + Math.round(r.left) + '-' + Math.round(r.right) +
         ', the strip shows ' + Math.round(box.left) + '-' + Math.round(right);
})())JS";

class VeteranScreens : public VeteranDashboardTest {
protected:
    // Serves the dashboard and starts the browser; false (with the failure added) when either fails.
    bool open(const std::string& chromium) {
        return open_browsed_dashboard(site, browser, chromium, env.home().root() / "chromium-profile");
    }
    std::string address(std::string_view path) const { return dashboard_address(*site, path); }
    // Opens each stop once and waits until its content is drawn in full (the
    // loader may answer first with a part that fills in), so every window
    // measures the same page; then draws every stop in each window where the
    // sheet lays one of them out otherwise (PageWindows).
    void expect_clean(const std::vector<LayoutStop>& stops) {
        PageWindows windows;
        draw_once(stops, windows);
        if (!HasFatalFailure()) expect_clean_layouts(*browser, stops, windows.windows());
    }
    void draw_once(const std::vector<LayoutStop>& stops, PageWindows& windows) {
        for (const LayoutStop& s : stops) {
            ASSERT_TRUE(browser->navigate(s.url)) << s.name << ": " << browser->error();
            const auto drawn = browser->evaluate(
                "__clock.until(() => !document.documentElement.innerHTML.includes('<!--loading-->') &&"
                " !!document.querySelector('main.content .panel, main.content .kpis'), 60000)",
                70s);
            ASSERT_EQ(drawn.value_or(browser->error()), "true") << s.name;
            ASSERT_TRUE(windows.read(*browser)) << s.name << ": " << browser->error();
        }
    }
    std::vector<LayoutStop> character_stops(std::initializer_list<std::string_view> tabs) const {
        std::vector<LayoutStop> out;
        for (std::string_view tab : tabs)
            out.push_back({fmt::format("veteran {}", tab.empty() ? "overview" : tab),
                           address(tab.empty() ? fmt::format("/character/{}", veteran::kPilotId)
                                               : fmt::format("/character/{}/{}", veteran::kPilotId, tab)),
                           ".kpis, .panel"});
        return out;
    }
};

// Her overview, skills, wallet, fittings, loyalty points, contracts and alerts.
TEST_F(VeteranScreens, CharacterTabs) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    ASSERT_TRUE(open(*chromium));
    const std::vector<LayoutStop> stops =
        character_stops({"", "skills", "wallet", "fittings", "loyalty", "contracts", "alerts"});
    expect_clean(stops);
}

// Her 1,580 assets in 41 places, a page of its own for its length.
TEST_F(VeteranScreens, Assets) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    ASSERT_TRUE(open(*chromium));
    const std::vector<LayoutStop> stops = character_stops({"assets"});
    expect_clean(stops);
}

// All five pilots on Alts and Clones, an alt's page, her orders and staples on the trading
// screens, and the item search over her hangars.
TEST_F(VeteranScreens, PilotsAndTrading) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    ASSERT_TRUE(open(*chromium));
    const std::vector<LayoutStop> stops = {
        {"veteran alts", address("/alts"), ".panel"},
        {"veteran clones", address("/clones"), ".panel"},
        {"veteran alt", address(fmt::format("/character/{}", veteran::kAltId)), ".kpis, .panel"},
        {"veteran orders", address("/flips?tab=orders"), ".panel"},
        {"veteran staples", address("/flips?tab=staples"), ".panel"},
        {"veteran search", address("/search?q=Caldari"), ".panel"},
    };
    expect_clean(stops);
}

// Five pilots with names at the game's longest don't fit the strip of pilots
// in most windows: whichever pilot's page is open, her chip shows in the
// strip as the page loads, beside the buttons at its end.
TEST_F(VeteranScreens, TheOpenPilotShowsInTheStrip) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    ASSERT_TRUE(open(*chromium));
    std::vector<std::int64_t> ids = {veteran::kPilotId};
    for (const veteran::Alt& alt : veteran::kAlts) ids.push_back(alt.id);
    for (const WindowSize window : layout_windows()) {
        ASSERT_TRUE(set_window_size(*browser, window)) << browser->error();
        for (const std::int64_t id : ids) {
            ASSERT_TRUE(browser->navigate(address(fmt::format("/character/{}/skills", id)))) << browser->error();
            EXPECT_EQ(browser->evaluate(std::string(kOpenPilotInStrip)).value_or(browser->error()), R"("in view")")
                << "pilot " << id << " in a window " << window.width << " by " << window.height;
        }
    }
}

// The pilots each last of her account's in the strip (her account's Play and
// access buttons follow her chip), by the address of her chip.
constexpr std::string_view kLastOfTheirAccounts = R"JS(Array.from(document.querySelectorAll('.fleet .pilot'))
  .filter(function (p) { var n = p.nextElementSibling; return !(n && n.classList.contains('pilot')); })
  .map(function (p) { return p.getAttribute('href'); }))JS";

// The open pilot's chip and what follows it in her account's group, each with
// the point a player presses it at (its middle) and what shows there, or
// where it is drawn and what the strip shows when not all of it is clear of
// the strip's ends. Every click from then on is recorded and goes no further.
constexpr std::string_view kOpenPilotsButtons = R"JS((function () {
  var fleet = document.querySelector('.fleet'), on = fleet && fleet.querySelector('.pilot.on');
  if (!on) return 'no open pilot in the strip';
  var box = fleet.getBoundingClientRect(), end = fleet.querySelector('.fleet-end');
  var right = end ? end.getBoundingClientRect().left : box.right;
  window.__clicked = [];
  document.addEventListener('click', function (e) {
    var hit = e.target.closest('.fleet-acct > *');
    window.__clicked.push(hit ? hit.title : e.target.tagName.toLowerCase() + '.' + e.target.className);
    e.preventDefault(); e.stopImmediatePropagation();
  }, true);
  var parts = [on];
  for (var k = on.nextElementSibling; k && !k.classList.contains('pilot'); k = k.nextElementSibling) parts.push(k);
  return parts.map(function (e) {
    var r = e.getBoundingClientRect(), x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    var hit = document.elementFromPoint(x, y);
    var clear = r.left >= box.left - 0.5 && r.right <= right + 0.5;
    return {title: e.title, x: x, y: y,
            seen: clear && !!hit && e.contains(hit) ? 'clear' :
                  Math.round(r.left) + '-' + Math.round(r.right) + ' in ' + Math.round(box.left) + '-' + Math.round(right) +
                  ', its middle on ' + (hit ? hit.tagName.toLowerCase() + '.' + hit.className : 'nothing')};
  });
})())JS";

// Whichever pilot is the last of her account's, her page open shows her chip
// and her account's Play and access buttons after it clear of the strip's
// ends, and a player's click at the middle of each lands on it.
TEST_F(VeteranScreens, TheOpenPilotsAccountButtonsShowBesideHer) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    ASSERT_TRUE(open(*chromium));
    ASSERT_TRUE(browser->navigate(address("/alts"))) << browser->error();
    const auto found = browser->evaluate(std::string(kLastOfTheirAccounts));
    ASSERT_TRUE(found) << browser->error();
    const boost::json::value last = boost::json::parse(*found);
    ASSERT_TRUE(last.is_array() && last.as_array().size() == 2) << *found << ": two accounts";
    for (const WindowSize window : layout_windows()) {
        ASSERT_TRUE(set_window_size(*browser, window)) << browser->error();
        for (const auto& href : last.as_array()) {
            const std::string page = fmt::format("{}/skills", std::string(href.as_string()));
            const std::string named = fmt::format("{} in a window {} by {}", page, window.width, window.height);
            ASSERT_TRUE(browser->navigate(address(page))) << browser->error();
            const auto parts = browser->evaluate(std::string(kOpenPilotsButtons));
            ASSERT_TRUE(parts) << browser->error();
            const boost::json::value all = boost::json::parse(*parts);
            ASSERT_TRUE(all.is_array() && all.as_array().size() >= 3) << *parts << ": her chip, Play and access";
            for (const auto& part : all.as_array()) {
                const boost::json::object& p = part.as_object();
                const std::string title(p.at("title").as_string());
                EXPECT_EQ(std::string(p.at("seen").as_string()), "clear") << title << ", " << named;
                for (const char* type : {"mousePressed", "mouseReleased"})
                    ASSERT_TRUE(browser->call("Input.dispatchMouseEvent", {{"type", type},
                                                                           {"x", p.at("x").to_number<double>()},
                                                                           {"y", p.at("y").to_number<double>()},
                                                                           {"button", "left"},
                                                                           {"clickCount", 1}}))
                        << browser->error();
                EXPECT_EQ(browser->evaluate("window.__clicked.shift() || 'nothing'").value_or(browser->error()),
                          boost::json::serialize(boost::json::value(title)))
                    << "a click at the middle of " << title << ", " << named;
            }
        }
    }
}

}  // namespace
}  // namespace vantrel::test
