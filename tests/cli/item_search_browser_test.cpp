// The item search's suggestion script in a real browser: headless Chromium on a
// loopback page holding the screen, with /market/types answered by a fake. A
// pause after typing asks once with the encoded text and fills the list with
// the answer's names as option values, markup and all, never as elements; a
// text under two characters empties it. Skips when chromium is not installed.
#include "app/search/item_search.hpp"
#include "tests/support/headless_browser.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

// Types into the box and steps the page's clock through the script's 300 ms
// pause: what the page asked 299 ms after the key and once the pause is over,
// then, with the answer in, the list's option values and whether the page grew
// any image.
std::string type_and_read(HeadlessBrowser& browser, std::string_view text) {
    return browser
        .evaluate(fmt::format(
            "(async () => {{ __clock.hold(); const start = __fetches.sent.length;"
            "  const q = document.querySelector('input[name=\"q\"]');"
            "  q.value = {};"
            "  q.dispatchEvent(new Event('input', {{bubbles: true}}));"
            "  await __clock.advance(299); const early = __fetches.sent.slice(start);"
            "  await __clock.advance(1); const asked = __fetches.sent.slice(start);"
            "  __clock.release(); await __fetches.settled();"
            "  return [early, asked, Array.from(document.querySelectorAll('#type-names option')).map(o => o.value),"
            "          document.images.length, typeof window.pwned]; }})()",
            text), 60s)
        .value_or("no answer");
}

TEST(ItemSearchInBrowser, SuggestionsFillTheListWithNamesAsValues) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    TempHome home;
    HttpFake site;
    site.reply("GET", "/search",
               FakeReply::text(200, "<!doctype html><html><body>" + app::render_item_search("") + "</body></html>")
                   .with_header("Content-Type", "text/html; charset=utf-8"));
    site.reply("GET", "/market/types",
               FakeReply::json(200, R"({"types":[{"id":34,"name":"Tritanium"},)"
                                    R"({"id":35,"name":"<img src=x onerror=\"window.pwned=1\">"},)"
                                    R"({"id":36,"name":"Salt & Pepper"}]})"));

    HeadlessBrowser browser(*chromium, home.root() / "chromium-profile");
    ASSERT_TRUE(browser.ok()) << browser.error();
    ASSERT_TRUE(browser.watch_pages() && browser.install_page_clock()) << browser.error();
    ASSERT_TRUE(browser.navigate(site.base_url() + "/search")) << browser.error();

    EXPECT_EQ(type_and_read(browser, "'tr & i'"),
              R"([[],["/market/types?q=tr%20%26%20i"],)"
              R"(["Tritanium","<img src=x onerror=\"window.pwned=1\">","Salt & Pepper"],0,"undefined"])");
    const auto asked = site.requests_to("GET", "/market/types");
    ASSERT_EQ(asked.size(), 1u) << "one request after the pause";
    EXPECT_EQ(asked[0].query, "q=tr%20%26%20i");

    EXPECT_EQ(type_and_read(browser, "' t '"), R"([[],[],[],0,"undefined"])") << "one character once trimmed";
    EXPECT_EQ(site.requests_to("GET", "/market/types").size(), 1u);
}

}  // namespace
}  // namespace vantrel::test
