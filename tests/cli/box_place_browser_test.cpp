// The boxes of real screens that scroll on their own keep their place, in a
// laptop's window (1366 x 650) in headless Chromium on `vantrel serve`: the
// inbox of a long-time player (hundreds of mails, 14 labels of her own and 4
// mailing lists, on a loopback ESI) through the bulk bar's Mark read, the
// shell's soft reload and a reload, and the Library's list of 650 systems,
// which its own script draws once its data is in, through a reload and a soft
// reload. And what a player presses in a list stays under her pointer on the
// page the press loads: a folder, a mail's row and ticked rows in her inbox,
// and a group in the market's side column. In an inbox whose subjects wrap
// over one to seven lines, the rows around a mail opened by its subject, a
// deleted one, one the reader's own buttons acted on, and those in view when
// the ticked one is out of it stay where they stood (or close a deleted
// row's gap); a kept or current row shows whole below its list's sticky
// heading. Skips when Debian's chromium is not installed.
#include "app/library/library_store.hpp"
#include "app/server/server.hpp"
#include "base/json_text.hpp"
#include "core/db/settings.hpp"
#include "core/sde/universe_db.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "tests/support/browsed_dashboard.hpp"
#include "tests/support/headless_browser.hpp"
#include "tests/support/layout_check.hpp"
#include "tests/support/mail_esi_fake.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/place_check.hpp"
#include "tests/support/served_program.hpp"
#include "tests/support/shell_page_server.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/veteran_dashboard.hpp"
#include "tests/support/veteran_pilot.hpp"
#include "tests/support/veteran_world.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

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

// Ticks a mail in the lower half of the list's view, where the action's note
// above the page leaves it room to stay in the window, and presses Mark read;
// true once the page the action answers with has loaded.
bool mark_one_read(HeadlessBrowser& browser) {
    const size_t since = browser.events().size();
    const auto pressed = browser.evaluate(
        "(() => { const list = document.querySelector('.mail-list .scroll'), box = list.getBoundingClientRect();"
        " const row = Array.from(list.querySelectorAll('tbody tr')).find((r) => { const b = r.getBoundingClientRect();"
        "   return b.top >= box.top + box.height / 2 && b.bottom <= box.bottom; });"
        " if (!row) return false; row.querySelector('input[name=m]').checked = true;"
        " document.querySelector('.mail-bulk button[value=read]').click(); return true; })()");
    return pressed == "true" && browser.wait_for_event("Page.loadEventFired", since, 30s).has_value();
}

// Her mailbox served by the program on a loopback ESI that answers her mail
// and its changes, with a browser in a laptop's window on it, her older mail
// loaded too, so the list shows as many mails as it can (200).
class HerInbox : public ::testing::Test {
protected:
    static constexpr std::string_view kDrawn =
        "document.querySelectorAll('.mail-list tbody input[name=m]').length >= 200 &&"
        " /Mailing list 3/.test(document.querySelector('.mail-folders').textContent)";
    TempHome home{TempHome::Sealing::UserKey};
    HttpFake esi;
    MailEsiFake mail{esi};
    std::optional<ServedProgram> program;
    std::optional<HeadlessBrowser> web;

    // False, with the failure added, when the program or the browser can't start.
    bool open(const std::string& chromium, FakeMailbox box = veteran_mailbox(), std::string_view drawn = kDrawn) {
        mail.name(veteran::kPilotId, std::string(veteran::kPilot));
        mail.set_mailbox(veteran::kPilotId, std::move(box));
        program.emplace(VANTREL_BINARY, home.home(), home.config_home(),
                       ServedProgram::Env{{"VANTREL_ESI_BASE", esi.base_url()}, {"EVE_CONTACT", "pilot@example.com"}});
        if (!program->ready()) {
            ADD_FAILURE() << program->failure();
            return false;
        }
        core::CharacterMap pilots;
        pilots[veteran::kPilotId] = pilot_record(veteran::kPilotId, std::string(veteran::kPilot));
        pilots[veteran::kPilotId].scopes = {"esi-mail.read_mail.v1", "esi-mail.send_mail.v1",
                                            "esi-mail.organize_mail.v1"};
        if (!core::write_character_records(core::config_copy().characters_file, pilots)) {
            ADD_FAILURE() << "can't write her pilot";
            return false;
        }
        web.emplace(chromium, home.root() / "chromium-profile");
        if (!web->ok() || !web->watch_pages() || !set_window_size(*web, {1366, 650})) {
            ADD_FAILURE() << web->error();
            return false;
        }
        // Her older mail comes in while the page reloads itself every 2 s: on
        // a busy machine (8 browsers at once) that may take a while.
        if (!web->navigate(program->base_url() + "/mail?older=1&k=" + program->token()) ||
            (wait_in_page(*web, drawn) != "true" && wait_in_page(*web, drawn) != "true")) {
            ADD_FAILURE() << "her inbox did not draw: " << web->error();
            return false;
        }
        return true;
    }
};

TEST_F(HerInbox, KeepsEachColumnsPlaceThroughMarkReadASoftReloadAndAReload) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    ASSERT_TRUE(open(*chromium));
    HeadlessBrowser& browser = *web;
    ServedProgram& server = *program;
    const std::string drawn(kDrawn);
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

// Page expressions for her inbox's boxes and items.
constexpr std::string_view kFolders = "document.querySelector('.mail-folders')";
constexpr std::string_view kList = "document.querySelector('.mail-list .scroll')";
std::string folder_link(std::string_view name) {
    return fmt::format("Array.from(document.querySelectorAll('.mail-folders a')).find(function (a) {{"
                       " return a.textContent.indexOf('{}') >= 0; }})",
                       name);
}
std::string mail_row(std::string_view key) {
    return fmt::format("(function () {{ var c = document.querySelector('.mail-list input[name=m][value=\"{}\"]');"
                       " return c && c.closest('tr'); }})()",
                       key);
}
// The key of the mail whose row is `down` px into the list's view.
constexpr std::string_view kRowAt =
    "(function (down) { var list = document.querySelector('.mail-list .scroll'), b = list.getBoundingClientRect();"
    " var y = b.top + list.clientTop + down;"
    " var row = Array.from(list.querySelectorAll('tbody tr')).find(function (r) {"
    "   var q = r.getBoundingClientRect(); return q.top <= y && q.bottom > y; });"
    " return row ? row.querySelector('input[name=m]').value : ''; })";
// Ticks the first two mails, unread ones or read ones, whose rows show whole
// at least 100 px into the list's view; the first one's key, or with `before`
// the key of the row before it.
constexpr std::string_view kTickTwo =
    "(function (unread, before) { var list = document.querySelector('.mail-list .scroll'), b = list.getBoundingClientRect();"
    " var rows = Array.from(list.querySelectorAll('tbody tr')).filter(function (r) {"
    "   var q = r.getBoundingClientRect();"
    "   return r.classList.contains('unread') === unread && q.top >= b.top + 100 && q.bottom <= b.bottom - 60; });"
    " if (rows.length < 2) return '';"
    " rows.slice(0, 2).forEach(function (r) { r.querySelector('input[name=m]').checked = true; });"
    " return (before ? rows[0].previousElementSibling : rows[0]).querySelector('input[name=m]').value; })";
// The list is drawn and no mail change is still under way (its progress line
// reloads the page softly until the change is done).
constexpr std::string_view kListDrawn =
    "document.querySelectorAll('.mail-list tbody tr').length > 0 && !!document.querySelector('.mail-folders a.on') &&"
    " !Array.from(document.querySelectorAll('.mail-job')).some(function (j) {"
    "   return !/^Done/.test(j.textContent.trim()); })";

// What a player presses in her inbox, the column or list scrolled first (each
// box to its end, or a number of px), and with her newest mail open or not.
struct InboxPress {
    std::string what;
    WindowSize window;
    bool mail_open;
    int folders_down, list_down;   // -1 for the box's end, less than that for so many px short of it
    enum Kind { Folder, Row, MarkRead, MarkUnread, Delete } kind;
    std::string folder = {};   // the folder pressed
};

// A folder picked from the column, a mail opened from the list and a bulk
// action on ticked mails, each pressed with the mouse at the item's centre
// (the bar's button for the bulk action): the folder, the mail's row or the
// first ticked row stays where it was under the pointer on the page the
// press loads, with her newest mail open or not. The bulk bar answers to the
// list without the open mail; the list is scrolled near its end, with room
// to keep the row as the action's note moves the list down. Another
// folder's list starts at its top.
TEST_F(HerInbox, TheItemAPlayerPressesInAListStaysUnderThePointer) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    ASSERT_TRUE(open(*chromium));
    HeadlessBrowser& browser = *web;
    const std::string label10 = "Label 10 trading notes";
    const std::vector<InboxPress> presses = {
        {"a folder low in the column", {1366, 650}, false, -1, 0, InboxPress::Folder, label10},
        {"a folder low in the column", {1400, 800}, false, -1, 0, InboxPress::Folder, label10},
        {"a folder low in the column", {1250, 1000}, false, -1, 0, InboxPress::Folder, label10},
        {"a folder low in the column", {1100, 1000}, false, -1, 0, InboxPress::Folder, label10},
        {"a folder low in the column, a mail open", {1366, 650}, true, -1, 0, InboxPress::Folder, label10},
        {"another folder, the list scrolled", {1366, 650}, false, -1, 900, InboxPress::Folder, "Ops"},
        {"a mail's row 142 px into the list", {1366, 650}, false, 0, 900, InboxPress::Row},
        {"a mail's row 142 px into the list, a mail open", {1366, 650}, true, 0, 900, InboxPress::Row},
        {"Mark read, a mail open, the list near its end", {1366, 650}, true, 0, -200, InboxPress::MarkRead},
        {"Mark unread, a mail open, the list near its end", {1366, 650}, true, 0, -200, InboxPress::MarkUnread},
        {"Mark read, a mail open, the list near its end", {1100, 1000}, true, 0, -200, InboxPress::MarkRead},
        {"Mark read, the list near its end", {1366, 650}, false, 0, -200, InboxPress::MarkRead},
        // The ticked rows go: the row above them stays.
        {"Delete pressed twice, a mail open, the list near its end", {1366, 650}, true, 0, -200, InboxPress::Delete},
    };
    const std::string newest =
        browser.evaluate("document.querySelector('.mail-list tbody input[name=m]').value").value_or("\"\"");
    ASSERT_NE(newest, "\"\"");
    for (const InboxPress& p : presses) {
        const std::string what = fmt::format("{} at {}x{}", p.what, p.window.width, p.window.height);
        ASSERT_TRUE(set_window_size(browser, p.window)) << browser.error();
        const std::string open = p.mail_open ? "?open=" + std::string(boost::json::parse(newest).as_string()) : "";
        ASSERT_TRUE(browser.navigate(program->base_url() + "/mail" + open)) << what << ": " << browser.error();
        ASSERT_EQ(wait_in_page(browser, kDrawn), "true") << what;
        const auto scroll = [](std::string_view box, int down) {
            if (down >= 0) return fmt::format("{}.scrollTop = {};", box, down);
            return fmt::format("{0}.scrollTop = {0}.scrollHeight - {0}.clientHeight - {1};", box, down == -1 ? 0 : -down);
        };
        ASSERT_TRUE(browser.evaluate(scroll(kFolders, p.folders_down) + scroll(kList, p.list_down) + " true"))
            << what;
        PressedItem pressed{.ready = std::string(kListDrawn)};
        if (p.kind == InboxPress::Folder) {
            pressed.item = folder_link(p.folder);
        } else {
            const auto key =
                p.kind == InboxPress::Row
                    ? browser.evaluate(fmt::format("{}(142)", kRowAt))
                    : browser.evaluate(fmt::format("{}({}, {})", kTickTwo, p.kind == InboxPress::MarkRead ? "true" : "false",
                                                   p.kind == InboxPress::Delete ? "true" : "false"));
            ASSERT_TRUE(key && *key != "\"\"") << what << ": no row to press";
            pressed.item = mail_row(std::string(boost::json::parse(*key).as_string()));
            const std::string_view action = p.kind == InboxPress::MarkRead     ? "read"
                                            : p.kind == InboxPress::MarkUnread ? "unread"
                                                                               : "delete";
            pressed.press = p.kind == InboxPress::Row
                                ? pressed.item + ".querySelectorAll('a')[1]"
                                : fmt::format("document.querySelector('.mail-bulk button[value={}]')", action);
            // Delete asks again where it was pressed: the first press, then the check's.
            if (p.kind == InboxPress::Delete) {
                const auto at = browser.evaluate(
                    "(function () { var r = document.querySelector('.mail-bulk button[value=delete]')"
                    ".getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()");
                ASSERT_TRUE(at) << what;
                const auto xy = boost::json::parse(*at).as_array();
                for (const char* type : {"mousePressed", "mouseReleased"})
                    ASSERT_TRUE(browser.call("Input.dispatchMouseEvent", {{"type", type},
                                                                          {"x", xy[0].to_number<double>()},
                                                                          {"y", xy[1].to_number<double>()},
                                                                          {"button", "left"},
                                                                          {"clickCount", 1}}))
                        << what;
                ASSERT_EQ(browser.evaluate("/again/.test(document.querySelector('.mail-bulk button[value=delete]')"
                                           ".textContent)"),
                          "true")
                    << what << ": the first press asks again";
            }
        }
        const auto moved = pressed_item_moves(browser, pressed);
        ASSERT_TRUE(moved) << what << ": " << browser.error();
        EXPECT_EQ(*moved, "") << what;
        if (p.list_down > 0 && p.kind == InboxPress::Folder) {
            EXPECT_EQ(browser.evaluate(std::string(kList) + ".scrollTop"), "0") << what << ": another folder's list";
        }
        if (&p == &presses[0]) keep_window_shot(browser, "folder-column-click");
        if (&p == &presses[8]) keep_window_shot(browser, "inbox-mark-read-open");
    }
}

// Her mailbox as the list wraps it: 70 mails whose subjects take one to
// seven lines in the list's middle column at 1100 x 1000 (fewer in a wider
// window), from senders named at the game's longest, 12 labels and 3 mailing
// lists of her own beside.
FakeMailbox wrapped_mailbox() {
    constexpr std::string_view kWords[] = {
        "Staging", "moves", "to", "the", "Perimeter", "keepstar", "for", "the", "weekend", "fleet", "with",
        "every", "doctrine", "ship", "fitted", "and", "the", "logistics", "wing", "ready", "on", "the",
        "undock", "before", "downtime", "tonight", "so", "bring", "spare", "drones", "ammunition", "and",
        "cap", "boosters", "for", "the", "long", "jump", "route", "through", "Aridia", "and", "back"};
    constexpr size_t kLengths[] = {2, 9, 16, 23, 30, 36, 43, 5, 12, 20, 27, 33, 40};
    FakeMailbox box;
    const double newest = 1'700'000'000.0;
    for (int i = 0; i < 70; ++i) {
        FakeMail m;
        m.mail_id = 5001 + i;
        m.from = kFirstSender + i % kSenders;
        std::string subject = fmt::format("Op {:02}:", 70 - i);
        for (size_t w = 0; w < kLengths[size_t(i) % std::size(kLengths)]; ++w)
            subject += fmt::format(" {}", kWords[(w + size_t(i)) % std::size(kWords)]);
        m.subject = subject;
        m.timestamp = esi_time(newest - double(69 - i) * 3600);
        m.is_read = i % 4 != 0;
        m.labels = {1};
        if (i % 5 == 0) m.labels.push_back(101 + i % 12);
        m.recipients = {{veteran::kPilotId, domain::RecipientKind::Character}};
        m.body = fmt::format("Body of op {}", 70 - i);
        box.mails.push_back(std::move(m));
    }
    box.labels = {{1, "Inbox"}, {2, "Sent"}, {4, "[Corp]"}, {8, "[Alliance]"}};
    for (int i = 1; i <= 12; ++i) box.labels.emplace_back(100 + i, fmt::format("Label {:02} trading notes", i));
    for (int i = 1; i <= 3; ++i) box.lists.push_back({kSampleList + i, fmt::format("Mailing list {}", i)});
    return box;
}

// Page expressions and functions for the wrapped inbox's list and rows.
constexpr std::string_view kListBox = "document.querySelector('.mail-list .scroll')";
constexpr std::string_view kRowKey = "function (r) { var c = r.querySelector('input[name=m]'); return c ? c.value : ''; }";
// The row's links: 0 its sender's, 1 its subject's.
std::string row_link(std::string_view key, int n) {
    return fmt::format("(function () {{ var c = document.querySelector('.mail-list input[name=m][value=\"{}\"]');"
                       " return c && c.closest('tr').querySelectorAll('a')[{}]; }})()",
                       key, n);
}
std::string subject_link(std::string_view key) { return row_link(key, 1); }
// The key of the first mail from the `from`-th row on (rows near the list's
// end left out, so the list can scroll to keep any of them) whose subject
// takes `lines` lines; "" when none does.
constexpr std::string_view kRowOfLines =
    "(function (lines, from) { var rows = Array.from(document.querySelectorAll('.mail-list tbody tr')).slice(from, -8);"
    " var row = rows.find(function (r) { return r.querySelectorAll('a')[1].getClientRects().length === lines; });"
    " return row ? row.querySelector('input[name=m]').value : ''; })";
// Scrolls the list so the row's top stands `at` (a share of the view) down its view.
constexpr std::string_view kScrollRowTo =
    "(function (key, at) { var list = document.querySelector('.mail-list .scroll');"
    " var row = list.querySelector('input[name=m][value=\"' + key + '\"]').closest('tr');"
    " var top = list.getBoundingClientRect().top + list.clientTop;"
    " list.scrollTop += row.getBoundingClientRect().top - (top + list.clientHeight * at); return list.scrollTop; })";
constexpr std::string_view kWrappedDrawn =
    "document.querySelectorAll('.mail-list tbody input[name=m]').length >= 60 &&"
    " /Mailing list 3/.test(document.querySelector('.mail-folders').textContent)";

// Her wrapped inbox served on the loopback ESI, in a laptop's window first.
class HerWrappedInbox : public HerInbox {
protected:
    bool open_wrapped() {
        for (int64_t s = 0; s < kSenders; ++s)
            mail.name(kFirstSender + s, fmt::format("Tomas Aldermoor-Vexhollow {} of Tesserine", s + 1));
        auto chromium = find_chromium();
        return chromium && open(*chromium, wrapped_mailbox(), kWrappedDrawn);
    }
    // The inbox at `address` in a window of that size, drawn.
    bool show(WindowSize window, const std::string& address = "/mail") {
        return set_window_size(*web, window) && web->navigate(program->base_url() + address) &&
               wait_in_page(*web, kWrappedDrawn) == "true";
    }
    // The key a page expression gives ("" when it gives none).
    std::string key_of(const std::string& expression) {
        const auto text = web->evaluate(expression);
        boost::system::error_code ec;
        const auto v = text ? boost::json::parse(*text, ec) : boost::json::value();
        return !ec && v.is_string() ? std::string(v.as_string()) : std::string();
    }
    // The row's key scrolled to `at` of the list's view; false when it can't be.
    bool scroll_row_to(const std::string& key, double at) {
        return web->evaluate(fmt::format("{}('{}', {}) > 0", kScrollRowTo, key, at)).value_or("") == "true";
    }
    // A press with the mouse at the centre of what the expression names.
    bool press_at(const std::string& expression) {
        const auto at = web->evaluate(fmt::format("(function () {{ var r = ({}).getBoundingClientRect();"
                                                  " return [r.left + r.width / 2, r.top + r.height / 2]; }})()",
                                                  expression));
        if (!at) return false;
        const auto xy = boost::json::parse(*at).as_array();
        for (const char* type : {"mousePressed", "mouseReleased"})
            if (!web->call("Input.dispatchMouseEvent", {{"type", type},
                                                        {"x", xy[0].to_number<double>()},
                                                        {"y", xy[1].to_number<double>()},
                                                        {"button", "left"},
                                                        {"clickCount", 1}}))
                return false;
        return true;
    }
    // Delete's first press, which asks again where it was pressed.
    bool first_delete_press(const std::string& button) {
        return press_at(button) &&
               web->evaluate(fmt::format("/again/.test(({}).textContent)", button)).value_or("") == "true";
    }
    // The rows press on the list, the row `key` acted on.
    static PressedRows rows_press(std::string press, std::string key) {
        return {.list = std::string(kListBox), .key = std::string(kRowKey), .press = std::move(press),
                .anchor = std::move(key), .ready = std::string(kListDrawn)};
    }
    // Ticks the row's box in the page, as a click on it does.
    bool tick(const std::string& key) {
        return web->evaluate(fmt::format("(function () {{ var c = document.querySelector("
                                         "'.mail-list input[name=m][value=\"{}\"]'); c.checked = true; return true; }})()",
                                         key))
                   .value_or("") == "true";
    }
};

// A mail opened by its subject, one to seven lines long, from the middle of
// the scrolled list: the subject stays under the pointer and the rows around
// it where they stood, however far the sender's link sits from the subject's.
TEST_F(HerWrappedInbox, AMailOpenedByItsSubjectKeepsItsRowUnderThePointer) {
    if (!find_chromium()) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    ASSERT_TRUE(open_wrapped());
    for (const WindowSize window : {WindowSize{1100, 1000}, WindowSize{1366, 650}, WindowSize{1920, 1000}}) {
        for (int lines = 1; lines <= 7; ++lines) {
            const std::string what = fmt::format("a {}-line subject at {}x{}", lines, window.width, window.height);
            ASSERT_TRUE(show(window)) << what << ": " << web->error();
            const std::string key = key_of(fmt::format("{}({}, 16)", kRowOfLines, lines));
            if (key.empty()) {
                // A wider window wraps the longest subjects in fewer lines.
                EXPECT_NE(window.width, 1100) << what << ": no such subject in the list";
                continue;
            }
            ASSERT_TRUE(scroll_row_to(key, 0.4)) << what;
            PressedRows pressed = rows_press(subject_link(key), key);
            pressed.item = subject_link(key);
            const auto moved = pressed_rows_move(*web, pressed);
            ASSERT_TRUE(moved) << what << ": " << web->error();
            EXPECT_EQ(*moved, "") << what;
            if (lines == 3 && window.width == 1366) keep_window_shot(*web, "subject-3-lines-opened-1366x650");
            if (lines == 7 && window.width == 1100) keep_window_shot(*web, "subject-7-lines-opened-1100x1000");
        }
    }
    // Reached by the keyboard and opened with Enter, a five-line subject too.
    ASSERT_TRUE(show({1366, 650}));
    const std::string key = key_of(fmt::format("{}(5, 16)", kRowOfLines));
    ASSERT_FALSE(key.empty()) << "no five-line subject at 1366x650";
    ASSERT_TRUE(scroll_row_to(key, 0.4));
    PressedRows pressed = rows_press(subject_link(key), key);
    pressed.item = subject_link(key);
    pressed.by_keys = true;
    const auto moved = pressed_rows_move(*web, pressed);
    ASSERT_TRUE(moved) << web->error();
    EXPECT_EQ(*moved, "") << "a five-line subject opened with Enter at 1366x650";
}

// With a mail open, a row ticked in the middle of the list's view and the
// bulk bar's Delete pressed twice: the rows above the deleted mail stay where
// they stood and those below close its gap.
TEST_F(HerWrappedInbox, ABulkDeleteKeepsTheRowsAboveAndClosesTheGap) {
    if (!find_chromium()) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    ASSERT_TRUE(open_wrapped());
    const std::string button = "document.querySelector('.mail-bulk button[value=delete]')";
    for (const WindowSize window : {WindowSize{1100, 1000}, WindowSize{1366, 650}}) {
        for (const int lines : {3, 1}) {
            const std::string what = fmt::format("a {}-line mail deleted at {}x{}", lines, window.width, window.height);
            ASSERT_TRUE(show(window)) << what;
            const std::string opened = key_of("document.querySelector('.mail-list tbody input[name=m]').value");
            ASSERT_TRUE(show(window, "/mail?open=" + opened)) << what;
            const std::string key = key_of(fmt::format("{}({}, 10)", kRowOfLines, lines));
            ASSERT_FALSE(key.empty()) << what << ": no such subject in the list";
            ASSERT_TRUE(scroll_row_to(key, 0.45) && tick(key)) << what;
            ASSERT_TRUE(first_delete_press(button)) << what << ": the first press asks again";
            const auto moved = pressed_rows_move(*web, rows_press(button, key));
            ASSERT_TRUE(moved) << what << ": " << web->error();
            EXPECT_EQ(*moved, "") << what;
        }
    }
}

// A mail opened from the scrolled list by its sender, then the reader's own Mark unread,
// and another opened, then the reader's Delete pressed twice: the list keeps
// its place, the rows she saw where they stood (after the Delete those below
// the mail close its gap), though the reader's form answers on the list
// without the open mail.
TEST_F(HerWrappedInbox, TheReadersOwnActionsKeepTheListsPlace) {
    if (!find_chromium()) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    ASSERT_TRUE(open_wrapped());
    for (const WindowSize window : {WindowSize{1366, 650}, WindowSize{1100, 1000}, WindowSize{1920, 1080}}) {
        const std::string at = fmt::format(" at {}x{}", window.width, window.height);
        ASSERT_TRUE(show(window)) << at;
        const std::pair<std::string_view, int> actions[] = {{"unread", 2}, {"delete", 1}};
        for (const auto& [action, lines] : actions) {
            const std::string what = fmt::format("the reader's {}{}", action, at);
            const std::string key = key_of(fmt::format("{}({}, 24)", kRowOfLines, lines));
            ASSERT_FALSE(key.empty()) << what << ": no such subject in the list";
            ASSERT_TRUE(scroll_row_to(key, 0.5)) << what;
            const auto opened = pressed_rows_move(*web, rows_press(row_link(key, 0), key));
            ASSERT_TRUE(opened) << what << ": " << web->error();
            ASSERT_EQ(*opened, "") << what << ": the mail opened";
            const std::string button = fmt::format("document.querySelector('.mail-read button[value={}]')", action);
            if (action == "delete") {
                ASSERT_TRUE(first_delete_press(button)) << what << ": the first press asks again";
            }
            const auto moved = pressed_rows_move(*web, rows_press(button, key));
            ASSERT_TRUE(moved) << what << ": " << web->error();
            EXPECT_EQ(*moved, "") << what;
            EXPECT_EQ(web->evaluate("new URLSearchParams(location.search).has('open')"), "false") << what;
            if (action == "delete" && window.width == 1366) keep_window_shot(*web, "reader-delete-list-1366x650");
        }
    }
}

// A mail ticked, the list wheeled on till its row is out of view, then a
// bulk action (Mark unread, a label): the list stays where the player is
// looking, the rows in its view where they stood.
TEST_F(HerWrappedInbox, ABulkActionWithTheTickedRowOutOfViewKeepsTheRowsInView) {
    if (!find_chromium()) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    ASSERT_TRUE(open_wrapped());
    struct Case {
        WindowSize window;
        std::string_view action;
        int down, on;   // the list's place when ticking, and how far it is wheeled on
    };
    const Case cases[] = {{{1366, 650}, "unread", 550, 950},
                          {{1100, 1000}, "label", 600, 1200},
                          {{1100, 1000}, "unread", 500, 1000}};
    for (const Case& c : cases) {
        const std::string what = fmt::format("{} at {}x{}", c.action, c.window.width, c.window.height);
        ASSERT_TRUE(show(c.window)) << what;
        ASSERT_TRUE(web->evaluate(fmt::format("{}.scrollTop = {}; true", kListBox, c.down))) << what;
        const std::string key = key_of(fmt::format("{}({}.clientHeight / 2)", kRowAt, kListBox));
        ASSERT_FALSE(key.empty()) << what;
        ASSERT_TRUE(tick(key)) << what;
        if (c.action == "label") {
            ASSERT_EQ(web->evaluate("(function () { var s = document.querySelector('.mail-bulk select[name=label]');"
                                    " s.value = 'Label 04 trading notes'; return s.value !== ''; })()"),
                      "true")
                << what;
        }
        ASSERT_TRUE(web->evaluate(fmt::format("{}.scrollTop += {}; true", kListBox, c.on))) << what;
        const auto moved = pressed_rows_move(
            *web, rows_press(fmt::format("document.querySelector('.mail-bulk button[value={}]')", c.action), ""));
        ASSERT_TRUE(moved) << what << ": " << web->error();
        EXPECT_EQ(*moved, "") << what;
        if (&c == &cases[0]) keep_window_shot(*web, "bulk-ticked-out-of-view-1366x650");
    }
}

// A ticked row just below the list's sticky heading, then Mark read: the
// action's note moves the list down, and the row is kept whole below the
// heading rather than under it.
TEST_F(HerWrappedInbox, AKeptRowShowsWholeBelowTheListsHeading) {
    if (!find_chromium()) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    ASSERT_TRUE(open_wrapped());
    for (const WindowSize window : {WindowSize{1366, 650}, WindowSize{1100, 1000}}) {
        const std::string what = fmt::format("Mark read at {}x{}", window.width, window.height);
        ASSERT_TRUE(show(window)) << what;
        const std::string key = key_of(fmt::format("{}(2, 10)", kRowOfLines));
        ASSERT_FALSE(key.empty()) << what;
        // 25 px below the heading's foot (32 px high).
        ASSERT_TRUE(web->evaluate(fmt::format("{}('{}', 0) >= 0", kScrollRowTo, key)).value_or("") == "true" &&
                    web->evaluate(fmt::format("{}.scrollTop -= 57; true", kListBox)))
            << what;
        ASSERT_TRUE(tick(key)) << what;
        PressedRows pressed = rows_press("document.querySelector('.mail-bulk button[value=read]')", key);
        pressed.rows_stay = false;
        const auto moved = pressed_rows_move(*web, pressed);
        ASSERT_TRUE(moved) << what << ": " << web->error();
        EXPECT_EQ(*moved, "") << what;
        if (window.width == 1366) keep_window_shot(*web, "ticked-row-below-heading-1366x650");
    }
}

// The market's categories as a player's game has them, each with a group or
// two of items, Subsystem last with its four groups, in the universe file;
// and the ten items she looked at last, her Recent list.
void write_market_categories() {
    constexpr std::string_view kCategories[] = {
        "Accessories", "Ammunition and Charges", "Apparel", "Blueprints", "Commodity", "Deployable", "Drone",
        "Implant", "Material", "Planetary Commodities", "Ship", "Ship Equipment", "Skill", "Starbase",
        "Structure", "Structure Module"};
    std::string types, recent;
    int64_t id = 60'000'001, group = 9'000;
    const auto add = [&](std::string_view grp, std::string_view cat, int count) {
        ++group;
        for (int i = 0; i < count; ++i, ++id)
            types += fmt::format("{}({}, '{} {}', {}, '{}', 90, '{}', NULL, 1, 5.0, 1)", types.empty() ? "" : ",", id,
                                 grp, i + 1, group, grp, cat);
    };
    for (std::string_view cat : kCategories) {
        add(fmt::format("{} Goods", cat), cat, 3);
        add(fmt::format("{} Wares", cat), cat, 2);
    }
    for (std::string_view grp : {"Core Subsystem", "Defensive Subsystem", "Offensive Subsystem", "Propulsion Subsystem"})
        add(grp, "Subsystem", 4);
    auto universe = core::open_universe_db(core::universe_db_path());
    ASSERT_TRUE(universe) << universe.error().text;
    ASSERT_TRUE(universe->exec(fmt::format("INSERT OR REPLACE INTO type_info VALUES {};", types)));
    boost::json::array last;
    for (int64_t i = 0; i < 10; ++i) last.emplace_back(60'000'001 + i * 7);
    ASSERT_TRUE(core::setting_set(core::config()->db_file, "market_recent", last));
}

// Her market browser, the whole dashboard served in this process over the
// long-time player's world (her items on the market in the universe file)
// and the market's categories.
class HerMarket : public VeteranDashboardTest {
protected:
    void SetUp() override {
        VeteranDashboardTest::SetUp();
        write_market_categories();
    }
};

// The market's side column scrolls in a laptop's window once the item list
// is drawn beside it: scrolled to its end, with the list scrolled too, the
// last category picked with the mouse stays where it was under the pointer
// as it opens, and the list, now the category's items, starts at its top.
TEST_F(HerMarket, TheGroupPickedInTheSideColumnStaysUnderThePointer) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    ASSERT_TRUE(open_browsed_dashboard(site, browser, *chromium, env.home().root() / "chromium-profile"));
    ASSERT_TRUE(set_window_size(*browser, {1366, 650})) << browser->error();
    ASSERT_TRUE(browser->navigate(dashboard_address(*site, "/market"))) << browser->error();
    const std::string drawn = "!document.documentElement.innerHTML.includes('<!--loading-->') &&"
                              " !!document.querySelector('.mb-main > .scroll > table')";
    ASSERT_EQ(wait_in_page(*browser, drawn), "true");
    const std::string side = "document.querySelector('.mb-side')", list = "document.querySelector('.mb-main > .scroll')";
    ASSERT_EQ(browser->evaluate(side + ".scrollHeight > " + side + ".clientHeight + 200"), "true")
        << "the side column scrolls: "
        << browser->evaluate("JSON.stringify([" + side + ".scrollHeight, " + side + ".clientHeight, getComputedStyle(" +
                             side + ").overflowY, document.querySelector('.mb-side').textContent.slice(0, 400)])")
               .value_or("");
    ASSERT_TRUE(browser->evaluate(side + ".scrollTop = 1e6; " + list + ".scrollTop = 400; true"));
    const PressedItem pressed{
        .item = "Array.from(document.querySelectorAll('.mb-side li a')).find(function (a) {"
                " return a.querySelector('.nm').textContent.replace(/^\\W+/, '').trim() === 'Subsystem'; })",
        .ready = drawn + " && !!document.querySelector('.mb-side li.open')"};
    const auto moved = pressed_item_moves(*browser, pressed);
    ASSERT_TRUE(moved) << browser->error();
    EXPECT_EQ(*moved, "") << "Subsystem picked";
    EXPECT_EQ(browser->evaluate(list + ".scrollTop"), "0") << "the group's items";
    keep_window_shot(*browser, "market-side-pick");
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

// A list whose current row is taller than what its view shows below the
// table's sticky heading, far down the list: the page opens with the row's
// top just below the heading, none of it under the heading.
TEST(BoxPlaces, ACurrentRowShowsFromItsTopBelowItsListsHeading) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    TempHome home{TempHome::Sealing::UserKey};
    std::string rows;
    for (int i = 1; i <= 40; ++i)
        rows += fmt::format("<tr{}><td>Row {}</td><td>{} h</td></tr>", i == 30 ? " class=\"sel tall\"" : "", i, i);
    const std::string page = "<style>.tall-list { height: 240px; overflow: auto; } .tall-list td { height: 28px; }"
                             " .tall-list tr.tall td { height: 225px; }</style>"
                             "<section class=\"panel\"><div class=\"tall-list\"><table><thead><tr><th>Name</th>"
                             "<th>When</th></tr></thead><tbody>" +
                             rows + "</tbody></table></div></section>";
    ShellPageServer server("/pi", "pi", [&page] { return page; });
    ASSERT_EQ(server.failure(), "");
    HeadlessBrowser browser(*chromium, home.root() / "chromium-profile");
    ASSERT_TRUE(browser.ok()) << browser.error();
    ASSERT_TRUE(browser.watch_pages()) << browser.error();
    ASSERT_TRUE(set_window_size(browser, {1366, 650})) << browser.error();
    ASSERT_TRUE(browser.navigate(server.origin() + "/pi?k=" + app::session_token())) << browser.error();
    const auto at = browser.evaluate(
        "(async function () { await document.fonts.ready;"
        " for (var f = 0; f < 2; ++f) await new Promise(function (r) { requestAnimationFrame(r); });"
        " var list = document.querySelector('.tall-list'), row = list.querySelector('tr.sel');"
        " var head = list.querySelector('th').getBoundingClientRect(), r = row.getBoundingClientRect();"
        " return [Math.round(r.top - head.bottom), list.scrollTop > 0]; })()");
    ASSERT_TRUE(at) << browser.error();
    EXPECT_EQ(*at, "[0,true]") << "the current row's top, in px below the heading's foot, and whether the list scrolled";
}

}  // namespace
}  // namespace vantrel::test
