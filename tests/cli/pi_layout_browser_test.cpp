// The PI layouts and factory sections in a real browser: headless Chromium against
// a router that serves the real shell and /static/ files around one page with two
// layout blocks and the factory sections. Each colony diagram has a size and its
// arrow marker resolves, the layouts lie in a grid, and the page loads without a
// script exception, a console error or a content-security-policy violation.
// Skips when Debian's chromium is not installed.
#include "app/planetary/pi_factory_sections.hpp"
#include "app/planetary/pi_fragments.hpp"
#include "app/server/server.hpp"
#include "tests/support/headless_browser.hpp"
#include "tests/support/pi_factory_fixture.hpp"
#include "tests/support/shell_content_page.hpp"
#include "tests/support/temp_home.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <chrono>
#include <regex>

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

std::string pi_page() {
    const std::string page = factory_layouts_section() +
                             app::render_factory_sections(factory_report(), factory_settings(kRobotics));
    return std::regex_replace(page, std::regex("<img [^>]*>"), "");
}

TEST(PiLayoutInBrowser, DiagramsDrawAndTheLayoutsLieInAGrid) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";

    TempHome home(TempHome::Sealing::UserKey);
    ShellContentPage page(pi_page(), "pi", "/pi");
    ASSERT_EQ(page.failure(), "");

    HeadlessBrowser browser(*chromium, home.root() / "chromium-profile");
    ASSERT_TRUE(browser.ok()) << browser.error();
    ASSERT_TRUE(browser.watch_pages()) << browser.error();
    ASSERT_TRUE(browser.navigate(page.origin() + "/pi?k=" + app::session_token())) << browser.error();
    browser.pump(1000ms);
    ASSERT_EQ(browser.evaluate("location.pathname"), "\"/pi\"");

    EXPECT_EQ(browser.evaluate("Array.from(document.querySelectorAll('svg.pi-diagram')).map(function (s) {"
                               "  var r = s.getBoundingClientRect(); return r.width > 0 && r.height > 0; })"),
              "[true,true]");
    // Every route's marker names a marker element of its own diagram.
    EXPECT_EQ(browser.evaluate("Array.from(document.querySelectorAll('svg.pi-diagram')).map(function (s) {"
                               "  return Array.from(s.querySelectorAll('[marker-end]')).every(function (p) {"
                               "    var id = p.getAttribute('marker-end').replace(/^url\\(#(.*)\\)$/, '$1');"
                               "    var m = s.querySelector('#' + id); return !!m && m.tagName === 'marker'; }); })"),
              "[true,true]");
    EXPECT_EQ(browser.evaluate("getComputedStyle(document.querySelector('.pi-layouts')).display"), "\"grid\"");

    EXPECT_EQ(browser.evaluate("window.__csp"), "[]");
    const std::vector<std::string> faults = page_faults(browser, page.origin());
    EXPECT_TRUE(faults.empty()) << fmt::format("{}", fmt::join(faults, "\n"));
}

}  // namespace
}  // namespace vantrel::test
