// The browser tests' headless browser itself: a call's limit is for a browser
// that has stopped, not for a slow one, so an answer that comes long after the
// limit (as on a machine busy with other work) is still taken; a page that
// crashed or a browser that ended fails a wait at once, saying so, instead of
// being waited on. Skips when Debian's chromium is not installed.
#include "tests/support/headless_browser.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

TEST(BrowserWaitsInBrowser, ASlowAnswerIsTakenAndAStoppedBrowserFailsTheWaitAtOnce) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    TempHome home;
    {
        HeadlessBrowser browser(*chromium, home.root() / "chromium-profile");
        ASSERT_TRUE(browser.ok()) << browser.error();
        // Answers three seconds on, three times the call's limit; the page stays free meanwhile.
        EXPECT_EQ(browser.evaluate("new Promise((done) => setTimeout(() => done(7), 3000))", 1s)
                      .value_or(browser.error()),
                  "7");
        // A page busy in one long step says nothing until it is done: a few
        // seconds of that are a busy machine's, not a stopped browser's.
        EXPECT_EQ(browser.evaluate("(() => { const end = Date.now() + 3000; while (Date.now() < end); return 8; })()", 1s)
                      .value_or(browser.error()),
                  "8");
        // Its page crashed: the load never comes, and the wait says why.
        EXPECT_FALSE(browser.navigate("chrome://crash", 1s));
        EXPECT_NE(browser.error().find("crashed"), std::string::npos) << browser.error();
        EXPECT_FALSE(browser.evaluate("1"));
        EXPECT_NE(browser.error().find("crashed"), std::string::npos) << browser.error();
    }
    HeadlessBrowser browser(*chromium, home.root() / "chromium-profile");
    ASSERT_TRUE(browser.ok()) << browser.error();
    // The browser ends while a call waits for an answer that only a live page could give.
    (void)browser.call("Browser.close", {}, 1s);
    EXPECT_FALSE(browser.evaluate("new Promise(() => {})", 1s));
    const std::string why = browser.error();
    EXPECT_TRUE(why.find("chromium ended") != std::string::npos || why.find("connection lost") != std::string::npos)
        << why;
}

}  // namespace
}  // namespace vantrel::test
