// Lists that a view or a filter empties in the browser say so, in a real
// browser: headless Chromium against a router that serves the real shell and
// style sheet around the Projects tab and the LP "Your points" tab. Skips when
// Debian's chromium is not installed.
#include "app/lp/lp_tabs.hpp"
#include "app/server/server.hpp"
#include "tests/support/headless_browser.hpp"
#include "tests/support/projects_tab_fixture.hpp"
#include "tests/support/shell_content_page.hpp"
#include "tests/support/temp_home.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <regex>

namespace vantrel::test {
namespace {

// The first cells of the rows a player sees, as a JSON list.
std::string shown_rows(std::string_view table) {
    // Builds a JavaScript expression, not a statement, so callers can append it to other script
    // and get the list as the result. A row that is hidden, by itself or through an ancestor, has
    // no client rectangles and is filtered out. The selector lands between single quotes, so it
    // must not contain any.
    return fmt::format("Array.from(document.querySelectorAll('{} tbody tr')).filter(function (r) {{"
                       "  return r.getClientRects().length > 0; }}).map(function (r) {{"
                       "  return r.cells[0].textContent.trim(); }})",
                       table);
}

TEST(EmptyListsInBrowser, EachViewOfTheShoppingListSaysWhenItHasNothing) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    TempHome home(TempHome::Sealing::UserKey);
    // Every mineral is owned: the Tritanium here, the Pyerite away.
    const std::string tab = rifter_projects_tab({{kProjectBuildStation, {{kProjectTritanium, 200'000}}},
                                                 {kProjectAwayStation, {{kProjectPyerite, 40'000}}}});
    // The img tags are cut out so that the browser has no pictures to request from a router that
    // serves just the shell, the style sheet and this tab.
    ShellContentPage page(std::regex_replace(tab, std::regex("<img [^>]*>"), ""), "industry", "/industry");
    ASSERT_EQ(page.failure(), "");
    HeadlessBrowser browser(*chromium, home.root() / "chromium-profile");
    ASSERT_TRUE(browser.ok()) << browser.error();
    // Watching starts before the first navigation, so that page_faults at the end can cover the
    // initial load as well as the clicks.
    ASSERT_TRUE(browser.watch_pages()) << browser.error();
    ASSERT_TRUE(browser.navigate(page.origin() + "/industry?k=" + app::session_token())) << browser.error();

    const std::string rows = shown_rows(".ip-mats");
    // Clicks a view's link and reads the rows in the same script. The value is that of the last
    // expression, so the page has to have updated its rows by the time click() returns.
    auto view = [&](std::string_view name) {
        return browser.evaluate(
            fmt::format("document.querySelector('.ip-show a[data-show=\"{}\"]').click(); {}", name, rows));
    };
    EXPECT_EQ(browser.evaluate(rows), R"(["Nothing to buy."])") << "the view the tab opens on";
    // "Minerals" is the group's heading row, which counts as a shown row too. Pyerite is owned at
    // the other station, so it is listed for hauling; Tritanium already lies at the build station
    // and isn't.
    EXPECT_EQ(view("haul"), R"(["Minerals","Pyerite"])");
    EXPECT_EQ(view("all"), R"(["Minerals","Tritanium","Pyerite"])");
    // Coming back from a filled view shows that the message row returns and the data rows and
    // their heading are hidden again.
    EXPECT_EQ(view("buy"), R"(["Nothing to buy."])");
    const std::vector<std::string> faults = page_faults(browser, page.origin());
    EXPECT_TRUE(faults.empty()) << fmt::format("{}", fmt::join(faults, "\n"));
}

TEST(EmptyListsInBrowser, YourPointsSaysWhenTheFiltersHideEveryBalance) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    TempHome home(TempHome::Sealing::UserKey);
    app::LpSnapshot s;
    s.hub = domain::kTradeHubs[0];
    s.corporations[1] = {.name = "Caldari Navy", .faction = "Caldari State"};
    s.corporations[2] = {.name = "Federation Navy", .faction = "Gallente Federation"};
    // The two pilots hold points with corporations of different factions, so a single faction box
    // can hide one balance and leave the other.
    s.balances = {{"Ana Pilot", 1, 120'000}, {"Ben Pilot", 2, 40'000}};
    const std::string tab = app::lp_tab_body(s, "points", std::nullopt);
    ShellContentPage page(std::regex_replace(tab, std::regex("<img [^>]*>"), ""), "lp", "/lp");
    ASSERT_EQ(page.failure(), "");
    HeadlessBrowser browser(*chromium, home.root() / "chromium-profile");
    ASSERT_TRUE(browser.ok()) << browser.error();
    ASSERT_TRUE(browser.watch_pages()) << browser.error();
    ASSERT_TRUE(browser.navigate(page.origin() + "/lp?k=" + app::session_token())) << browser.error();

    const std::string rows = shown_rows("[data-lp-table]");
    const std::string none = "No points for this pilot and these factions.";
    EXPECT_EQ(browser.evaluate(rows), R"(["Ana Pilot","Ben Pilot"])");
    // Unticking all factions hides both rows, and the message then has to be the one row left.
    EXPECT_EQ(browser.evaluate("document.querySelector('[data-factions=none]').click();" + rows),
              fmt::format(R"(["{}"])", none));
    // Ticking them all again must bring both rows back and take the message away. It also sets up
    // the next step, which starts with every faction on.
    EXPECT_EQ(browser.evaluate("document.querySelector('[data-factions=all]').click();" + rows),
              R"(["Ana Pilot","Ben Pilot"])");
    // Ben's only balance is Gallente's.
    EXPECT_EQ(browser.evaluate("var p = document.querySelector('[data-lp-pilot]'); p.value = 'Ben Pilot';"
                               "p.dispatchEvent(new Event('input'));"
                               "var g = document.querySelector('[data-faction-box][value=\"Gallente Federation\"]');"
                               "g.checked = false; g.dispatchEvent(new Event('input'));" +
                               rows),
              fmt::format(R"(["{}"])", none));
    // Read last, so that it takes in whatever the filter steps above set off.
    const std::vector<std::string> faults = page_faults(browser, page.origin());
    EXPECT_TRUE(faults.empty()) << fmt::format("{}", fmt::join(faults, "\n"));
}

}  // namespace
}  // namespace vantrel::test
