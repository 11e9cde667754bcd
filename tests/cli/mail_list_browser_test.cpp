// The mail list in a real browser: headless Chromium on `vantrel serve` with two
// pilots whose mailboxes live on a loopback ESI fake in this process, which holds
// every change until the test has seen the page while the change runs. While a
// bulk change runs the page redraws itself every two seconds; a mail's subject
// taken before such a redraw still opens the mail however it is activated:
// Enter on the focused link, or a script's click. Skips when Debian's chromium
// is not installed.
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

// Waits (in the page) until the expression is true; its last value. The
// browser's own timer: a soft reload clears the page's.
std::string wait_in_page(HeadlessBrowser& browser, std::string_view condition, int tenths = 150) {
    return browser
        .evaluate(fmt::format("(async () => {{ const later = window.__shellTimers ? window.__shellTimers.st : setTimeout;"
                              " for (let i = 0; i < {}; ++i) {{ if ({}) return true;"
                              " await new Promise((r) => later(r, 100)); }} return false; }})()",
                              tenths, condition),
                  std::chrono::milliseconds(tenths * 100 + 5000))
        .value_or("no answer");
}

// A fault the loopback set-up can't help: the portraits come from the game's image server.
bool offline_portrait(const std::string& fault) {
    return fault.find("\"type\":\"Image\"") != std::string::npos && fault.find("ERR_NAME_NOT_RESOLVED") != std::string::npos;
}

TEST(MailListInBrowser, ASubjectOpensItsMailHoweverItIsActivatedWhileTheListIsRedrawn) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    TempHome home{TempHome::Sealing::UserKey};
    HttpFake esi;
    MailEsiFake mail(esi);
    mail.name(kAnn, "Ann Pilot");
    mail.name(kBob, "Bob Pilot");
    mail.set_mailbox(kAnn, sample_mailbox(kAnn, 12, 1001));
    mail.set_mailbox(kBob, sample_mailbox(kBob, 12, 2001));
    // ESI takes each change only once the gate is open, so the bulk change runs
    // while the page is looked at, however long the machine takes over it.
    ReplyGate changes;
    for (auto [pilot, first] : {std::pair{kAnn, 1001}, std::pair{kBob, 2001}})
        for (int64_t id = first; id < first + 12; ++id)
            mail.hold("PUT", fmt::format("/characters/{}/mail/{}", pilot, id), changes);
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
    const std::string list = server.base_url() + "/mail";
    ASSERT_TRUE(browser.navigate(list + "?k=" + server.token())) << browser.error();

    struct Way {
        std::string_view name;
        std::string_view activate;   // on window.held, the subject link found before the redraw
    };
    const Way ways[] = {
        {"Enter on the focused link", ""},
        {"a script's click", "window.held.click()"},
    };
    for (const Way& way : ways) {
        // Ticks six rows and presses Mark unread or Mark read, whichever changes the first.
        changes.close();
        const size_t posted = browser.events().size();
        ASSERT_TRUE(browser.evaluate(
            "(() => { const rows = Array.from(document.querySelectorAll('.mail-list tbody tr')).slice(0, 6);"
            " rows.forEach((r) => r.querySelector('input[name=m]').checked = true);"
            " const unread = rows[0].classList.contains('unread');"
            " document.querySelector('.mail-bulk button[value=' + (unread ? 'read' : 'unread') + ']').click(); return 1; })()"))
            << way.name;
        ASSERT_TRUE(browser.wait_for_event("Page.loadEventFired", posted, 15s)) << way.name;
        ASSERT_EQ(browser.evaluate("!!document.querySelector('.mail-job') && !/Done/.test(document.querySelector('.mail-job').textContent)"),
                  "true")
            << way.name << ": the change still runs";

        // The subject link is taken now; the page redraws itself while the change runs.
        ASSERT_EQ(browser.evaluate("(() => { window.held = document.querySelector('.mail-list tbody tr td:nth-child(4) a');"
                                   " window.held.focus(); return document.activeElement === window.held; })()"),
                  "true");
        const std::string href = browser.evaluate("window.held.getAttribute('href')").value_or("none");
        ASSERT_EQ(wait_in_page(browser, "!document.contains(window.held)"), "true") << way.name << ": redrawn";
        changes.open();
        const size_t before = browser.events().size();
        if (way.activate.empty()) {
            for (std::string_view type : {"keyDown", "keyUp"})
                ASSERT_TRUE(browser.call("Input.dispatchKeyEvent", {{"type", type},
                                                                    {"key", "Enter"},
                                                                    {"code", "Enter"},
                                                                    {"windowsVirtualKeyCode", 13},
                                                                    {"text", type == "keyDown" ? "\r" : ""}}))
                    << browser.error();
        } else {
            ASSERT_TRUE(browser.evaluate(fmt::format("({}, 1)", way.activate))) << way.name;
        }
        EXPECT_TRUE(browser.wait_for_event("Page.loadEventFired", before, 10s)) << way.name << " on " << href;
        EXPECT_EQ(browser.evaluate("location.pathname + location.search"), href) << way.name;
        EXPECT_EQ(wait_in_page(browser, "!!document.querySelector('.mail-read h3')"), "true") << way.name;
        ASSERT_TRUE(browser.navigate(list)) << way.name;
        EXPECT_EQ(wait_in_page(browser, "!document.querySelector('.mail-job') || /Done/.test(document.querySelector('.mail-job').textContent)"), "true");
    }

    std::vector<std::string> faults = page_faults(browser, server.base_url());
    std::erase_if(faults, offline_portrait);
    EXPECT_TRUE(faults.empty()) << fmt::format("{}", fmt::join(faults, "\n"));
}

}  // namespace
}  // namespace vantrel::test
