// The Places page in a real browser: headless Chromium on `vantrel serve` with a
// small star map. The page loads clean, Set destination answers in a notice
// without leaving the page, Add place saves a system by name and
// lists it under My bookmarks, Fly as saves its choice, and Remove takes the
// place out again, each answer shown as the page's note. Skips when Debian's
// chromium is not installed.
#include "tests/support/headless_browser.hpp"
#include "tests/support/installed_universe.hpp"
#include "tests/support/served_program.hpp"
#include "tests/support/shell_content_page.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/wormhole_fixture.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

constexpr int64_t kJita = 30000142, kPerimeter = 30000144;

constexpr std::string_view kNote = "document.querySelector('.alert') && document.querySelector('.alert').textContent";
constexpr std::string_view kSavedIds =
    "Array.from(document.querySelectorAll('form[action=\"/bookmarks/delete\"] input[name=location_id]'))"
    ".map((i) => i.value)";

// Presses the form's button and waits for the page it is sent back to.
bool press(HeadlessBrowser& browser, std::string_view form, std::string_view before = "") {
    const size_t since = browser.events().size();
    if (!browser.evaluate(fmt::format("(() => {{ var f = document.querySelector('{}'); {} "
                                      "f.querySelector('button').click(); return 1; }})()",
                                      form, before)))
        return false;
    return browser.wait_for_event("Page.loadEventFired", since, 15s).has_value();
}

TEST(PlacesInBrowser, TheFormsPostAndThePageStaysClean) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    TempHome home(TempHome::Sealing::UserKey);
    write_installed_universe(
        MapFixture().high_sec(kJita, "Jita").high_sec(kPerimeter, "Perimeter").gate(kJita, kPerimeter).sql());
    ServedProgram server(VANTREL_BINARY, home.home(), home.config_home(), {});
    ASSERT_TRUE(server.ready()) << server.failure();

    HeadlessBrowser browser(*chromium, home.root() / "chromium-profile");
    ASSERT_TRUE(browser.ok()) << browser.error();
    ASSERT_TRUE(browser.watch_pages() && browser.install_page_clock()) << browser.error();
    ASSERT_TRUE(browser.navigate(server.base_url() + "/routes?k=" + server.token())) << browser.error();
    EXPECT_EQ(browser.evaluate("document.querySelector('section.panel h2').textContent"), "\"Places\"");
    EXPECT_EQ(browser.evaluate(std::string(kSavedIds)), "[]");

    // Set destination posts in the background and shows the answer as a notice:
    // with no pilot there is no one to set it on.
    EXPECT_EQ(browser.evaluate("(async () => {"
                               "  document.querySelector('form[action=\"/bookmarks/go\"] button').click();"
                               "  await __fetches.settled(); const t = document.querySelector('.notice-text');"
                               "  return t && t.textContent ? t.textContent : 'no notice'; })()",
                               60s),
              "\"No character to set the route on.\"");
    EXPECT_EQ(browser.evaluate("location.pathname"), "\"/routes\"") << "the page stays";

    ASSERT_TRUE(
        press(browser, "form[action=\"/bookmarks/add\"]", "f.querySelector('input[name=system]').value = 'jita';"));
    EXPECT_EQ(browser.evaluate(std::string(kNote)), "\"Added Jita.\"");
    EXPECT_EQ(browser.evaluate(std::string(kSavedIds)), fmt::format("[\"{}\"]", kJita));
    EXPECT_EQ(browser.evaluate("location.pathname"), "\"/routes\"");

    ASSERT_TRUE(press(browser, "form[action=\"/routes/fly-as\"]"));
    EXPECT_EQ(browser.evaluate(std::string(kNote)),
              "\"Routes use the pilot you are flying (online, main first), else your main.\"");

    ASSERT_TRUE(press(browser, "form[action=\"/bookmarks/delete\"]"));
    EXPECT_EQ(browser.evaluate(std::string(kNote)), "\"Bookmark removed.\"");
    EXPECT_EQ(browser.evaluate(std::string(kSavedIds)), "[]");

    const std::vector<std::string> faults = page_faults(browser, server.base_url());
    EXPECT_TRUE(faults.empty()) << fmt::format("{}", fmt::join(faults, "\n"));
    EXPECT_EQ(browser.evaluate("window.__csp"), "[]");
}

}  // namespace
}  // namespace vantrel::test
