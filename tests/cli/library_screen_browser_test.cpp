// The Library screen in a real browser: headless Chromium against `vantrel
// serve`, whose library.db keeps a lists text of thirty entries over the ten
// lists. One site carries markup meant to run (an image with onerror, an svg
// with onload, an autofocus with onfocus) in its name, title, waves and cells;
// none of it may become an element, an attribute or a dialog. The tests walk
// search, filters, sorting, keys, marks and the address; the second one waits
// through a refresh that runs and a state that isn't an object, then draws a
// long list in pages; the third walks a long list with the arrow keys from a
// row clicked in it. Skips when chromium is not installed.
#include "app/library/library_store.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "core/storage/seal.hpp"
#include "base/json_text.hpp"
#include "tests/support/golden_text.hpp"
#include "tests/support/headless_browser.hpp"
#include "tests/support/layout_check.hpp"
#include "tests/support/served_program.hpp"
#include "tests/support/shell_content_page.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace vantrel::test {
namespace {

namespace json = boost::json;
using namespace std::chrono_literals;

constexpr std::string_view kHostile = "Evil <img src=x onerror=alert(1)> Den";

// Keeps the lists text where the rebuild would have put it.
void keep_lists(const json::value& lists) {
    auto db = app::open_library_db();
    ASSERT_TRUE(db) << db.error().text;
    ASSERT_TRUE(app::library_kept_put(*db, app::kKeptLists, json_text(lists, {.sort_keys = true})));
}

// Runs `body` in the page as an async function with a few helpers: L the
// Library's root, all(selector) its matches, texts(selector) their texts,
// type(text) (typing, then the page's clock stepped through the search's
// pause), click(selector[, n]), answered() (once the page's requests are
// answered and taken in) and to_end(element) (scrolled to its end, once the
// page has had the scroll). Bounded generously: some wait for the server.
std::string in_page(HeadlessBrowser& browser, std::string_view body) {
    const std::string script = fmt::format(
        "(async function () {{"
        "  const L = document.querySelector('.lib');"
        "  const all = (s) => Array.from(L.querySelectorAll(s));"
        "  const texts = (s) => all(s).map((e) => e.textContent);"
        "  const type = async (t) => {{ __clock.hold(); const q = L.querySelector('#q'); q.value = t;"
        "    q.dispatchEvent(new Event('input', {{bubbles: true}})); await __clock.next(); __clock.release(); }};"
        "  const click = (s, n) => all(s)[n || 0].click();"
        "  const answered = () => __fetches.settled();"
        "  const to_end = async (el) => {{ const was = el.scrollTop;"
        "    const scrolled = new Promise((done) => el.addEventListener('scroll', done, {{once: true}}));"
        "    el.scrollTop = el.scrollHeight; if (el.scrollTop !== was) await scrolled; }};"
        "  {}"
        "}})()",
        body);
    auto got = browser.evaluate(script, 60s);
    return got ? *got : "failed: " + browser.error();
}

// Opens a Library address and waits until the lists are drawn.
void open_library(HeadlessBrowser& browser, const ServedProgram& server, std::string_view address) {
    ASSERT_TRUE(browser.navigate(server.base_url() + std::string(address))) << browser.error();
    ASSERT_EQ(in_page(browser, "return await __clock.until(() => !!L.lib);"), "true") << address;
}

void press(HeadlessBrowser& browser, std::string_view key, std::string_view code, int key_code) {
    for (const char* type : {"keyDown", "keyUp"})
        ASSERT_TRUE(browser.call("Input.dispatchKeyEvent", {{"type", type}, {"key", key}, {"code", code},
                                                            {"windowsVirtualKeyCode", key_code}}))
            << browser.error();
}

// Answers the request the browser holds for the Fetch domain: status and body,
// or on to the server when `status` is 0.
void answer_held(HeadlessBrowser& browser, const json::object& paused, int status, std::string_view body) {
    const json::object& params = paused.at("params").as_object();
    if (status == 0) {
        ASSERT_TRUE(browser.call("Fetch.continueRequest", {{"requestId", params.at("requestId")}})) << browser.error();
        return;
    }
    ASSERT_TRUE(browser.call("Fetch.fulfillRequest",
                             {{"requestId", params.at("requestId")},
                              {"responseCode", status},
                              {"responseHeaders", json::array{json::object{{"name", "Content-Type"},
                                                                           {"value", "application/json"}}}},
                              {"body", core::base64_encode(body)}}))
        << browser.error();
}

// Waits for the next request the browser holds.
std::optional<json::object> next_held(HeadlessBrowser& browser, size_t& since, std::chrono::milliseconds limit) {
    auto at = browser.wait_for_event("Fetch.requestPaused", since, limit);
    if (!at) return std::nullopt;
    since = *at + 1;
    return browser.events()[*at];
}

struct ServedLibrary {
    TempHome home{TempHome::Sealing::UserKey};
    std::optional<ServedProgram> server;
    std::optional<HeadlessBrowser> browser;

    // Serves `lists` and signs the browser in.
    void start(const std::string& chromium, const json::value& lists) {
        keep_lists(lists);
        server.emplace(VANTREL_BINARY, home.home(), home.config_home());
        ASSERT_TRUE(server->ready()) << server->failure();
        browser.emplace(chromium, home.root() / "chromium-profile");
        ASSERT_TRUE(browser->ok()) << browser->error();
        ASSERT_TRUE(browser->watch_pages() && browser->install_page_clock()) << browser->error();
        ASSERT_TRUE(browser->navigate(server->base_url() + "/?k=" + server->token())) << browser->error();
    }
};

TEST(LibraryScreenInBrowser, SearchFiltersSortingKeysMarksAndTheAddress) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    ServedLibrary lib;
    // A marked mission the Library no longer lists.
    ASSERT_TRUE(core::setting_set(core::db_path(), "mission_marks",
                                  json::parse(R"~({"Gone Mission (Level 2)":{"at":"2025-01-01","mark":"fav","note":"kept"}})~")));
    lib.start(*chromium, json::parse(golden_text("cli/library_screen_lists.json")));
    ASSERT_FALSE(HasFatalFailure());
    HeadlessBrowser& browser = *lib.browser;
    const ServedProgram& server = *lib.server;

    // The index: the markup's texts, one tab a list with its count, the sites matrix, the cards.
    open_library(browser, server, "/library");
    EXPECT_EQ(in_page(browser,
                      "const q = L.querySelector('#q');"
                      "return [q.placeholder, q.getAttribute('aria-label'), document.activeElement === q,"
                      "  L.querySelector('#tabs').getAttribute('aria-label'), L.querySelector('#say').textContent,"
                      "  L.querySelector('.view').className, texts('#tabs button')];"),
              R"~(["Search everything: an ore, a gas, a site, an enemy, a wormhole code, a system, a mission",)~"
              R"~("Search the Library",true,"Lists","","view home bare",["Index","Ore 4","Moon ore 2","Ice 1","Gas 2",)~"
              R"~("Planetary 2","Sites 6","Wormholes 4","J-systems 3","Missions 5","Guides 2"]])~");
    EXPECT_EQ(in_page(browser, "return [texts('#mx th'), texts('#mx tbody tr').slice(0, 2),"
                               "  all('#mx button[style]')[0].getAttribute('style'), texts('#home > section > h3')];"),
              R"~([["","All","High","Low","Null","Wormhole"],["Combat anomaly3121","DED complex11"],)~"
              R"~("background:rgba(76, 141, 255, 0.04)",["Sites 6","Ore 4","Gas 2","Moon ore 2","Ice 1","Planetary 2",)~"
              R"~("Missions 5","Wormholes 4","J-systems 3","Guides 2"]])~");

    // Searching: a word found nowhere; a word only in a wave, with its snippet row.
    EXPECT_EQ(in_page(browser, "await type('zzqx'); return [texts('#mid p'), texts('#tabs button')[0]];"),
              R"~([["Nothing in the Library matches. Try fewer or shorter words."],"All results"])~");
    EXPECT_EQ(in_page(browser, "await type('Coreli guardian');"
                               "return [texts('#mid h3'), all('#mid tr[data-p]').map((r) => r.dataset.p),"
                               "  L.querySelector('#mid tr.why').textContent,"
                               "  all('#mid tr.why mark').map((m) => m.textContent)];"),
              R"~([["Sites 1"],["Serpentis Hideaway"],)~"
              R"~("… rpentis, Battleship, 2, 1, 2024-03-05, Wave 1, 3, Coreli Guardian Agent, spawns the next wave, 1, )~"
              R"~(Kinetic, 60, Thermal, 40, Thermal, Serpentis Hideaway, 1  …",)~"
              R"~(["Coreli","Guardian"]])~");

    // Escape twice: the open entry closes and the search stays; then the search goes.
    EXPECT_EQ(in_page(browser, "click('#mid tr[data-p]'); return [L.querySelector('#page h2').textContent, location.search];"),
              R"~(["Serpentis Hideaway","?v=sites&p=Serpentis+Hideaway&q=Coreli+guardian"])~");
    press(browser, "Escape", "Escape", 27);
    EXPECT_EQ(in_page(browser, "return [L.querySelector('.view').className, L.querySelector('#q').value, location.search];"),
              R"~(["view home bare","Coreli guardian","?q=Coreli+guardian"])~");
    press(browser, "Escape", "Escape", 27);
    EXPECT_EQ(in_page(browser, "return [L.querySelector('#q').value, texts('#tabs button')[0], location.search,"
                               "  document.activeElement.id];"),
              R"~(["","Index","","q"])~");

    // Two values of one filter restored from the address are alternatives; a second filter narrows.
    open_library(browser, server, "/library?v=sites&f=Space:Low&f=Space:Null");
    EXPECT_EQ(in_page(browser, "return [L.querySelector('#bar b').textContent, texts('#bar .chip'),"
                               "  all('#mid tr[data-p]').map((r) => r.dataset.p), texts('#fac h4')];"),
              R"~(["3 sites",["Low ✕","Null ✕"],["Serpentis Hideaway","Angel Hideaway","Angel Cartel Naval Shipyard"],)~"
              R"~(["Kind","Space","Faction","Biggest ship","Weak to"]])~");
    EXPECT_EQ(in_page(browser, "click('#fac button[data-f=\"Faction\"][data-x=\"Angel Cartel\"]');"
                               "return [all('#mid tr[data-p]').map((r) => r.dataset.p), location.search,"
                               "  texts('#fac button[data-f=\"Space\"]')];"),
              R"~([["Angel Hideaway","Angel Cartel Naval Shipyard"],)~"
              R"~("?v=sites&f=Space%3ALow&f=Space%3ANull&f=Faction%3AAngel+Cartel",["Low 1","Null 2"]])~");

    // A number column sorts descending first, then ascending; empty cells stay last both ways.
    open_library(browser, server, "/library?v=wh");
    EXPECT_EQ(in_page(browser, "const codes = () => all('#mid tr[data-p]').map((r) => r.dataset.p);"
                               "click('#mid th[data-s=\"3\"]'); const down = [codes(), L.querySelector('th.by').textContent];"
                               "click('#mid th[data-s=\"3\"]'); const up = [codes(), L.querySelector('th.by').textContent];"
                               "click('#mid th[data-s=\"3\"]'); return [down, up, all('th.by').length, all('tr.band').length];"),
              R"~([[["C247","B274","A239","K162"],"Total mass (kg) ↓"],[["B274","C247","A239","K162"],"Total mass (kg) ↑"],0,4])~");

    // The arrow keys walk the drawn rows and stop at the last one.
    open_library(browser, server, "/library?v=guides");
    for (int i = 0; i < 3; ++i) press(browser, "ArrowDown", "ArrowDown", 40);
    EXPECT_EQ(in_page(browser, "return [L.querySelector('#page h2').textContent, texts('#mid tr.on'), location.search];"),
              R"~(["Hacking",["HackingBasics5 Nov 2024"],"?v=guides&p=Hacking"])~");
    press(browser, "ArrowUp", "ArrowUp", 38);
    EXPECT_EQ(in_page(browser, "return L.querySelector('#page h2').textContent;"), R"~("Probe scanning")~");

    // Skip pressed twice: marked, then cleared, each stored by the server.
    open_library(browser, server, "/library?v=missions&p=the%20blockade%20(guristas)%20(level%204)");
    const std::string read_mark =
        "return [all('#page .mk button').map((b) => b.textContent + ' ' + b.getAttribute('aria-pressed')),"
        "  all('#page .mk input').length, all('#mid tr.skip').map((r) => r.dataset.p)];";
    EXPECT_EQ(in_page(browser, "click('#page button[data-mark=\"skip\"]'); await answered();" + read_mark),
              R"~([["★ Favourite false","Skip true"],1,["The Blockade (Guristas) (Level 4)"]])~");
    auto stored = core::setting_get(core::db_path(), "mission_marks");
    ASSERT_TRUE(stored && *stored);
    EXPECT_EQ((*stored)->at("The Blockade (Guristas) (Level 4)").at("mark"), "skip") << **stored;
    EXPECT_EQ(in_page(browser, "click('#page button[data-mark=\"skip\"]'); await answered();" + read_mark),
              R"~([["★ Favourite false","Skip false"],0,[]])~");
    stored = core::setting_get(core::db_path(), "mission_marks");
    ASSERT_TRUE(stored && *stored);
    EXPECT_EQ(json::serialize(**stored), R"~({"Gone Mission (Level 2)":{"at":"2025-01-01","mark":"fav","note":"kept"}})~");

    // A mark the server doesn't take: the shell's notice, and the mark as it was.
    ASSERT_TRUE(browser.call("Fetch.enable", {{"patterns", json::array{json::object{{"urlPattern", "*/library/mark"}}}}}));
    size_t since = browser.events().size();
    ASSERT_EQ(in_page(browser, "click('#page button[data-mark=\"fav\"]'); return 1;"), "1");
    auto held = next_held(browser, since, 60s);
    ASSERT_TRUE(held) << "the mark went out";
    answer_held(browser, *held, 500, "The settings store is locked");
    EXPECT_EQ(in_page(browser, "await answered(); const n = document.getElementById('notice');"
                               "return [n.hidden, n.querySelector('.notice-text').textContent];"),
              R"~([false,"Your mark couldn't be saved. Try again."])~");
    EXPECT_EQ(in_page(browser, read_mark), R"~([["★ Favourite false","Skip false"],0,[]])~");
    ASSERT_TRUE(browser.call("Fetch.disable"));

    // The marked mission that left: listed under its level from the title, with its star.
    EXPECT_EQ(in_page(browser, "click('#mid tr[data-p=\"Gone Mission (Level 2)\"]');"
                               "return [all('#mid tr.band').map((b) => b.dataset.b), L.querySelector('#mid tr.on').textContent,"
                               "  texts('#page p.muted')];"),
              R"~([["Level 1","Level 2","Level 3","Level 4","No level given"],"★ Gone Mission (Level 2)",)~"
              R"~(["The Library has no checked page for this mission. Your mark is kept."]])~");

    // An entry the address names that nothing goes by becomes the search.
    open_library(browser, server, "/library?v=ore&p=Kernite%20Dust");
    EXPECT_EQ(in_page(browser, "return [L.querySelector('#q').value, L.querySelector('.view').className, location.search,"
                               "  texts('#mid p')];"),
              R"~(["Kernite Dust","view home bare","?q=Kernite+Dust",)~"
              R"~(["Nothing in the Library matches. Try fewer or shorter words."]])~");

    // The hostile site: its list row, its page, its filters and a search through its texts.
    open_library(browser, server, "/library?v=sites&p=" + std::string("evil%20%22%3E%3Csvg%20onload%3Dalert(2)%3E%20%27%20autofocus%20onfocus%3D%27alert(3)"));
    EXPECT_EQ(in_page(browser, "const link = L.querySelector('#page .src a');"
                               "return [L.querySelector('#page h2').textContent, L.querySelector('#page .wv td:nth-child(2)').textContent,"
                               "  link.href, link.target, link.rel];"),
              R"~(["Evil <img src=x onerror=alert(1)> Den","\"><svg onload=alert(2)> Triggers: <img src=x onerror=alert(1)>",)~"
              R"~("https://wiki.eveuniversity.org/Evil_%22%3E%3Csvg_onload%3Dalert(2)%3E_'_autofocus_onfocus%3D'alert(3)",)~"
              R"~("_blank","noopener noreferrer"])~");
    EXPECT_EQ(in_page(browser, "await type('onerror'); return texts('#mid tr[data-p] td.f');"),
              fmt::format(R"~(["{}"])~", kHostile));
    EXPECT_EQ(in_page(browser, "return [L.querySelectorAll('img, svg, [onerror], [onload], [onfocus]').length,"
                               "  L.querySelectorAll('[autofocus]').length, document.querySelectorAll('[onerror], [onload], [onfocus]').length];"),
              "[0,1,0]");
    for (const auto& ev : browser.events()) EXPECT_NE(json_text_of(ev, "method"), "Page.javascriptDialogOpening");
    EXPECT_EQ(page_faults(browser, server.base_url()),
              std::vector<std::string>{"answer 500 for " + server.base_url() + "/library/mark"})
        << "the refused mark is the only failed answer";
    EXPECT_EQ(browser.evaluate("window.__csp"), "[]");
}

TEST(LibraryScreenInBrowser, WaitsThroughARefreshAndAFailureThenDrawsALongListInPages) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    json::array systems;
    for (int i = 0; i < 650; ++i)
        systems.push_back(json::array{fmt::format("J{:06}", 100000 + i), i % 2 ? "C2" : "C5", "", json::array(), 0, "", 1});
    json::object lists{{"about", json::object{{"ccp", "2025-06-01"}, {"prices", nullptr}}},
                       {"sites", json::array{json::array{"Blood Raider Hideaway", "Combat anomaly", json::array{"Null"}}}},
                       {"systems", std::move(systems)}};
    ServedLibrary lib;
    lib.start(*chromium, lists);
    ASSERT_FALSE(HasFatalFailure());
    HeadlessBrowser& browser = *lib.browser;
    const ServedProgram& server = *lib.server;

    // The first answer says a refresh runs, the second isn't an object, the third
    // is the server's own. The page's clock is held from the first request on
    // and stepped: it asks again 1.5 s after an answer that says a refresh runs
    // and 5 s after a failure, not a step sooner (and not at 10 s, its wait
    // while nothing runs).
    ASSERT_TRUE(browser.call("Fetch.enable", {{"patterns", json::array{json::object{{"urlPattern", "*/library/state"}}}}}));
    size_t since = browser.events().size();
    ASSERT_TRUE(browser.call("Page.navigate", {{"url", server.base_url() + "/library"}}));
    auto held = next_held(browser, since, 60s);
    ASSERT_TRUE(held);
    ASSERT_EQ(in_page(browser, "__clock.hold(); return 1;"), "1");
    const auto asked_again_after = [&](int ms) {
        return in_page(browser, fmt::format("await answered(); const asked = () => __fetches.sent.filter((u) => "
                                            "u === '/library/state').length; const before = asked();"
                                            "await __clock.advance({}); const early = asked() - before;"
                                            "await __clock.advance(1); return [early, asked() - before, "
                                            "L.querySelector('#say').textContent];",
                                            ms - 1));
    };
    answer_held(browser, *held,
                200, R"({"built":null,"marks":{},"progress":"Reading the EVE University wiki: 3 of 9 pages","running":true})");
    EXPECT_EQ(asked_again_after(1500), R"([0,1,"Reading the EVE University wiki: 3 of 9 pages. )"
                                       R"(Sites, missions and guides appear when this is done."])");
    ASSERT_TRUE(held = next_held(browser, since, 60s)) << "asked again while the refresh runs";
    answer_held(browser, *held, 200, "null");
    EXPECT_EQ(asked_again_after(5000), R"([0,1,"The Library couldn't be opened. Trying again."])");
    ASSERT_TRUE(held = next_held(browser, since, 60s)) << "asked again after the failure";
    answer_held(browser, *held, 0, "");
    ASSERT_EQ(in_page(browser, "__clock.release(); const drawn = await __clock.until(() => !!L.lib);"
                               "return [drawn, L.querySelector('#say').textContent];"),
              R"([true,""])");
    ASSERT_TRUE(browser.call("Fetch.disable"));
    size_t asked = 0;
    for (const auto& ev : browser.events())
        if (json_text_of(ev, "method") == "Network.requestWillBeSent" &&
            json_text_of(ev.at("params").at("request").as_object(), "url") == server.base_url() + "/library/state")
            ++asked;
    EXPECT_EQ(asked, 3u);

    // 650 systems, sorted by name so no sections come between: 300 rows, then 600, then 650 as the list scrolls.
    EXPECT_EQ(in_page(browser,
                      "click('#tabs button[data-t=\"systems\"]'); click('#mid th[data-s=\"0\"]');"
                      "const mid = L.querySelector('#mid'), drawn = [all('#mid tr[data-p]').length];"
                      "for (let i = 0; i < 3; i++) { await to_end(mid); drawn.push(all('#mid tr[data-p]').length); }"
                      "return [L.querySelector('#bar b').textContent, drawn, all('#mid tr[data-p]').pop().dataset.p];"),
              R"(["650 systems",[300,600,650,650],"J100649"])");
    EXPECT_EQ(page_faults(browser, server.base_url()), std::vector<std::string>{});
}

// The game's planetary products by tier: a list of four sections, many times
// taller than a laptop's window.
json::array planetary_products() {
    struct Tier {
        std::string_view tier;
        std::vector<std::string_view> names;
    };
    const std::vector<Tier> tiers = {
        {"P1", {"Bacteria", "Biofuels", "Biomass", "Chiral Structures", "Electrolytes", "Industrial Fibers",
                "Oxidizing Compound", "Oxygen", "Plasmoids", "Precious Metals", "Proteins", "Reactive Metals", "Silicon",
                "Toxic Metals", "Water"}},
        {"P2", {"Biocells", "Construction Blocks", "Consumer Electronics", "Coolant", "Enriched Uranium", "Fertilizer",
                "Genetically Enhanced Livestock", "Livestock", "Mechanical Parts", "Microfiber Shielding",
                "Miniature Electronics", "Nanites", "Oxides", "Polyaramids", "Polytextiles", "Rocket Fuel",
                "Silicate Glass", "Superconductors", "Supertensile Plastics", "Synthetic Oil", "Test Cultures",
                "Transmitter", "Viral Agent", "Water-Cooled CPU"}},
        {"P3", {"Biotech Research Reports", "Camera Drones", "Condensates", "Cryoprotectant Solution", "Data Chips",
                "Gel-Matrix Biopaste", "Guidance Systems", "Hazmat Detection Systems", "Hermetic Membranes",
                "High-Tech Transmitters", "Industrial Explosives", "Neocoms", "Nuclear Reactors", "Planetary Vehicles",
                "Robotics", "Smartfab Units", "Supercomputers", "Synthetic Synapses", "Transcranial Microcontrollers",
                "Ukomi Superconductors", "Vaccines"}},
        {"P4", {"Broadcast Node", "Integrity Response Drones", "Nano-Factory", "Organic Mortar Applicators",
                "Recursive Computing Module", "Self-Harmonizing Power Core", "Sterile Conduits", "Wetware Mainframe"}},
    };
    json::array out;
    for (size_t t = 0; t < tiers.size(); ++t)
        for (size_t i = 0; i < tiers[t].names.size(); ++i) {
            // Each made from two of the tier below (the first tier from a raw resource).
            json::array inputs;
            if (t == 0) inputs.push_back(json::array{"Aqueous Liquids", 3000});
            else
                for (size_t k : {i, i + 1})
                    inputs.push_back(json::array{tiers[t - 1].names[k % tiers[t - 1].names.size()], 10});
            out.push_back(json::array{tiers[t].names[i], tiers[t].tier, std::move(inputs), t == 0 ? 20 : 5, 60});
        }
    return out;
}

// The Library's list pane as a player sees it: how far it is scrolled, the
// selected row, and for it and the rows before and after it whether each shows
// whole (nothing of the list's bar, heading or section band over it, its foot
// above the pane's), how far the selected row's foot is above the pane's, and
// whether its top sits right under what covers the pane's top (no row of the
// list showing just above it).
constexpr std::string_view kListNow = R"JS((function () {
  var mid = document.querySelector('.lib #mid'), pane = mid.getBoundingClientRect();
  var bottom = pane.top + mid.clientTop + mid.clientHeight;
  var rows = Array.from(mid.querySelectorAll('tr[data-p]')), on = mid.querySelector('tr.on[data-p]');
  if (!on) return 'no row selected';
  var i = rows.indexOf(on), r = on.getBoundingClientRect(), x = r.left + Math.min(60, r.width / 2);
  function whole(tr) {
    if (!tr) return false;
    var b = tr.getBoundingClientRect();
    var at = function (y) { var e = document.elementFromPoint(x, y); return !!e && tr.contains(e); };
    return b.top >= pane.top && b.bottom <= bottom + 0.5 && at(b.top + 1) && at(b.bottom - 1);
  }
  var above = document.elementFromPoint(x, r.top - 1.5);
  return {scrolled: mid.scrollTop, on: on.dataset.p, whole: whole(on), next: whole(rows[i + 1]), prev: whole(rows[i - 1]),
          foot: bottom - r.bottom, under: !(above && above.closest('tr[data-p]'))};
})())JS";

// A click on a row in the lower half of the Planetary list in a laptop's
// window, then the arrow keys down and back up, each a real key press: the
// list stays where it is while the row chosen shows whole, and otherwise
// moves by as little as shows it whole, at the pane's foot going down and
// under the list's heading and section band going up.
TEST(LibraryScreenInBrowser, ArrowKeysMoveTheListOnlyToShowTheChosenRowWhole) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    ServedLibrary lib;
    lib.start(*chromium, json::object{{"about", json::object{{"ccp", "2025-06-01"}, {"prices", nullptr}}},
                                      {"pi", planetary_products()}});
    ASSERT_FALSE(HasFatalFailure());
    HeadlessBrowser& browser = *lib.browser;
    ASSERT_TRUE(set_window_size(browser, {1366, 650})) << browser.error();
    open_library(browser, *lib.server, "/library?v=pi");

    // "Test Cultures" about two thirds down the list's view, pressed at its middle.
    const std::string centre = in_page(
        browser,
        "const mid = L.querySelector('#mid'), row = L.querySelector('#mid tr[data-p=\"Test Cultures\"]');"
        "mid.scrollTop += row.getBoundingClientRect().top - mid.getBoundingClientRect().top - mid.clientHeight * 0.65;"
        "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));"
        "const b = row.getBoundingClientRect(); return [b.left + b.width / 2, b.top + b.height / 2];");
    const json::value at = json::parse(centre);
    ASSERT_TRUE(at.is_array()) << centre;
    for (const char* type : {"mousePressed", "mouseReleased"})
        ASSERT_TRUE(browser.call("Input.dispatchMouseEvent", {{"type", type}, {"x", at.as_array()[0]}, {"y", at.as_array()[1]},
                                                              {"button", "left"}, {"clickCount", 1}}))
            << browser.error();
    const auto now = [&browser] {
        const std::string got = in_page(browser, "return " + std::string(kListNow) + ";");
        json::value v = json::parse(got);
        return v.is_object() ? v.as_object() : json::object{{"fault", got}};
    };
    json::object before = now();
    ASSERT_EQ(json_text_of(before, "on"), "Test Cultures") << json::serialize(before);
    ASSERT_TRUE(before.at("whole").as_bool() && before.at("next").as_bool()) << json::serialize(before);
    keep_window_shot(browser, "library-planetary-row-clicked");

    // Down past the pane's foot, then up past its top.
    struct Walk {
        std::string_view key, code;
        int key_code, presses;
    };
    for (const Walk& walk : {Walk{"ArrowDown", "ArrowDown", 40, 14}, Walk{"ArrowUp", "ArrowUp", 38, 26}}) {
        const bool down = walk.key == "ArrowDown";
        int moved = 0;
        for (int i = 1; i <= walk.presses; ++i) {
            press(browser, walk.key, walk.code, walk.key_code);
            const json::object after = now();
            ASSERT_FALSE(after.contains("fault")) << json::serialize(after);
            const std::string named = fmt::format("{} {} onto {}", walk.key, i, json_text_of(after, "on"));
            const double shift = after.at("scrolled").to_number<double>() - before.at("scrolled").to_number<double>();
            EXPECT_NE(json_text_of(after, "on"), json_text_of(before, "on")) << named << ": the choice didn't move";
            EXPECT_TRUE(after.at("whole").as_bool()) << named << ": the row chosen doesn't show whole";
            if (before.at(down ? "next" : "prev").as_bool())
                EXPECT_EQ(shift, 0) << named << ": the list moved " << shift << " px, though the row showed whole";
            else {
                ++moved;
                if (down)
                    EXPECT_LE(std::abs(after.at("foot").to_number<double>()), 1)
                        << named << ": the list moved " << shift << " px, the row's foot "
                        << after.at("foot").to_number<double>() << " px above the pane's";
                else
                    EXPECT_TRUE(after.at("under").as_bool())
                        << named << ": the list moved " << shift << " px, a row still shows above the chosen one";
            }
            if (i == 1) keep_window_shot(browser, fmt::format("library-planetary-after-{}", walk.key));
            before = after;
        }
        EXPECT_GT(moved, 2) << walk.key << ": the walk never went past the pane's edge";
    }
}

}  // namespace
}  // namespace vantrel::test
