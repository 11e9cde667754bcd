// The shell in a real browser: headless Chromium against the running dashboard.
// Every page loads without a script exception, a console error or a
// content-security-policy violation; the fonts load; the script's palette,
// sorting, notices and soft reload work; a screenshot is kept under the build
// folder (test-artifacts/). Skips when Debian's chromium is not installed.
#include "app/readmodel/finance_reads.hpp"
#include "core/db/db.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "core/storage/seal.hpp"
#include "domain/finance/finance_summary.hpp"
#include "tests/support/headless_browser.hpp"
#include "tests/support/served_program.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <map>
#include <set>

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
using namespace std::chrono_literals;

// Routes of features still to come that the shell script already asks for; they
// answer 404 until then (the script ignores failed polls). Strike each one off
// as its feature lands.
const std::set<std::string> kRoutesOfLaterFeatures = {};

// Pictures of pilots come from the game's image server, which these tests never reach.
constexpr std::string_view kImageServer = "https://images.evetech.net/";

// A missing key and a value that is not a string both give an empty string, so the event loop can
// compare fields without checking each one's shape first.
std::string str(const json::object& o, std::string_view key) {
    const json::value* v = o.if_contains(key);
    return v && v->is_string() ? std::string(v->get_string()) : std::string();
}
// Returns a reference either into the event or to a static empty object, so the result stays valid
// after the call, and an event without params simply has no fields.
const json::object& params_of(const json::object& ev) {
    static const json::object none;
    const json::value* p = ev.if_contains("params");
    return p && p->is_object() ? p->get_object() : none;
}

// The owner hash is built from the id, so pilots with different ids get different hashes: 90000001
// gives "h90000001".
core::Character pilot(int64_t id, std::string name, std::string account, bool main = false) {
    core::Character c;
    c.character_id = id;
    c.name = std::move(name);
    c.owner_hash = "h" + std::to_string(id);
    c.account = std::move(account);
    c.main = main;
    return c;
}

// One long scenario in which order matters: the records and the database are filled before the
// server starts, the page watchers are in place before the first navigation, and later steps use
// what earlier ones left in the page. The collected browser events are judged only at the end, so
// they cover the whole run.
TEST(ShellInBrowser, PagesRunTheShellWithoutErrors) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";

    // Declared first and therefore destroyed last: the browser and the server, both given paths
    // from this home, go away before it does.
    TempHome home(TempHome::Sealing::UserKey);
    core::CharacterMap pilots;
    // The mix covers two pilots sharing an account, one in another account and one with an empty
    // account name; only the first is marked as main.
    for (auto c : {pilot(90000001, "Alpha Trader", "Main", true), pilot(90000002, "Beta Hauler", "Main"),
                   pilot(90000003, "Gamma Miner", "Alt account"), pilot(90000004, "Delta Scout", "")})
        pilots[c.character_id] = c;
    ASSERT_TRUE(core::write_character_records(core::config_copy().characters_file, pilots));
    // A wallet archive of a few days, so the finances page draws its charts.
    const std::string today = app::today_utc_date_f64();
    {
        // The inner scope destroys this handle before the server process is started on the same
        // home.
        auto db = core::open_db(core::db_path());
        ASSERT_TRUE(db) << db.error().text;
        std::string sql;
        // Day 0 is today and the loop walks back three more days. For d = 0 the row has net worth
        // 2e9, journal id 1 and bounty 2e6; for d = 3 it has 2.3e9, id 4 and 5e6. Using d + 1
        // keeps the journal ids distinct.
        for (int d = 0; d < 4; ++d) {
            const std::string day = domain::shift_date(today, -d);
            sql += fmt::format("INSERT INTO networth VALUES ('{0}', 90000001, {1}, 1e9, 0, 0);"
                               "INSERT INTO journal (id, character_id, date, ref_type, amount) VALUES "
                               "({2}, 90000001, '{0}T10:00:00Z', 'bounty_prizes', {3});",
                               day, 2e9 + d * 1e8, d + 1, 1e6 * (d + 2));
        }
        ASSERT_TRUE(db->exec(sql));
    }

    ServedProgram server(VANTREL_BINARY, home.home(), home.config_home());
    // Fatal, since each later step needs the base address and the token of a running server.
    ASSERT_TRUE(server.ready()) << server.failure();

    HeadlessBrowser browser(*chromium, home.root() / "chromium-profile");
    ASSERT_TRUE(browser.ok()) << browser.error();
    // This comes before the first navigation so that the first load is observed as well. The
    // scripts below rely on __clock, __fetches and __csp being present in the page.
    ASSERT_TRUE(browser.watch_pages() && browser.install_page_clock()) << browser.error();

    // The first load brings the token in the address, as the program prints it.
    ASSERT_TRUE(browser.navigate(server.base_url() + "/?k=" + server.token())) << browser.error();
    // Leaves the page time to run its start-up scripts while browser messages are being processed;
    // the checks that follow look at the result of that work.
    browser.pump(1500ms);
    // evaluate answers with the value as JSON text, which is why an expected string carries its
    // own quotes. An address of "/" with no query means that the k parameter is gone.
    EXPECT_EQ(browser.evaluate("location.pathname + location.search"), "\"/\"") << "the token left the address";
    // Joining the three typeof results tests three globals in one round trip; a missing one would
    // put "undefined" into the joined text.
    EXPECT_EQ(browser.evaluate("typeof copyText + typeof notice + typeof softReload"),
              "\"functionfunctionfunction\"");
    // The backslashes are doubled for C++, so the page sees \d\d:\d\d. An element still empty
    // because the clock script has not run fails the pattern.
    EXPECT_EQ(browser.evaluate("/^\\d\\d:\\d\\d$/.test(document.querySelector('[data-eve-clock]').textContent)"),
              "true");
    // The script returns a promise, and the comparison is with its resolved value. Only faces with
    // status loaded count, so a declared but unused or failed face would be missing from the list.
    // "600 700" is a single face declared for a range of weights, hence three entries for four
    // weights.
    EXPECT_EQ(browser.evaluate("document.fonts.ready.then(() => Array.from(document.fonts)"
                               ".filter(f => f.status === 'loaded').map(f => f.weight).sort())"),
              R"(["400","500","600 700"])");

    // The picture for the closing note, before the script is put through its paces.
    {
        // The DevTools protocol returns the picture as base64 text in the data field, so it has to
        // be decoded before it is written.
        auto shot = browser.call("Page.captureScreenshot", {{"format", "png"}}, 20s);
        ASSERT_TRUE(shot) << browser.error();
        auto png = core::base64_decode(str(*shot, "data"));
        ASSERT_TRUE(png);
        // The folder sits beside the tested binary, so it stays after the temporary home is gone.
        const fs::path dir = fs::path(VANTREL_BINARY).parent_path() / "test-artifacts";
        fs::create_directories(dir);
        std::ofstream(dir / "shell-dashboard.png", std::ios::binary) << *png;
        // Checked after writing, so a picture in the wrong format is still on disk to look at.
        EXPECT_TRUE(png->starts_with("\x89PNG"));
    }

    // The palette: Ctrl+K opens it; typing filters screens, pilots and the fleet
    // entry at once, and asks the Library 120 ms after the last key, on the
    // page's clock, which the test steps.
    EXPECT_EQ(browser.evaluate(
                  "(function () {"
                  "  __clock.hold();"
                  "  document.dispatchEvent(new KeyboardEvent('keydown', {key: 'k', ctrlKey: true, bubbles: true}));"
                  "  var q = document.getElementById('palette-q');"
                  "  q.value = 'fl';"
                  "  q.dispatchEvent(new Event('input', {bubbles: true}));"
                  "  return [!document.getElementById('palette').hidden, document.activeElement === q,"
                  "          Array.from(document.querySelectorAll('#palette-list li span')).map(s => s.textContent)];"
                  "})()"),
              R"([true,true,["Fleet overview","Flip finder","Invite all to fleet","Search items for \"fl\"","Market for \"fl\""]])");
    // The clock has been held since before "fl" was typed, so the delay is counted exactly: after
    // 119 ms no request has been sent, and one more millisecond makes 120 and sends a single one.
    // The clock is released and the fetches are awaited before returning, so that the answer does
    // not arrive in the middle of the next step.
    EXPECT_EQ(browser.evaluate("(async () => {"
                               "  const asked = () => __fetches.sent.filter((u) => u.startsWith('/library/find?'));"
                               "  await __clock.advance(119); const early = asked(); await __clock.advance(1);"
                               "  const then = asked(); __clock.release(); await __fetches.settled();"
                               "  return [early, then]; })()",
                               60s),
              R"([[],["/library/find?q=fl"]])");
    // The whole script runs without yielding, so the names read here come from the immediate
    // filter and not from a Library answer. No screen matches "beta", which leaves one pilot and
    // the two search entries. Escape is sent after the list is read and must hide the palette.
    EXPECT_EQ(browser.evaluate(
                  "(function () {"
                  "  var q = document.getElementById('palette-q');"
                  "  q.value = 'beta';"
                  "  q.dispatchEvent(new Event('input', {bubbles: true}));"
                  "  var items = Array.from(document.querySelectorAll('#palette-list li span')).map(s => s.textContent);"
                  "  q.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}));"
                  "  return [items, document.getElementById('palette').hidden];"
                  "})()"),
              R"([["Beta Hauler","Search items for \"beta\"","Market for \"beta\""],true])");

    // Sorting: numbers with magnitude suffixes and a minus sign, dashes last both ways.
    EXPECT_EQ(browser.evaluate(
                  "(function () {"
                  "  var t = document.createElement('table'); t.className = 'sortable';"
                  "  var h = t.createTHead().insertRow();"
                  "  ['Item', 'Price'].forEach(x => { var th = document.createElement('th'); th.textContent = x; h.appendChild(th); });"
                  "  var b = t.createTBody();"
                  "  [['a', '12.3M'], ['b', '\u2014'], ['c', '4.5B'], ['d', '\u22123'], ['e', '1,234.5']].forEach(r => {"
                  "    var tr = b.insertRow(); r.forEach(v => { tr.insertCell().textContent = v; }); });"
                  "  document.querySelector('main.content').appendChild(t);"
                  "  var th = h.cells[1];"
                  "  var read = () => Array.from(b.rows).map(r => r.cells[0].textContent).join('');"
                  "  th.click(); var first = read() + ' ' + th.className;"
                  "  th.click(); var second = read() + ' ' + th.getAttribute('aria-sort');"
                  "  return [first, second];"
                  "})()"),
              R"(["caedb desc","deacb ascending"])");

    // Notices take text only, and an action link only to a path of this origin.
    EXPECT_EQ(browser.evaluate(
                  "(function () {"
                  "  notice('<img src=x onerror=alert(1)>', {href: 'https://evil.example/', label: 'Go'});"
                  "  var t = document.querySelector('.notice-text'), a = document.querySelector('.notice-action');"
                  "  var first = [t.textContent, t.children.length, a.hidden];"
                  "  notice('Open access', {href: '/access', label: 'EVE access'});"
                  "  return [first, [a.hidden, a.getAttribute('href'), a.textContent, document.getElementById('notice').hidden]];"
                  "})()"),
              R"([["<img src=x onerror=alert(1)>",0,true],[false,"/access","EVE access",false]])");

    // A soft reload swaps the content and keeps the frame and the page's own state.
    ASSERT_EQ(browser.evaluate("(async () => { window.__kept = 1; softReload(); return await __fetches.settled(); })()",
                               60s),
              "true");
    // The marker on window survives only if the document was not loaded anew. The sortable table
    // was appended by the sorting step and is not part of the served page, so its absence proves
    // that the content really was replaced; the panel shows that the new content arrived.
    EXPECT_EQ(browser.evaluate("[window.__kept, !!document.querySelector('main.content .panel'),"
                               " !document.querySelector('main.content table.sortable')]"),
              "[1,true,true]");

    // The finances page has to stay last, because the tooltip step below works on the page this
    // loop leaves open.
    const std::vector<std::string> pages = {"/flips?tab=orders", "/character/90000001/skills", "/mail", "/access",
                                            "/map", "/lp", "/character/90000001/wallet", "/industry?tab=make",
                                            "/finances"};
    for (const auto& p : pages) {
        ASSERT_TRUE(browser.navigate(server.base_url() + p)) << browser.error();
        browser.pump(1200ms);
        // Comparing the address catches a redirect to some other page, which could otherwise pass
        // the two checks below.
        EXPECT_EQ(browser.evaluate("location.pathname + location.search"), "\"" + p + "\"");
        // Read on every page before moving on, because each full navigation starts with a new
        // window object.
        EXPECT_EQ(browser.evaluate("window.__csp"), "[]") << p;
        EXPECT_EQ(browser.evaluate("!!document.querySelector('.rail a.on[aria-current=page]')"), "true") << p;
    }

    // On the finances page (the last one loaded) the pointer over today's column
    // of "Earnings by source" shows that day's tooltip.
    {
        // The chart is scrolled into view before it is measured, since the pointer event takes
        // viewport coordinates, the same system getBoundingClientRect uses. A point at 99 % of the
        // width falls in the last column, which is today's; half the height keeps it inside the
        // plot.
        auto at = browser.evaluate(
            "(function () { var ch = document.querySelector('[data-chart]'); ch.scrollIntoView({block: 'center'});"
            "  var r = ch.querySelector('.chart-plot').getBoundingClientRect();"
            "  return [r.left + 0.99 * r.width, r.top + r.height / 2]; })()");
        ASSERT_TRUE(at) << browser.error();
        // to_number is used on the parsed pair because a whole coordinate arrives as a JSON
        // integer and a fractional one as a double; it accepts both.
        const json::array xy = json::parse(*at).as_array();
        // The event goes through the browser's own input handling, so hit testing chooses the
        // element under the pointer as it would for a real mouse.
        ASSERT_TRUE(browser.call("Input.dispatchMouseEvent", {{"type", "mouseMoved"},
                                                              {"x", xy.at(0).to_number<double>()},
                                                              {"y", xy.at(1).to_number<double>()}}))
            << browser.error();
        // The first span of the tooltip holds the day. If it is missing the script returns an
        // empty string, so the comparison fails with a readable value instead of a script error.
        // The heading confirms that the first chart on the page is the intended one.
        EXPECT_EQ(browser.evaluate("(function () { var ch = document.querySelector('[data-chart]');"
                                   "  var tip = ch.querySelector('.tooltip'), s = tip.querySelector('span');"
                                   "  return [ch.closest('section').querySelector('h2').textContent, !tip.hidden,"
                                   "          s ? s.textContent : '']; })()"),
                  "[\"Earnings by source\",true,\"" + today + "\"]");
    }

    // What the browser saw along the way.
    std::map<std::string, std::string> urls;   // request id -> address
    // Faults are gathered and not asserted one at a time, so a single run reports them all.
    std::vector<std::string> faults;
    std::set<std::string> later_routes_asked, fonts_loaded;
    const std::string origin = server.base_url();
    // Events are read in the order they were stored: a request must be noted in urls before its
    // failure can be given an address.
    for (const auto& ev : browser.events()) {
        const std::string method = str(ev, "method");
        const json::object& pr = params_of(ev);
        if (method == "Network.requestWillBeSent") {
            const json::value* req = pr.if_contains("request");
            // A redirect reuses the request id, so the entry then holds the latest address.
            if (req && req->is_object()) urls[str(pr, "requestId")] = str(req->get_object(), "url");
        } else if (method == "Runtime.exceptionThrown") {
            faults.push_back("exception: " + json::serialize(pr));
        } else if (method == "Runtime.consoleAPICalled") {
            const std::string type = str(pr, "type");
            // Warnings count as faults too; plain log and info messages do not.
            if (type == "error" || type == "assert" || type == "warning") faults.push_back("console: " + json::serialize(pr));
        } else if (method == "Log.entryAdded") {
            const json::value* e = pr.if_contains("entry");
            if (!e || !e->is_object()) continue;
            const json::object& entry = e->get_object();
            // Failed loads show as network errors; the answers are judged below.
            if (str(entry, "level") == "error" && str(entry, "source") != "network")
                faults.push_back("log: " + json::serialize(entry));
        } else if (method == "Network.responseReceived") {
            const json::value* res = pr.if_contains("response");
            if (!res || !res->is_object()) continue;
            const json::object& r = res->get_object();
            const std::string url = str(r, "url");
            // Answers from other origins, such as the image server, are not judged here.
            if (!url.starts_with(origin)) continue;
            const std::string target = url.substr(origin.size());
            // For "/library/find?q=fl" the path is "/library/find". Without a question mark find
            // returns npos and the whole target is kept.
            const std::string path = target.substr(0, target.find('?'));
            const int64_t status = r.at("status").to_number<int64_t>();
            // Status and type must both be right for a font to count, and the set makes repeated
            // loads across pages count once.
            if (path.starts_with("/static/fonts/") && status == 200 && str(r, "mimeType") == "font/woff2")
                fonts_loaded.insert(path);
            if (status < 400) continue;
            // An address is excused only when it is listed and answers exactly 404; with the list
            // empty, every status from 400 up is a fault.
            if (status == 404 && kRoutesOfLaterFeatures.count(path)) later_routes_asked.insert(path);
            else faults.push_back("answer " + std::to_string(status) + " for " + target);
        } else if (method == "Network.loadingFailed") {
            // A failure event carries the request id but no address. An id never seen gives an
            // empty address, which matches no exception below and is still reported unless the
            // load was canceled.
            const std::string url = urls[str(pr, "requestId")];
            const json::value* canceled = pr.if_contains("canceled");
            if (url.starts_with(kImageServer)) continue;
            if (canceled && canceled->is_bool() && canceled->get_bool()) continue;   // a superseded Library search
            faults.push_back("load failed: " + url + " " + json::serialize(pr));
        }
    }
    // The lambda is called on the spot to build the message, and the stream is evaluated only when
    // the expectation fails.
    EXPECT_TRUE(faults.empty()) << [&] {
        std::string all;
        for (const auto& f : faults) all += f + "\n";
        return all;
    }();
    // Equality works in both directions: a font that was never fetched fails, and so does an
    // additional one.
    EXPECT_EQ(fonts_loaded, (std::set<std::string>{"/static/fonts/inter-400.woff2", "/static/fonts/inter-500.woff2",
                                                   "/static/fonts/inter-600.woff2"}));
    // A listed route that the script no longer requests fails here, so the list cannot keep stale
    // entries.
    EXPECT_EQ(later_routes_asked, kRoutesOfLaterFeatures) << "the script asks every listed route";
}

}  // namespace
}  // namespace vantrel::test
