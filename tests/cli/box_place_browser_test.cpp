// The boxes of real screens that scroll on their own keep their place, in a
// laptop's window (1366 x 650) in headless Chromium on `vantrel serve`: the
// inbox of a long-time player (hundreds of mails, 14 labels of her own and 4
// mailing lists, on a loopback ESI) through the bulk bar's Mark read, the
// shell's soft reload and a reload, and the Library's list of 650 systems,
// which its own script draws once its data is in, through a reload and a soft
// reload. Skips when Debian's chromium is not installed.
#include "app/library/library_store.hpp"
#include "base/json_text.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "tests/support/headless_browser.hpp"
#include "tests/support/layout_check.hpp"
#include "tests/support/mail_esi_fake.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/place_check.hpp"
#include "tests/support/served_program.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/veteran_world.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

// Waits (in the page, on the browser's own timer, which a soft reload leaves
// running) until the expression holds; "true" when it did.
std::string wait_in_page(HeadlessBrowser& browser, std::string_view condition) {
    return browser
        .evaluate(fmt::format("(async () => {{ const later = window.__shellTimers ? window.__shellTimers.st : setTimeout;"
                              " for (let i = 0; i < 400; ++i) {{ if ({}) return true;"
                              " await new Promise((r) => later(r, 100)); }} return false; }})()",
                              condition),
                  60s)
        .value_or("no answer");
}

// Her mailbox: 300 mails over the sample's folders, and 13 more labels and 3
// more mailing lists of her own (the last, "Mailing list 3", lowest in the
// folder column).
FakeMailbox veteran_mailbox() {
    FakeMailbox box = sample_mailbox(veteran::kPilotId, 300);
    for (int i = 1; i <= 13; ++i) box.labels.emplace_back(100 + i, fmt::format("Label {:02} trading notes", i));
    for (int i = 1; i <= 3; ++i) box.lists.push_back({kSampleList + i, fmt::format("Mailing list {}", i)});
    for (size_t i = 0; i < box.mails.size(); i += 7) box.mails[i].labels.push_back(101 + int64_t(i / 7) % 13);
    return box;
}

// Ticks a mail in the list's view and presses Mark read; true once the page
// the action answers with has loaded.
bool mark_one_read(HeadlessBrowser& browser) {
    const size_t since = browser.events().size();
    const auto pressed = browser.evaluate(
        "(() => { const list = document.querySelector('.mail-list .scroll'), box = list.getBoundingClientRect();"
        " const row = Array.from(list.querySelectorAll('tbody tr')).find((r) => { const b = r.getBoundingClientRect();"
        "   return b.top >= box.top + 40 && b.bottom <= box.bottom; });"
        " if (!row) return false; row.querySelector('input[name=m]').checked = true;"
        " document.querySelector('.mail-bulk button[value=read]').click(); return true; })()");
    return pressed == "true" && browser.wait_for_event("Page.loadEventFired", since, 30s).has_value();
}

TEST(BoxPlaces, TheInboxKeepsEachColumnsPlaceThroughMarkReadASoftReloadAndAReload) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    TempHome home{TempHome::Sealing::UserKey};
    HttpFake esi;
    MailEsiFake mail(esi);
    mail.name(veteran::kPilotId, std::string(veteran::kPilot));
    mail.set_mailbox(veteran::kPilotId, veteran_mailbox());
    ServedProgram server(VANTREL_BINARY, home.home(), home.config_home(),
                         {{"VANTREL_ESI_BASE", esi.base_url()}, {"EVE_CONTACT", "pilot@example.com"}});
    ASSERT_TRUE(server.ready()) << server.failure();
    core::CharacterMap pilots;
    pilots[veteran::kPilotId] = pilot_record(veteran::kPilotId, std::string(veteran::kPilot));
    pilots[veteran::kPilotId].scopes = {"esi-mail.read_mail.v1", "esi-mail.send_mail.v1", "esi-mail.organize_mail.v1"};
    ASSERT_TRUE(core::write_character_records(core::config_copy().characters_file, pilots));

    HeadlessBrowser browser(*chromium, home.root() / "chromium-profile");
    ASSERT_TRUE(browser.ok()) << browser.error();
    ASSERT_TRUE(browser.watch_pages()) << browser.error();
    ASSERT_TRUE(set_window_size(browser, {1366, 650})) << browser.error();
    // Her older mail loaded too, so the list shows as many mails as it can (200).
    ASSERT_TRUE(browser.navigate(server.base_url() + "/mail?older=1&k=" + server.token())) << browser.error();
    const std::string drawn = "document.querySelectorAll('.mail-list tbody input[name=m]').length >= 200 &&"
                              " /Mailing list 3/.test(document.querySelector('.mail-folders').textContent)";
    ASSERT_EQ(wait_in_page(browser, drawn), "true");
    ASSERT_TRUE(browser.navigate(server.base_url() + "/mail")) << browser.error();
    ASSERT_EQ(wait_in_page(browser, drawn), "true");

    const std::pair<std::string_view, bool (*)(HeadlessBrowser&)> ways[] = {
        {"Mark read", mark_one_read}, {"a soft reload", soft_reload_page}, {"a reload", reload_page}};
    for (const auto& [way, again] : ways) {
        const auto faults = place_faults(browser, [&browser, again = again] { return again(browser); }, drawn);
        ASSERT_TRUE(faults) << way << ": " << browser.error();
        EXPECT_EQ(*faults, "[]") << "the inbox after " << way;
    }
    EXPECT_EQ(browser.evaluate("new URLSearchParams(location.search).has('note')"), "true")
        << "the page Mark read answered with is the one looked at";

    // Her last mailing list opened in a taller window, its column scrolled to
    // show it; then the window made a laptop's and the screen loaded again:
    // the column keeps the chosen folder in sight.
    ASSERT_TRUE(set_window_size(browser, {1366, 800})) << browser.error();
    ASSERT_TRUE(browser.navigate(server.base_url() + fmt::format("/mail?folder=list%3A{}", kSampleList + 3)))
        << browser.error();
    ASSERT_EQ(wait_in_page(browser, "/Mailing list 3/.test(document.querySelector('.mail-folders a.on').textContent)"),
              "true");
    ASSERT_EQ(browser.evaluate("document.querySelector('.mail-folders').scrollTop > 0"), "true")
        << "the column scrolls at 800 px high";
    ASSERT_TRUE(set_window_size(browser, {1366, 650})) << browser.error();
    ASSERT_TRUE(reload_page(browser)) << browser.error();
    const auto faults = layout_faults(browser, ".mail, .mail-bar");
    ASSERT_TRUE(faults) << browser.error();
    EXPECT_EQ(faults->find("current \\\"Mailing list 3"), std::string::npos) << *faults;
}

TEST(BoxPlaces, TheLibrarysListKeepsItsPlaceOnceItIsDrawnAgain) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    TempHome home{TempHome::Sealing::UserKey};
    boost::json::array systems;
    for (int i = 0; i < 650; ++i)
        systems.push_back(boost::json::array{fmt::format("J{:06}", 100000 + i), i % 2 ? "C2" : "C5", "",
                                             boost::json::array(), 0, "", 1});
    const boost::json::object lists{{"about", boost::json::object{{"ccp", "2025-06-01"}, {"prices", nullptr}}},
                                    {"sites", boost::json::array{boost::json::array{"Blood Raider Hideaway",
                                                                                    "Combat anomaly",
                                                                                    boost::json::array{"Null"}}}},
                                    {"systems", systems}};
    {
        auto db = app::open_library_db();
        ASSERT_TRUE(db) << db.error().text;
        ASSERT_TRUE(app::library_kept_put(*db, app::kKeptLists, json_text(lists, {.sort_keys = true})));
    }
    ServedProgram server(VANTREL_BINARY, home.home(), home.config_home());
    ASSERT_TRUE(server.ready()) << server.failure();
    HeadlessBrowser browser(*chromium, home.root() / "chromium-profile");
    ASSERT_TRUE(browser.ok()) << browser.error();
    ASSERT_TRUE(browser.watch_pages()) << browser.error();
    ASSERT_TRUE(set_window_size(browser, {1366, 650})) << browser.error();
    ASSERT_TRUE(browser.navigate(server.base_url() + "/?k=" + server.token())) << browser.error();
    ASSERT_TRUE(browser.navigate(server.base_url() + "/library?v=systems")) << browser.error();
    const std::string drawn = "!!document.querySelector('#mid tr[data-p]')";
    ASSERT_EQ(wait_in_page(browser, drawn), "true");

    const std::pair<std::string_view, bool (*)(HeadlessBrowser&)> ways[] = {{"a reload", reload_page},
                                                                           {"a soft reload", soft_reload_page}};
    for (const auto& [way, again] : ways) {
        const auto faults = place_faults(browser, [&browser, again = again] { return again(browser); }, drawn);
        ASSERT_TRUE(faults) << way << ": " << browser.error();
        EXPECT_EQ(*faults, "[]") << "the Library's list after " << way;
    }
}

}  // namespace
}  // namespace vantrel::test
