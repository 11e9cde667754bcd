// The gank watch page's script in a real browser: headless Chromium on a
// loopback page holding the rendered page, with the gank watch routes answered
// by a fake. The name filter, the Allow button, the panel poll with its fresh
// rows and flash, and the settings form, each as the player uses them. The
// 10-second poll and the reload delays are caught instead of waited for. Then
// the page under `vantrel serve` with its jobs running, where "Sync contacts
// now" waits for the sweep's round. Skips when chromium is not installed.
#include "app/gankwatch/gank_watch_page.hpp"
#include "app/gankwatch/zkill_client.hpp"
#include "core/storage/config.hpp"
#include "core/storage/seal.hpp"
#include "tests/support/gank_world.hpp"
#include "tests/support/headless_browser.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/reply_gate.hpp"
#include "tests/support/served_program.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::test {
namespace {

namespace json = boost::json;
using namespace std::chrono_literals;

constexpr std::string_view kNotice =
    "<div id=\"notice\" hidden><span class=\"notice-text\"></span></div><script>window.notice = (m, a) => { "
    "document.querySelector('.notice-text').textContent = m; document.getElementById('notice').hidden = false; "
    "window.__action = a; };</script>";

// Keeps the page's timers: the poll is run by hand, reloads are only noted. The
// page clock's request watch (installed first) tells when an answer is in.
constexpr std::string_view kTimers =
    "window.__polls = []; window.__reloads = []; window.setInterval = (f, ms) => { window.__polls.push([f, ms]); return 1; };"
    "window.setTimeout = (f, ms) => { window.__reloads.push(ms); return 1; };";

std::string panel(std::string_view latest, std::string_view rows) {
    return fmt::format("<div class=\"gw-alert\" data-latest=\"{}\" data-where=\"Hub\"><table><tbody>{}</tbody></table></div>",
                       latest, rows);
}

struct BrowserPage {
    GankWorld w;
    HttpFake site;
    std::optional<HeadlessBrowser> browser;

    // Two gankers and a name marked by hand and one allowed, around Hub.
    std::string render() {
        w.add_pilot(2112000001, "Ann");
        domain::Cfg cfg = w.watching();
        cfg.manual = {{98300001, domain::Kind::corporation, "Grabbers", -10}};
        cfg.never = {91000009};
        w.save_cfg(cfg);
        w.esi.on("POST", "/universe/names", [](const FakeRequest&) {
            return FakeReply::json(200, R"([{"id":91000001,"name":"Abby Gank","category":"character"},)"
                                        R"({"id":91000002,"name":"Zed Killer","category":"character"},)"
                                        R"({"id":98200001,"name":"Red Corp","category":"corporation"},)"
                                        R"({"id":98200002,"name":"Blue Corp","category":"corporation"},)"
                                        R"({"id":91000009,"name":"Quiet Guy","category":"character"}])");
        });
        w.store_kill({1, w.ago(600), kL2, 1e6, {{91000001, 98200001, 0}}});
        w.store_kill({2, w.ago(7200), kHub, 1e6, {{91000002, 98200002, 0}}});
        w.store_kill({3, w.ago(5400), kHub, 1e6, {{91000002, 98200002, 0}}});
        return "<!doctype html><html><body>" + std::string(kNotice) + app::render_gank_watch() + "</body></html>";
    }

    bool open(const std::string& chromium) {
        site.reply("GET", "/gankers", FakeReply::text(200, render()).with_header("Content-Type", "text/html; charset=utf-8"));
        browser.emplace(chromium, w.env.home.root() / "chromium-profile");
        if (!browser->ok() || !browser->watch_pages() || !browser->install_page_clock()) return false;
        if (!browser->call("Page.addScriptToEvaluateOnNewDocument", {{"source", kTimers}})) return false;
        return browser->navigate(site.base_url() + "/gankers");
    }
    // Bounded generously: the evaluations wait for the fake's answers.
    std::string eval(const std::string& js) {
        return browser->evaluate(js, std::chrono::seconds(60)).value_or("no answer");
    }
};

TEST(GankWatchInBrowser, TheFilterPollAndButtonsWorkAsThePlayerUsesThem) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    BrowserPage p;
    p.site.reply_sequence("GET", "/gankers/alerts",
                          {FakeReply::text(200, panel("", "<tr data-last=\"2025-03-01T11:50:00Z\"></tr>")),
                           FakeReply::text(200, panel("2025-03-01T11:59:00Z", "<tr data-last=\"2025-03-01T11:59:00Z\"></tr>"
                                                                             "<tr data-last=\"\"></tr>")),
                           FakeReply::text(200, panel("2025-03-01T11:59:00Z", "<tr data-last=\"2025-03-01T11:59:00Z\"></tr>"))});
    p.site.reply_sequence("POST", "/gankers/never",
                          {FakeReply::json(200, R"({"ok":true,"message":"Allowed: never marked. Its contact is being removed."})"),
                           FakeReply::json(200, R"({"ok":false,"message":"Couldn't <b>save</b>."})"),
                           FakeReply::text(500, "")});
    p.site.reply("POST", "/gankers/settings", FakeReply::json(200, R"({"ok":true,"message":"Saved."})"));
    p.site.reply("POST", "/gankers/apply",
                 FakeReply::json(200, R"({"ok":false,"message":"Ann: allow contacts.","href":"/access","label":"EVE access"})"));
    ASSERT_TRUE(p.open(*chromium)) << p.browser->error();

    // The filter: every part of a row's key counts; the count speaks of the gankers.
    const std::string search =
        "(q) => { const s = document.getElementById('gw-search'); s.value = q; s.dispatchEvent(new Event('input')); "
        "return [Array.from(document.querySelectorAll('tr[data-gw-name]')).filter((t) => !t.hidden).map((t) => "
        "t.getAttribute('data-gw-name')), document.getElementById('gw-count').textContent]; }";
    EXPECT_EQ(p.eval("(" + search + ")(' AB ')"), R"([["abby gank|red corp","grabbers"],"1 of 2 match"])");
    EXPECT_EQ(p.eval("(" + search + ")('blue')"), R"([["zed killer|blue corp"],"1 of 2 match"])");
    EXPECT_EQ(p.eval("(" + search + ")('')"),
              R"([["zed killer|blue corp","abby gank|red corp","grabbers","quiet guy"],"most ganks first"])");

    // The poll, once every 10 s: rows newer than the page's opening stay fresh; only a newer latest flashes.
    EXPECT_EQ(p.eval("window.__polls.map((x) => x[1])"), "[10000]");
    const std::string poll_and_read =
        "window.__polls[0][0](); await __fetches.settled(); "
        "const live = document.getElementById('gw-live'); "
        "return [Array.from(document.querySelectorAll('#gw-alerts tr')).map((t) => t.className), "
        "live.classList.contains('gw-flash'), /^updated \\d\\d:\\d\\d:\\d\\d, every 10 s$/.test("
        "document.getElementById('gw-updated').textContent)];";
    const std::string poll = "(async () => { " + poll_and_read + " })()";
    EXPECT_EQ(p.eval(poll), R"([[""],false,true])");
    EXPECT_EQ(p.eval(poll), R"([["gw-fresh",""],true,true])");
    EXPECT_EQ(p.eval("document.getElementById('gw-live').classList.remove('gw-flash'), 1"), "1");
    EXPECT_EQ(p.eval(poll), R"([["gw-fresh"],false,true])");

    // Allow: the row goes when it worked; otherwise the button comes back.
    const std::string allow =
        "(async () => { const b = document.querySelector('[data-gw-never]'); b.click(); const busy = b.disabled; "
        "await __fetches.settled(); return [busy, b.isConnected, b.disabled, "
        "document.querySelector('.notice-text').textContent, document.querySelectorAll('[data-gw-never]').length]; })()";
    EXPECT_EQ(p.eval(allow), R"([true,false,true,"Allowed: never marked. Its contact is being removed.",1])");
    EXPECT_EQ(p.eval(allow), R"([true,true,false,"Couldn't <b>save</b>.",1])");
    EXPECT_EQ(p.eval("document.querySelectorAll('.notice-text b').length"), "0");
    EXPECT_EQ(p.eval(allow), R"([true,true,false,"Error 500",1])");
    const auto nevers = p.site.requests_to("POST", "/gankers/never");
    ASSERT_EQ(nevers.size(), 3u);
    EXPECT_EQ(nevers[0].body, "id=91000002&on=1");

    // The settings form posts its fields and reloads after 1.2 s; Sync shows the access link and reloads after 1.5 s.
    EXPECT_EQ(p.eval("(async () => { document.getElementById('gw-form').requestSubmit(); "
                     "await __fetches.settled(); return [document.querySelector('.notice-text')"
                     ".textContent, window.__reloads]; })()"),
              R"(["Saved.",[1200]])");
    const auto settings = p.site.requests_to("POST", "/gankers/settings");
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings[0].body,
              "enabled=1&center=Hub&jumps=1&days=30&alert_jumps=3&alert_hours=2&char=2112000001");
    EXPECT_EQ(p.eval("(async () => { const b = document.querySelector('[data-gw-apply]'); b.click(); const t = "
                     "b.textContent; await __fetches.settled(); return [t, b.disabled, "
                     "document.querySelector('.notice-text').textContent, window.__action, window.__reloads]; })()"),
              R"(["Syncing…",true,"Ann: allow contacts.",{"href":"/access","label":"EVE access"},[1200,1500]])");
    // The sound box remembers its choice for the next visit.
    EXPECT_EQ(p.eval("(() => { const b = document.getElementById('gw-sound'); const was = b.checked; b.click(); "
                     "const on = localStorage.getItem('vantrel.gw.sound'); b.click(); "
                     "return [was, on, localStorage.getItem('vantrel.gw.sound')]; })()"),
              R"([false,"1","0"])");
    for (const auto& event : p.browser->events())
        EXPECT_NE(event.at("method").as_string(), "Runtime.exceptionThrown") << boost::json::serialize(event);
}

// What the page lives through, kept in session storage across reloads: each
// load, each swap of the content (the shell's soft reload) and each text the
// notice shows, with the time in milliseconds.
constexpr std::string_view kPageDiary = R"JS((function () {
  const note = (what) => { try { const d = JSON.parse(sessionStorage.getItem('diary') || '[]');
    d.push([Date.now(), what]); sessionStorage.setItem('diary', JSON.stringify(d)); } catch (e) {} };
  note('load');
  document.addEventListener('DOMContentLoaded', () => {
    const text = document.querySelector('#notice .notice-text');
    if (text) new MutationObserver(() => note('notice ' + text.textContent)).observe(text, { childList: true, characterData: true, subtree: true });
    const content = document.querySelector('main.content');
    if (content) new MutationObserver(() => note('swap')).observe(content, { childList: true });
  });
})();)JS";

// The condition of a busy home: two pilots, the jobs running, and another
// round (the sweep's, the live feed's, or one an action started) holding the
// marking lock while one pilot's contact write takes its time. The player
// presses "Sync contacts now" then: its round waits, and meanwhile the page's
// newer data is ready. The page must stay as it is, the button saying
// "Syncing…", until the answer comes; the answer's message is shown, and the
// page reloads 1.5 s later. The held write is answered once the test has seen
// all that. Newer data is told to the page's next poll by the test: the
// server's own refresh of a page comes twenty seconds after its render at the
// soonest (more on a busy machine), too near ESI's thirty seconds for the held
// write to wait for.
TEST(GankWatchInBrowser, SyncWaitingBehindAnotherRoundShowsItsMessageBeforeTheReload) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    GankWorld w{TempHome::Sealing::UserKey};
    w.env.clock.set_now(core::unix_now_f64());
    w.add_pilot(2112000001, "Ann");
    w.add_pilot(2112000002, "Bea");
    w.save_cfg(w.watching());
    w.store_kill({1, w.ago(7200), kHub, 1e6, {{91000002, 98200002, 0}}});
    w.store_kill({2, w.ago(5400), kHub, 1e6, {{91000002, 98200002, 0}}});
    // Bea's first contact write is answered once the test has seen the page
    // waiting behind it; the rest at once.
    auto bea_writes = std::make_shared<std::atomic<int>>(0);
    ReplyGate bea_first;
    w.esi.on("POST", "/characters/2112000002/contacts", [bea_writes, &bea_first](const FakeRequest&) {
        if ((*bea_writes)++ == 0) bea_first.pass();
        return FakeReply::json(204, "");
    });
    ServedProgram server(VANTREL_BINARY, w.env.home.home(), w.env.home.config_home(),
                         ServedProgram::Env{{"VANTREL_NO_JOBS", "0"},
                                            {"VANTREL_ESI_BASE", w.esi.base_url()},
                                            {"EVE_CONTACT", "pilot@example.com"},
                                            {std::string(app::kZkillSiteBaseVar), w.env.zkill.base_url() + "/zkb"},
                                            {std::string(app::kR2z2FeedBaseVar), w.env.zkill.base_url() + "/r2z2/ephemeral"}});
    ASSERT_TRUE(server.ready()) << server.failure();
    HeadlessBrowser browser(*chromium, w.env.home.root() / "chromium-profile");
    ASSERT_TRUE(browser.ok()) << browser.error();
    ASSERT_TRUE(browser.watch_pages()) << browser.error();
    ASSERT_TRUE(browser.call("Page.addScriptToEvaluateOnNewDocument", {{"source", std::string(kPageDiary)}}));
    ASSERT_TRUE(browser.navigate(server.base_url() + "/gankers?k=" + server.token())) << browser.error();
    const auto diary = [&]() -> std::string {
        boost::system::error_code ec;
        const auto text = boost::json::parse(browser.evaluate("sessionStorage.getItem('diary') || '[]'").value_or("\"[]\""), ec);
        return !ec && text.is_string() ? std::string(text.as_string()) : "[]";
    };

    // Allowing a pilot starts a round of its own; it is held up at Bea's write.
    const auto allowed = server.send("POST", "/gankers/never", {"Content-Type: application/x-www-form-urlencoded"},
                                     "id=91000009&on=1");
    ASSERT_TRUE(allowed && allowed->status == 200) << (allowed ? allowed->body : "no answer");
    for (int i = 0; i < 600 && *bea_writes == 0; ++i) browser.pump(std::chrono::milliseconds(100));
    ASSERT_EQ(*bea_writes, 1) << "the first round never wrote Bea's contacts";
    ASSERT_EQ(browser.evaluate("document.querySelector('[data-gw-apply]').click(), 1"), "1");
    const size_t clicked = browser.events().size();
    ASSERT_TRUE(
        browser.call("Fetch.enable", {{"patterns", json::array{json::object{{"urlPattern", "*/snap/fresh*"}}}}}));
    const auto poll = browser.wait_for_event("Fetch.requestPaused", clicked, 60s);
    ASSERT_TRUE(poll) << "the page never asked whether newer data is ready";
    ASSERT_TRUE(browser.call(
        "Fetch.fulfillRequest",
        {{"requestId", browser.events()[*poll].at("params").at("requestId")},
         {"responseCode", 200},
         {"responseHeaders", json::array{json::object{{"name", "Content-Type"}, {"value", "application/json"}}}},
         {"body", core::base64_encode(R"({"newer":true,"building":false,"offline":false})")}}))
        << browser.error();
    ASSERT_TRUE(browser.call("Fetch.disable"));

    // Waiting: newer data comes ready (Ann is marked now) and the page holds still.
    const std::string waiting =
        "(() => { const b = document.querySelector('[data-gw-apply]'), n = document.getElementById('snap-note'); "
        "return [b.textContent, b.disabled, n ? n.textContent : 'no note', document.getElementById('notice').hidden]; })()";
    std::string seen;
    for (int i = 0; i < 120; ++i) {
        browser.pump(std::chrono::milliseconds(500));
        seen = browser.evaluate(waiting).value_or("no answer");
        if (seen.find("Newer data is ready") != std::string::npos || seen.find("Syncing") == std::string::npos) break;
    }
    EXPECT_EQ(seen, R"(["Syncing…",true,"Newer data is ready. Reload",true])") << diary();
    EXPECT_EQ(diary().find("swap"), std::string::npos) << "the page changed under the waiting button: " << diary();

    // The answer: its message, then the reload 1.5 s after it.
    bea_first.open();
    const auto reloaded = [&] {
        const std::string d = diary();
        const size_t shown = d.find("notice");
        return shown != std::string::npos && d.find("\"load\"", shown) != std::string::npos;
    };
    for (int i = 0; i < 120 && !reloaded(); ++i) browser.pump(std::chrono::milliseconds(500));
    boost::system::error_code ec;
    const auto kept = boost::json::parse(diary(), ec);
    ASSERT_FALSE(ec) << diary();
    std::vector<std::string> what;
    std::optional<int64_t> shown_at, reloaded_at;
    for (const auto& entry : kept.as_array()) {
        const std::string said(entry.as_array().at(1).as_string());
        const int64_t at = entry.as_array().at(0).to_number<int64_t>();
        what.push_back(said);
        if (said.starts_with("notice ") && !shown_at) shown_at = at;
        if (said == "load" && shown_at && !reloaded_at) reloaded_at = at;
    }
    EXPECT_EQ(what, (std::vector<std::string>{"load", "notice 1 contacts added, 0 standings changed, 0 removed.", "load"}));
    ASSERT_TRUE(shown_at && reloaded_at) << diary();
    EXPECT_GE(*reloaded_at - *shown_at, 1400) << "shown for the 1.5 s before the reload";
}

}  // namespace
}  // namespace vantrel::test
