// The gank watch page's script in a real browser: headless Chromium on a
// loopback page holding the rendered page, with the gank watch routes answered
// by a fake. The name filter, the Allow button, the panel poll with its fresh
// rows and flash, and the settings form, each as the player uses them. The
// 10-second poll and the reload delays are caught instead of waited for. Skips
// when chromium is not installed.
#include "app/gankwatch/gank_watch_page.hpp"
#include "tests/support/gank_world.hpp"
#include "tests/support/headless_browser.hpp"
#include "tests/support/http_fake.hpp"

#include <boost/json/serialize.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kNotice =
    "<div id=\"notice\" hidden><span class=\"notice-text\"></span></div><script>window.notice = (m, a) => { "
    "document.querySelector('.notice-text').textContent = m; document.getElementById('notice').hidden = false; "
    "window.__action = a; };</script>";

// Keeps the page's timers: the poll is run by hand, reloads are only noted.
constexpr std::string_view kTimers =
    "const realTimeout = window.setTimeout.bind(window); window.__sleep = (ms) => new Promise((r) => realTimeout(r, ms));"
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
        if (!browser->ok() || !browser->watch_pages()) return false;
        if (!browser->call("Page.addScriptToEvaluateOnNewDocument", {{"source", kTimers}})) return false;
        return browser->navigate(site.base_url() + "/gankers");
    }
    std::string eval(const std::string& js) { return browser->evaluate(js).value_or("no answer"); }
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
        "window.__polls[0][0](); await window.__sleep(400); "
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
        "await window.__sleep(400); return [busy, b.isConnected, b.disabled, "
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
                     "await window.__sleep(400); return [document.querySelector('.notice-text')"
                     ".textContent, window.__reloads]; })()"),
              R"(["Saved.",[1200]])");
    const auto settings = p.site.requests_to("POST", "/gankers/settings");
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings[0].body,
              "enabled=1&center=Hub&jumps=1&days=30&alert_jumps=3&alert_hours=2&char=2112000001");
    EXPECT_EQ(p.eval("(async () => { const b = document.querySelector('[data-gw-apply]'); b.click(); const t = "
                     "b.textContent; await window.__sleep(400); return [t, b.disabled, "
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

}  // namespace
}  // namespace vantrel::test
