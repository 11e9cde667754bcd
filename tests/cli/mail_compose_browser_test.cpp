// The compose form's script in a real browser: headless Chromium on a loopback
// page holding the Compose tab, with /mail/send answered by a fake. A refusal
// goes to the shell's notice, a CSPA charge fills the cost box as text with a
// button that sends again with exactly that amount approved, and a sent mail
// goes to the Sent folder with the message as note. Skips when chromium is not
// installed.
#include "app/mail/mail_tabs.hpp"
#include "app/mail/mail_store.hpp"
#include "tests/support/headless_browser.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

// The shell's notice, as far as the compose script uses it.
constexpr std::string_view kNotice =
    "<div id=\"notice\" hidden><span class=\"notice-text\"></span></div><script>window.notice = (m) => { "
    "document.querySelector('.notice-text').textContent = m; document.getElementById('notice').hidden = false; "
    "};</script>";

FakeReply json(std::string body) { return FakeReply::json(200, std::move(body)); }

TEST(MailComposeInBrowser, ChargesAreAskedBeforeTheMailIsSentAgain) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    TempHome home;
    app::reset_mail_store_for_tests();
    const std::vector<app::MailPilot> pilots = {{"Ann Pilot", 90000001, true, true, true}};
    HttpFake site;
    site.reply("GET", "/mail",
               FakeReply::text(200, "<!doctype html><html><body>" + std::string(kNotice) +
                                        app::render_mail_compose_tab(pilots, {}) + "</body></html>")
                   .with_header("Content-Type", "text/html; charset=utf-8"));
    site.reply_sequence(
        "POST", "/mail/send",
        {json(R"({"ok":false,"message":"Write a subject."})"),
         json(R"({"ok":false,"cost":5000.0,"cost_text":"5,000 ISK","message":"A <img src=x onerror=\"window.pwned=1\"> charge"})"),
         json(R"({"ok":true,"message":"Sent from Ann Pilot."})")});

    HeadlessBrowser browser(*chromium, home.root() / "chromium-profile");
    ASSERT_TRUE(browser.ok()) << browser.error();
    ASSERT_TRUE(browser.watch_pages() && browser.install_page_clock()) << browser.error();
    ASSERT_TRUE(browser.navigate(site.base_url() + "/mail")) << browser.error();

    // Submits and reads, once the answer is in: the notice, the cost box and the Send button.
    auto submit_and_read = [&](std::string_view before) {
        return browser
            .evaluate(std::string("(async () => { const f = document.getElementById('mail-compose');") +
                          std::string(before) +
                          "await __fetches.settled(); const box = f.querySelector('.mail-cost');"
                          " return [document.querySelector('.notice-text').textContent, box.hidden, box.textContent,"
                          " box.querySelectorAll('button').length, document.images.length, typeof window.pwned,"
                          " f.querySelector('button[type=submit]').disabled]; })()",
                      60s)
            .value_or("no answer");
    };
    EXPECT_EQ(submit_and_read("f.requestSubmit();"), R"(["Write a subject.",true,"",0,0,"undefined",false])");
    EXPECT_EQ(submit_and_read("f.elements.to.value = 'Sender 1'; f.elements.subject.value = 'Hi'; f.requestSubmit();"),
              R"(["Write a subject.",false,"A <img src=x onerror=\"window.pwned=1\"> charge Pay 5,000 ISK and send",1,0,"undefined",false])");

    ASSERT_TRUE(browser.evaluate("document.querySelector('.mail-cost button').click(), 1"));
    ASSERT_TRUE(browser.wait_for_event("Page.loadEventFired", browser.events().size(), 10s)) << "off to Sent";
    EXPECT_EQ(browser.evaluate("location.pathname + location.search"),
              "\"/mail?folder=sent&note=Sent%20from%20Ann%20Pilot.\"");

    const auto posts = site.requests_to("POST", "/mail/send");
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_EQ(posts[1].body, "from=90000001&to=Sender+1&subject=Hi&body=&approved_cost=0");
    EXPECT_EQ(posts[2].body, "from=90000001&to=Sender+1&subject=Hi&body=&approved_cost=5000");
    EXPECT_EQ(posts[2].header("Content-Type"), "application/x-www-form-urlencoded;charset=UTF-8");
}

}  // namespace
}  // namespace vantrel::test
