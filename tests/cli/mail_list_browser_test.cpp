// The mail list in a real browser: headless Chromium on `vantrel serve` with two
// pilots whose mailboxes live on a loopback ESI fake in this process. After a
// bulk change ("all shown", Mark read) the page follows the change to its end,
// and then a mail's subject opens the mail however the link is activated: a
// script's click, or Enter on the focused link. Skips when Debian's chromium is
// not installed.
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "tests/support/headless_browser.hpp"
#include "tests/support/mail_esi_fake.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/served_program.hpp"
#include "tests/support/shell_content_page.hpp"
#include "tests/support/temp_home.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

constexpr int64_t kAnn = 90000001, kBob = 90000002;

// Waits (in the page) until the expression is true; its last value.
std::string wait_in_page(HeadlessBrowser& browser, std::string_view condition, int tenths = 150) {
    return browser
        .evaluate(fmt::format("(async () => {{ for (let i = 0; i < {}; ++i) {{ if ({}) return true;"
                              " await new Promise((r) => setTimeout(r, 100)); }} return false; }})()",
                              tenths, condition),
                  std::chrono::milliseconds(tenths * 100 + 5000))
        .value_or("no answer");
}

TEST(MailListInBrowser, ASubjectOpensItsMailAfterABulkChange) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    TempHome home{TempHome::Sealing::UserKey};
    HttpFake esi;
    MailEsiFake mail(esi);
    mail.name(kAnn, "Ann Pilot");
    mail.name(kBob, "Bob Pilot");
    mail.set_mailbox(kAnn, sample_mailbox(kAnn, 12, 1001));
    mail.set_mailbox(kBob, sample_mailbox(kBob, 12, 2001));
    ServedProgram server(VANTREL_BINARY, home.home(), home.config_home(),
                         {{"VANTREL_ESI_BASE", esi.base_url()}, {"EVE_CONTACT", "pilot@example.com"}});
    ASSERT_TRUE(server.ready()) << server.failure();
    core::CharacterMap pilots;
    for (auto [id, name] : {std::pair{kAnn, "Ann Pilot"}, std::pair{kBob, "Bob Pilot"}}) {
        pilots[id] = pilot_record(id, name);
        pilots[id].scopes = {"esi-mail.read_mail.v1", "esi-mail.send_mail.v1", "esi-mail.organize_mail.v1"};
    }
    ASSERT_TRUE(core::write_character_records(core::config_copy().characters_file, pilots));

    HeadlessBrowser browser(*chromium, home.root() / "chromium-profile");
    ASSERT_TRUE(browser.ok()) << browser.error();
    ASSERT_TRUE(browser.watch_pages()) << browser.error();
    ASSERT_TRUE(browser.navigate(server.base_url() + "/mail?k=" + server.token())) << browser.error();
    ASSERT_EQ(browser.evaluate("document.querySelectorAll('.mail-list tbody input[name=m]').length > 4"), "true");

    // "all shown", then Mark read: the form posts and comes back to the list.
    const size_t since = browser.events().size();
    ASSERT_TRUE(browser.evaluate("(() => { const all = document.querySelector('.mail-bulk input[type=checkbox]');"
                                 " all.click(); document.querySelector('.mail-bulk button[value=read]').click();"
                                 " return 1; })()"));
    ASSERT_TRUE(browser.wait_for_event("Page.loadEventFired", since, 15s));
    EXPECT_EQ(wait_in_page(browser, "/Done: marking read/.test(document.querySelector('main.content').textContent)"),
              "true")
        << browser.evaluate("document.querySelector('main.content').innerText");
    EXPECT_EQ(browser.evaluate("document.querySelector('.mail-bar').textContent.includes(' 0 unread')"), "true");

    struct Way {
        std::string_view name;
        std::string_view activate;   // run on the page with `a`, the first row's subject link
    };
    const Way ways[] = {
        {"a script's click", "a.click()"},
        {"Enter on the focused link", "a.focus()"},
    };
    for (const Way& way : ways) {
        const std::string list = browser.evaluate("location.pathname + location.search").value_or("");
        const std::string href =
            browser.evaluate("document.querySelector('.mail-list tbody tr td:nth-child(4) a').getAttribute('href')")
                .value_or("none");
        const size_t before = browser.events().size();
        ASSERT_TRUE(browser.evaluate(fmt::format(
            "(() => {{ const a = document.querySelector('.mail-list tbody tr td:nth-child(4) a'); {}; return 1; }})()",
            way.activate)))
            << way.name;
        if (way.name.starts_with("Enter")) {
            for (std::string_view type : {"keyDown", "keyUp"})
                ASSERT_TRUE(browser.call("Input.dispatchKeyEvent", {{"type", type},
                                                                    {"key", "Enter"},
                                                                    {"code", "Enter"},
                                                                    {"windowsVirtualKeyCode", 13},
                                                                    {"text", type == "keyDown" ? "\r" : ""}}))
                    << browser.error();
        }
        EXPECT_TRUE(browser.wait_for_event("Page.loadEventFired", before, 10s)) << way.name << " on " << href;
        EXPECT_EQ(wait_in_page(browser, "location.search.includes('open=')", 50), "true") << way.name;
        EXPECT_EQ(wait_in_page(browser, "!!document.querySelector('.mail-read h3')", 50), "true") << way.name;
        ASSERT_TRUE(browser.navigate(server.base_url() + list.substr(1, list.size() - 2))) << way.name;
    }

    const std::vector<std::string> faults = page_faults(browser, server.base_url());
    EXPECT_TRUE(faults.empty()) << fmt::format("{}", fmt::join(faults, "\n"));
}

}  // namespace
}  // namespace vantrel::test
