// The inbox's frame in a real browser, around what an action leaves above it:
// headless Chromium over the real shell and style sheet, the mail page drawn
// from the mail store of a long-time player (veteran_mail) and of a pilot who
// sorts her mail into 14 labels. After Mark read the answer's note and the
// change's progress line come above the three columns; the frame then still
// fits the window (no scroll bar on the content area, the columns' feet above
// the status bar), the list keeps its width, and the rows the player was
// looking at stay in view, lower only by what came above. And in the folder
// column, a folder's name and its count share one line wherever both fit a
// space apart. Skips when Debian's chromium is not installed.
#include "app/mail/mail_page.hpp"
#include "app/mail/mail_store.hpp"
#include "app/pagekit/page_cache.hpp"
#include "app/pagekit/query_note.hpp"
#include "app/server/server.hpp"
#include "app/server/workers.hpp"
#include "app/shell/page_frame.hpp"
#include "core/esi/esi_clock.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "domain/mail/mail_list.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/headless_browser.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/layout_check.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/served_router.hpp"
#include "tests/support/shell_content_page.hpp"
#include "tests/support/shell_page_server.hpp"
#include "tests/support/veteran_mail.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Where the list is scrolled to before and after, as a player reading down it leaves it.
constexpr int kListScrolled = 300;

// The frame as drawn now, the list scrolled to kListScrolled: its top, the
// Subject column's width, whether the content area scrolls, the columns' feet
// and the status bar's top, the room the lines above the frame take (each
// line's height with its margins and the column's gap after it), and every row whose whole
// height shows in the list's box (its index and top, its height).
constexpr std::string_view kFrameNow = R"JS((async function () {
  var content = document.querySelector('main.content'), frame = document.querySelector('.mail');
  var list = document.querySelector('.mail-list > .scroll'), bar = document.querySelector('.statusbar');
  if (!content || !frame || !list || !bar) return 'no frame';
  list.scrollTop = SCROLLED;
  await new Promise(function (r) { requestAnimationFrame(function () { requestAnimationFrame(r); }); });
  var gap = parseFloat(getComputedStyle(content).rowGap) || 0, room = 0;
  content.querySelectorAll(':scope > .alert, :scope > .mail-job').forEach(function (e) {
    var s = getComputedStyle(e);
    room += e.getBoundingClientRect().height + parseFloat(s.marginTop) + parseFloat(s.marginBottom) + gap;
  });
  var subject = Array.from(list.querySelectorAll('thead th')).find(function (th) { return th.textContent.trim() === 'Subject'; });
  var head = list.querySelector('thead').getBoundingClientRect(), box = list.getBoundingClientRect();
  var rows = [];
  list.querySelectorAll('tbody tr').forEach(function (tr, i) {
    var r = tr.getBoundingClientRect();
    if (r.top >= head.bottom - 0.5 && r.bottom <= box.top + list.clientHeight + 0.5) rows.push([i, r.top, r.height]);
  });
  var feet = 0;
  frame.querySelectorAll(':scope > .mail-box').forEach(function (b) { feet = Math.max(feet, b.getBoundingClientRect().bottom); });
  return {top: frame.getBoundingClientRect().top, subject: subject ? subject.getBoundingClientRect().width : -1,
          scrolls: content.scrollHeight > content.clientHeight + 0.5, height: content.scrollHeight, shown: content.clientHeight,
          feet: feet, status: bar.getBoundingClientRect().top, room: room, scrolled: list.scrollTop, rows: rows};
})())JS";

// What a player sees wrong in the frame now (`now`) against the same list
// before the lines came above it (`before`), as texts.
std::vector<std::string> frame_faults(const boost::json::object& before, const boost::json::object& now) {
    auto num = [](const boost::json::object& o, std::string_view k) { return o.at(k).to_number<double>(); };
    std::vector<std::string> out;
    if (now.at("scrolls").as_bool())
        out.push_back(fmt::format("the content area scrolls: {} px in {}", num(now, "height"), num(now, "shown")));
    if (num(now, "feet") > num(now, "status") + 0.5)
        out.push_back(fmt::format("the columns' feet at {} px, under the status bar at {}", num(now, "feet"), num(now, "status")));
    if (std::abs(num(now, "subject") - num(before, "subject")) > 0.5)
        out.push_back(fmt::format("the Subject column {} px wide, {} before", num(now, "subject"), num(before, "subject")));
    if (num(now, "scrolled") != num(before, "scrolled"))
        out.push_back(fmt::format("the list scrolled to {}, {} before", num(now, "scrolled"), num(before, "scrolled")));
    const double room = num(now, "room") - num(before, "room");
    const double moved = num(now, "top") - num(before, "top");
    if (moved > room + 0.5 || moved < -0.5)
        out.push_back(fmt::format("the frame moved {} px, the lines above it take {}", moved, room));
    // The rows the player saw: each lower by what came above and no more, and
    // as high as it was (not wrapped onto more lines); the middle one (where she
    // ticked) and those above it still in the list's box.
    const boost::json::array& seen = before.at("rows").as_array();
    const boost::json::array& shown = now.at("rows").as_array();
    if (seen.empty()) out.push_back("no row in view before");
    for (size_t i = 0; i < seen.size(); ++i) {
        const boost::json::array& row = seen[i].as_array();
        const auto same = std::find_if(shown.begin(), shown.end(),
                                       [&](const boost::json::value& r) { return r.as_array()[0] == row[0]; });
        if (same == shown.end()) {
            if (i <= seen.size() / 2) out.push_back(fmt::format("row {} out of the list's view", row[0].to_number<int>()));
            continue;
        }
        const boost::json::array& after = same->as_array();
        const double shift = after[1].to_number<double>() - row[1].to_number<double>();
        if (shift > room + 0.5 || shift < -0.5 || std::abs(after[2].to_number<double>() - row[2].to_number<double>()) > 0.5)
            out.push_back(fmt::format("row {} moved {} px and is {} px high ({} before); the lines above take {}",
                                      row[0].to_number<int>(), shift, after[2].to_number<double>(),
                                      row[2].to_number<double>(), room));
    }
    return out;
}

// Each folder of the column whose name and count don't sit as they should:
// the name on no more lines than it needs beside its count with a space's gap
// (4 px) between them (one line where both fit the link's width), and the
// count whole on one line beside the name's first line and clear of it. The
// lines a name needs are found by breaking it at spaces, as the browser does,
// each piece measured in the link's type, a pixel short of its room so that
// rounding never counts against the page.
constexpr std::string_view kFolderFaults = R"JS((function () {
  var out = [];
  var links = document.querySelectorAll('.mail-folders a');
  if (!links.length) return ['no folder'];
  links.forEach(function (a) {
    var count = a.querySelector(':scope > span'), text = a.firstChild;
    if (!count || !text || text.nodeType !== 3) { out.push('a folder without its name and count'); return; }
    var name = text.textContent.trim(), s = getComputedStyle(a);
    // A piece of the name measured in the link's own type, on one line.
    var pen = document.createElement('span');
    pen.style.cssText = 'position:absolute;visibility:hidden;white-space:nowrap';
    a.appendChild(pen);
    var width = function (t) { pen.textContent = t; return pen.getBoundingClientRect().width; };
    var c = count.getBoundingClientRect();
    var room = a.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight) - 4 - c.width - 1;
    var needed = 1, line = '';
    name.split(' ').forEach(function (word) {
      var longer = line ? line + ' ' + word : word;
      if (line && width(longer) > room) { ++needed; line = word; } else line = longer;
    });
    pen.remove();
    var range = document.createRange();
    range.selectNodeContents(text);
    var lines = Array.from(range.getClientRects()).filter(function (r) { return r.width > 0.5; });
    var tops = lines.map(function (r) { return Math.round(r.top); }).filter(function (t, i, all) { return all.indexOf(t) === i; });
    if (tops.length > needed)
      out.push(name + ' on ' + tops.length + ' lines beside its count ' + count.textContent + ', where ' + needed + ' would do');
    var lineHigh = parseFloat(s.lineHeight) || c.height;
    if (c.height > lineHigh * 1.5) out.push(name + "'s count " + count.textContent + ' on two lines');
    var first = lines.filter(function (r) { return Math.round(r.top) === tops[0]; });
    if (!first.length) return;
    var end = Math.max.apply(null, first.map(function (r) { return r.right; }));
    if (Math.abs(c.bottom - first[0].bottom) > 2) out.push(name + "'s count not beside the name's first line");
    if (c.left - end < 3) out.push(name + "'s count " + (c.left - end).toFixed(1) + ' px from the name');
  });
  return out.slice(0, 12);
})())JS";

// A pilot who sorts her mail: 14 labels of her own named as "Label 07 trading
// notes" (22 characters), 4 mailing lists and 64 mails over them, a quarter unread.
void fill_sorted_mailbox(int64_t pilot, double now) {
    auto boxes = app::lock_mailboxes();
    app::PilotMailbox& box = (*boxes)[pilot];
    box.labels = {{1, "Inbox", 0}, {2, "Sent", 0}, {4, "[Corp]", 0}, {8, "[Alliance]", 0}};
    for (int i = 0; i < 14; ++i) box.labels.push_back({100 + i, fmt::format("Label {:02} trading notes", i), 0});
    box.lists = {{145'000'001, "Jita Traders"}, {145'000'002, "Incursion Fleet"}, {145'000'003, "Wormhole Chains"},
                 {145'000'004, "Industry Circle"}};
    std::vector<domain::MailHeader> headers;
    for (int64_t i = 0; i < 64; ++i) {
        domain::MailHeader h{.character_id = pilot, .mail_id = 600'000 + i, .from = 2112000001,
                             .subject = fmt::format("Sorted mail {} about the next fleet", i),
                             .timestamp = esi_time(now - 3600.0 * static_cast<double>(i)), .is_read = i % 4 != 0,
                             .labels = {1, 100 + i % 14}, .recipients = {{pilot}}};
        if (i % 8 == 0) h.recipients = {{145'000'001 + i / 8 % 4, domain::RecipientKind::MailingList}};
        headers.push_back(std::move(h));
    }
    box.unread_total = 16;
    domain::upsert_mail_headers(box.headers, std::move(headers));
    box.synced_at = now;
    box.older_done = true;
}

struct Page {
    std::string path, content;
};

class MailFrame : public ::testing::Test {
protected:
    HttpFake esi;
    EsiTempHome env{esi.base_url()};
    app::ForegroundRender foreground;
    std::vector<Page> pages;
    std::unique_ptr<ServedRouter> site;
    std::unique_ptr<HeadlessBrowser> browser;
    std::string origin;

    void SetUp() override {
        const double now = static_cast<double>(std::time(nullptr));
        serve_universe(esi);
        core::CharacterMap pilots;
        for (int64_t id : {veteran::kPilotId, veteran::kSecondPilotId}) {
            serve_pilot(esi, full_pilot(id, now));
            pilots[id] = pilot_record(id, id == veteran::kPilotId ? "Ana Pilot" : "Ben Pilot");
            pilots[id].scopes = {std::string(app::kReadMailScope), std::string(app::kSendMailScope),
                                 std::string(app::kOrganizeMailScope)};
        }
        const fs::path file = core::config()->characters_file;
        fs::create_directories(file.parent_path());
        ASSERT_TRUE(core::write_character_records(file, pilots));
        *app::lock_mail_change_job() = std::nullopt;
    }
    void TearDown() override {
        browser.reset();
        site.reset();
        app::join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 20s);
        app::lock_mailboxes()->clear();
        *app::lock_mail_change_job() = std::nullopt;
    }

    // The mail page for the query, with the note an action's answer carries
    // above it (none when empty), served at `path`.
    void add_page(std::string path, const app::QueryMap& query, std::string_view note = {}) {
        std::string content = note.empty() ? std::string() : app::render_query_note({{"note", std::string(note)}});
        pages.push_back({std::move(path), content + app::render_mail_page(query)});
    }
    // A change of one mail just finished: the page shows its "Done: …" line.
    static void finish_a_change() {
        *app::lock_mail_change_job() = app::MailChangeJob{{app::MailChange::SetRead{true}}, 1, 1, 0, {}, false, app::mail_now()};
    }

    void serve() {
        app::Router router;
        for (const Page& p : pages)
            router.get(p.path, [&p](app::Request, const app::ServerState& state) -> app::Reply {
                return app::shell_page_render(state, "mail", p.path, std::nullopt, std::nullopt, std::nullopt, p.content);
            });
        auto served = serve_with_shell(std::move(router));
        ASSERT_TRUE(served) << served.error();
        site = std::move(*served);
        origin = fmt::format("http://127.0.0.1:{}", site->port());
        browser = std::make_unique<HeadlessBrowser>(*find_chromium(), env.home().root() / "chromium-profile");
        ASSERT_TRUE(browser->ok()) << browser->error();
        ASSERT_TRUE(browser->watch_pages()) << browser->error();
    }
    std::string address(std::string_view path) const { return origin + std::string(path) + "?k=" + app::session_token(); }

    // The frame at `path` in the window, measured by kFrameNow.
    boost::json::object frame_at(std::string_view path) {
        if (!browser->navigate(address(path))) {
            ADD_FAILURE() << path << ": " << browser->error();
            return {};
        }
        const std::string script = std::string(kFrameNow).replace(std::string(kFrameNow).find("SCROLLED"), 8,
                                                                  std::to_string(kListScrolled));
        const auto now = browser->evaluate(script);
        if (!now) {
            ADD_FAILURE() << path << ": " << browser->error();
            return {};
        }
        boost::json::value v = boost::json::parse(*now);
        if (!v.is_object()) {
            ADD_FAILURE() << path << ": " << *now;
            return {};
        }
        return v.as_object();
    }

};

// The long-time player's inbox after Mark read: the answer's note, the
// change's "Done" line, or both, above the columns; and the same with a mail
// of hers open in the reader. In a laptop's window, in the smaller ones of
// small laptops (their browser's window under 600 px high) and in a tall one.
TEST_F(MailFrame, FitsTheWindowWithTheNoteAndProgressLineAboveIt) {
    if (!find_chromium()) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    const double now = core::esi_now();
    veteran::fill_veteran_mailboxes(now);
    const std::string opened = fmt::format("/characters/{}/mail/{}", veteran::kPilotId, veteran::kOpenedMail);
    esi.reply("GET", opened, FakeReply::json(200, veteran::veteran_opened_mail_json(now)));
    esi.reply("PUT", opened, FakeReply::text(204, ""));
    const app::QueryMap open = {{"open", fmt::format("{}:{}", veteran::kPilotId, veteran::kOpenedMail)}};
    constexpr std::string_view kNote = "Marking read 1 mails.";
    add_page("/mail/inbox", {});
    add_page("/mail/noted", {}, kNote);
    finish_a_change();
    add_page("/mail/done", {});
    add_page("/mail/both", {}, kNote);
    // Opening her mail marks it read: these come last, so the list is the same in the others.
    *app::lock_mail_change_job() = std::nullopt;
    add_page("/mail/open", open);
    finish_a_change();
    add_page("/mail/open-both", open, kNote);
    ASSERT_NE(pages[1].content.find(kNote), std::string::npos);
    ASSERT_NE(pages[2].content.find("Done: "), std::string::npos);
    ASSERT_EQ(pages[4].content.find("Done: "), std::string::npos);
    ASSERT_NE(pages[5].content.find("mail-read\"><h3>"), std::string::npos) << "her mail open";
    serve();

    for (WindowSize window : {WindowSize{1366, 650}, WindowSize{1400, 1000}, WindowSize{1366, 600}, WindowSize{1366, 580},
                              WindowSize{1280, 560}}) {
        const std::string named = fmt::format("{}x{}", window.width, window.height);
        ASSERT_TRUE(set_window_size(*browser, window)) << browser->error();
        const boost::json::object plain = frame_at("/mail/inbox"), with_open = frame_at("/mail/open");
        ASSERT_FALSE(plain.empty() || with_open.empty());
        EXPECT_EQ(frame_faults(plain, plain), std::vector<std::string>{}) << "the inbox alone at " << named;
        for (const auto& [path, before] : {std::pair{"/mail/noted", &plain}, {"/mail/done", &plain},
                                           {"/mail/both", &plain}, {"/mail/open-both", &with_open}}) {
            const boost::json::object after = frame_at(path);
            ASSERT_FALSE(after.empty()) << path;
            EXPECT_EQ(frame_faults(*before, after), std::vector<std::string>{}) << path << " at " << named;
            if ((window.height == 650 || window.height == 560) && std::string_view(path).ends_with("both"))
                keep_window_shot(*browser, fmt::format("mail-{}-{}", std::string_view(path).substr(6), named));
        }
    }
}

// The folder column of a pilot with 14 labels of her own and 4 mailing lists,
// and the long-time player's, at each width the column changes at.
TEST_F(MailFrame, AFoldersNameAndCountShareALineWhereTheyFit) {
    if (!find_chromium()) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    const double now = core::esi_now();
    fill_sorted_mailbox(veteran::kPilotId, now);
    add_page("/mail/sorted", {{"pilot", std::to_string(veteran::kPilotId)}});
    ASSERT_NE(pages[0].content.find("Label 13 trading notes"), std::string::npos);
    app::lock_mailboxes()->clear();
    veteran::fill_veteran_mailboxes(now);
    add_page("/mail/veteran", {});
    serve();
    for (int width : {1920, 1400, 1251, 1250, 1100}) {
        ASSERT_TRUE(set_window_width(*browser, width)) << browser->error();
        for (std::string_view path : {"/mail/sorted", "/mail/veteran"}) {
            ASSERT_TRUE(browser->navigate(address(path))) << browser->error();
            EXPECT_EQ(browser->evaluate(std::string(kFolderFaults)).value_or(browser->error()), "[]")
                << path << " at " << width << " px";
            if (width == 1400 || width == 1920)
                keep_window_shot(*browser, fmt::format("mail-folders-{}-{}", path.substr(6), width));
        }
    }
}

}  // namespace
}  // namespace vantrel::test
