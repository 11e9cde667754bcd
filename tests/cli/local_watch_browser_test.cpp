// The gank-watch screen's Local watch script in a real browser: headless
// Chromium on a loopback page holding the rendered screen, the Local watch
// routes answered by a fake. The 2-second panel poll is run by hand; the
// check, simulate and sound-test buttons are pressed as the player presses
// them. Skips when chromium is not installed.
#include "app/localwatch/gank_watch_screen.hpp"
#include "tests/support/headless_browser.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace vantrel::test {
namespace {

constexpr std::string_view kNotice =
    "<div id=\"notice\" hidden><span class=\"notice-text\"></span></div><script>window.notice = (m) => { "
    "document.querySelector('.notice-text').textContent = m; document.getElementById('notice').hidden = false; "
    "};</script>";

// The page's timers are kept: polls are run by hand. The page clock's request
// watch (installed first) tells when an answer is in.
constexpr std::string_view kTimers =
    "window.__polls = []; window.setInterval = (f, ms) => { window.__polls.push([f, ms]); return 1; };";

TEST(LocalWatchInBrowser, ThePanelPollAndTheSectionsButtons) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    TempHome home;
    HttpFake site;
    site.reply("GET", "/gankers",
               FakeReply::text(200, "<!doctype html><html><body>" + std::string(kNotice) + app::render_gank_watch_screen() +
                                        "</body></html>")
                   .with_header("Content-Type", "text/html; charset=utf-8"));
    site.reply_sequence("GET", "/localwatch/panel",
                        {FakeReply::text(200, "<p id=\"lw-new\">one</p>"), FakeReply::text(500, "broken"),
                         FakeReply::text(200, "<p id=\"lw-new\">two</p>")});
    site.reply_sequence("POST", "/localwatch/check",
                        {FakeReply::json(200, R"({"rows":[]})"), FakeReply::json(200, R"({"rows":[],"failed":true})"),
                         FakeReply::json(200, R"({"rows":[["A<b>nn</b>","Watching: <i>12 in Local</i>",true],)"
                                              R"(["Bea","Local is minimized",false]]})"),
                         FakeReply::json(200, "{}"), FakeReply::text(500, "")});
    site.reply("POST", "/localwatch/simulate",
               FakeReply::json(200, R"({"ok":false,"message":"No EVE client in front. Switch to a pilot in null-sec."})"));
    site.reply("POST", "/localwatch/test", FakeReply::json(200, R"({"ok":true,"message":"That's the alarm."})"));

    HeadlessBrowser browser(*chromium, home.root() / "chromium-profile");
    ASSERT_TRUE(browser.ok() && browser.watch_pages() && browser.install_page_clock()) << browser.error();
    ASSERT_TRUE(browser.call("Page.addScriptToEvaluateOnNewDocument", {{"source", kTimers}}));
    ASSERT_TRUE(browser.navigate(site.base_url() + "/gankers")) << browser.error();
    // Bounded generously: the evaluations wait for the fake's answers.
    const auto eval = [&](const std::string& js) {
        return browser.evaluate(js, std::chrono::seconds(60)).value_or("no answer");
    };

    // The panel, every 2 s: replaced when the answer is OK, kept when not.
    const std::string poll = "(async () => { const p = window.__polls.find((x) => x[1] === 2000); p[0](); "
                             "await __fetches.settled(); return document.getElementById('lw-live').innerHTML; })()";
    EXPECT_EQ(eval("window.__polls.filter((x) => x[1] === 2000).length"), "1");
    EXPECT_EQ(eval(poll), R"("<p id=\"lw-new\">one</p>")");
    EXPECT_EQ(eval(poll), R"("<p id=\"lw-new\">one</p>")") << "a failed answer changes nothing";
    EXPECT_EQ(eval(poll), R"("<p id=\"lw-new\">two</p>")");

    // Check Local now: busy while it reads, then what the answer says, as text.
    const std::string check =
        "(async () => { const b = document.querySelector('[data-lw-check]'), box = "
        "document.querySelector('[data-lw-checked]'); b.click(); const busy = [b.disabled, box.textContent]; "
        "await __fetches.settled(); return [busy, b.disabled, box.textContent, Array.from(box.querySelectorAll('p'))"
        ".map((p) => p.className), box.querySelectorAll('b, i').length]; })()";
    EXPECT_EQ(eval(check),
              R"([[true,"Reading every EVE client…"],false,"No EVE client with a pilot logged in is running.",[],0])");
    EXPECT_EQ(eval(check), R"([[true,"Reading every EVE client…"],false,"The check did not finish. Try again.",[],0])")
        << "a check that failed is not an empty list";
    EXPECT_EQ(eval(check), R"([[true,"Reading every EVE client…"],false,)"
                           R"("A<b>nn</b>: Watching: <i>12 in Local</i>Bea: Local is minimized",["small ok","small warnc"],0])");
    EXPECT_EQ(eval(check), R"([[true,"Reading every EVE client…"],false,"No EVE client with a pilot logged in is running.",[],0])")
        << "no rows at all";
    EXPECT_EQ(eval(check), R"([[true,"Reading every EVE client…"],false,"The check did not finish. Try again.",[],0])");

    // The sound tests send the form as it stands; simulate shows its message.
    EXPECT_EQ(eval("(async () => { document.querySelector('[name=lookout_volume]').value = '35'; "
                   "document.querySelector('[name=sound]').value = 'pulse'; "
                   "document.querySelector('[data-lw-test=\"lookout\"]').click(); "
                   "document.querySelector('[data-lw-test=\"\"]').click(); "
                   "document.querySelector('[data-lw-simulate]').click(); await __fetches.settled(); "
                   "return document.querySelector('.notice-text').textContent; })()"),
              R"("No EVE client in front. Switch to a pilot in null-sec.")");
    // The two clicks send at once, on two connections: either may arrive first.
    std::vector<std::string> sent;
    for (const auto& r : site.requests_to("POST", "/localwatch/test")) sent.push_back(r.body);
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, (std::vector<std::string>{"sound=klaxon&volume=35", "sound=pulse&volume=100"}));
    EXPECT_EQ(site.count("POST", "/localwatch/settings"), 0u) << "no button but Save submits the form";
    for (const auto& event : browser.events())
        EXPECT_NE(event.at("method").as_string(), "Runtime.exceptionThrown") << boost::json::serialize(event);
}

}  // namespace
}  // namespace vantrel::test
