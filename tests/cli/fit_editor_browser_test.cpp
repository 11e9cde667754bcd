// The fit editor in a real browser: headless Chromium on `vantrel serve` over a
// small star map with a frigate, a destroyer, three modules and a charge, one
// pilot without the permission to save fittings, and ESI on a loopback fake.
// Every control the player uses sends the edit it names, read from the
// browser's network events, and the racks are drawn again from the answer;
// refusals keep what was shown, edits leave one at a time, the part search
// waits for a pause in typing, saving waits for the edit in flight, and a last
// fit that is refused still lets a hull be picked; the side panels ask for
// their answers, and undo keeps the last 100 steps. Skips when Debian's
// chromium is not installed.
#include "app/fittings/fitting_limits.hpp"
#include "app/records/settings_values.hpp"
#include "base/json_read.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "tests/support/editor_universe.hpp"
#include "tests/support/headless_browser.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/installed_universe.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/served_program.hpp"
#include "tests/support/shell_content_page.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::test {
namespace {

namespace json = boost::json;
using namespace std::chrono_literals;

constexpr int64_t kRifter = kEditorRifter, kThrasher = kEditorThrasher;
constexpr int64_t kAutocannon = kEditorAutocannon, kDamageControl = kEditorDamageControl, kAfterburner = kEditorAfterburner;
constexpr int64_t kPilot = 2112000001;

// The test's hands in the page: events as the player's input makes them, and a
// drag from one element to another. The clock and the request watch come from
// HeadlessBrowser::install_page_clock().
constexpr std::string_view kHands = R"((() => {
  window.__fire = (el, type, init) => {
    const Kind = type.startsWith("drag") || type === "drop" ? DragEvent
      : type.startsWith("key") ? KeyboardEvent : type === "input" || type === "change" ? Event : MouseEvent;
    el.dispatchEvent(new Kind(type, Object.assign({ bubbles: true, cancelable: true }, init || {})));
  };
  window.__drag = (from, to) => {
    const dataTransfer = new DataTransfer();
    __fire(from, "dragstart", { dataTransfer });
    __fire(to, "dragover", { dataTransfer });
    __fire(to, "drop", { dataTransfer });
    __fire(from, "dragend", { dataTransfer });
  };
})();)";

struct Sent {
    std::string id, url, body;
    double sent = 0, done = 0;
};

// The page's requests to `path` since the event index, in the order sent.
std::vector<Sent> requests_to(const HeadlessBrowser& browser, size_t since, std::string_view path) {
    std::vector<Sent> out;
    std::map<std::string, size_t> by_id;
    const auto& events = browser.events();
    for (size_t i = since; i < events.size(); ++i) {
        const std::string method = json_text_of(events[i], "method");
        const json::object* params = events[i].if_contains("params") ? events[i].at("params").if_object() : nullptr;
        if (!params) continue;
        if (method == "Network.requestWillBeSent") {
            const json::object& request = params->at("request").as_object();
            const std::string url = json_text_of(request, "url");
            const size_t at = url.find("://");
            const size_t slash = at == std::string::npos ? 0 : url.find('/', at + 3);
            const std::string where = url.substr(slash, url.find('?') - slash);
            if (where != path) continue;
            by_id[json_text_of(*params, "requestId")] = out.size();
            out.push_back({json_text_of(*params, "requestId"), url, json_text_of(request, "postData"),
                           params->at("timestamp").to_number<double>(), 0});
        } else if (method == "Network.loadingFinished") {
            auto it = by_id.find(json_text_of(*params, "requestId"));
            if (it != by_id.end()) out[it->second].done = params->at("timestamp").to_number<double>();
        }
    }
    return out;
}

// The `op` of each edit posted since the index, as JSON text.
std::vector<std::string> edit_ops(const HeadlessBrowser& browser, size_t since) {
    std::vector<std::string> ops;
    for (const Sent& s : requests_to(browser, since, "/fittings/edit")) {
        auto body = parse_json(s.body);
        const json::object* o = body ? body->if_object() : nullptr;
        ops.push_back(o && o->contains("op") ? json::serialize(o->at("op")) : "no op in " + s.body);
    }
    return ops;
}

// The value with every number as a double: the page writes 50 where the server writes 5E1.
json::value numbers_as_doubles(const json::value& v) {
    if (v.is_number()) return v.to_number<double>();
    if (const json::array* a = v.if_array()) {
        json::array out;
        for (const json::value& e : *a) out.push_back(numbers_as_doubles(e));
        return out;
    }
    if (const json::object* o = v.if_object()) {
        json::object out;
        for (const auto& m : *o) out[m.key()] = numbers_as_doubles(m.value());
        return out;
    }
    return v;
}

std::optional<json::value> posted(const Sent& s) {
    auto body = parse_json(s.body);
    if (!body) return std::nullopt;
    return *body;
}

// Faults of the page, leaving out the type icons the unreachable image server can't give.
std::vector<std::string> editor_faults(const HeadlessBrowser& browser, const std::string& origin) {
    std::vector<std::string> out;
    for (std::string& fault : page_faults(browser, origin))
        if (!(fault.starts_with("load failed: ") && fault.find("\"type\":\"Image\"") != std::string::npos))
            out.push_back(std::move(fault));
    return out;
}

class EditorInBrowser : public ::testing::Test {
protected:
    TempHome home{TempHome::Sealing::UserKey};
    HttpFake esi;
    std::optional<ServedProgram> server;
    std::optional<HeadlessBrowser> browser;

    void SetUp() override {
        write_installed_universe(kEditorUniverseRows);
        core::CharacterMap pilots;
        core::Character& pilot = pilots[kPilot] = pilot_record(kPilot, "Ann Onymous");
        pilot.scopes = {"esi-skills.read_skills.v1"};
        ASSERT_TRUE(core::write_character_records(core::config()->characters_file, pilots));
        esi.reply("GET", fmt::format("/characters/{}/skills", kPilot),
                  FakeReply::json(200, R"({"skills":[],"total_sp":0})"));
    }

    // Serves the program and opens the editor; false when either fails.
    bool open(const std::string& chromium) {
        server.emplace(VANTREL_BINARY, home.home(), home.config_home(),
                       ServedProgram::Env{{"VANTREL_ESI_BASE", esi.base_url()}});
        if (!server->ready()) {
            ADD_FAILURE() << server->failure();
            return false;
        }
        browser.emplace(chromium, home.root() / "chromium-profile");
        if (!browser->ok() || !browser->watch_pages() || !browser->install_page_clock()) return false;
        if (!browser->call("Page.addScriptToEvaluateOnNewDocument", {{"source", kHands}})) return false;
        if (!browser->call("Emulation.setDeviceMetricsOverride",
                           {{"width", 1500}, {"height", 1000}, {"deviceScaleFactor", 1}, {"mobile", false}}))
            return false;
        if (!browser->navigate(server->base_url() + "/fittings?k=" + server->token())) return false;
        return idle();
    }
    bool idle() { return eval("__fetches.settled()") == "true"; }
    // Bounded generously: a hundred edits, each a round trip, take seconds on a busy machine.
    std::string eval(const std::string& js) {
        return browser->evaluate(js, std::chrono::seconds(60)).value_or("no answer");
    }
    // Runs the statement in the page, then waits until the editor has taken every answer in.
    std::string act(const std::string& js) {
        const std::string got = eval("(async () => { " + js + "; await __fetches.settled(); return 1; })()");
        return got == "1" ? "" : got;
    }
    // The racks as drawn: "rack.pos:type" of every slot, 0 for an empty one.
    std::string racks() {
        return eval("Array.from(document.querySelectorAll('#feRacks .fe-slot[data-rack]')).map((s) => "
                    "s.dataset.rack + '.' + s.dataset.pos + ':' + (s.dataset.t || 0)).join(' ')");
    }
    std::string slot(int rack, int pos) {
        return fmt::format("document.querySelector('#feRacks .fe-slot[data-rack=\"{}\"][data-pos=\"{}\"]')", rack, pos);
    }
    // Lists the parts whose names hold the text, as the player types it: the
    // search goes out once the page's clock has run through its pause.
    std::string find_parts(std::string_view text) {
        return act(fmt::format("__clock.hold(); const f = document.getElementById('feFind'); f.value = '{}'; "
                               "__fire(f, 'input'); await __clock.advance(200); __clock.release()",
                               text));
    }
    std::string part(int64_t type) { return fmt::format("document.querySelector('#feList .fe-part[data-t=\"{}\"]')", type); }
    std::string message() {
        return eval("(() => { const m = document.getElementById('feMsg'); return [m.hidden, m.className, m.textContent]; })()");
    }
};

TEST_F(EditorInBrowser, EveryControlSendsItsEditAndTheRacksFollow) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    ASSERT_TRUE(open(*chromium)) << (browser ? browser->error() : "");

    // The first answer: no hull yet, so the hint, the hull list and the part list.
    EXPECT_EQ(eval("document.getElementById('feRacks').textContent"),
              "\"Pick one of your ships on the left, type any hull's name there, or paste a fit.\"");
    ASSERT_EQ(edit_ops(*browser, 0), std::vector<std::string>{"no op in {\"load\":\"last\"}"});
    EXPECT_EQ(requests_to(*browser, 0, "/fittings/lists").size(), 1u);
    EXPECT_EQ(requests_to(*browser, 0, "/fittings/parts").size(), 1u);
    EXPECT_EQ(eval(fmt::format("!!document.querySelector('#feHull option[value=\"{}\"]')", kRifter)), "true");

    // Picking a hull.
    size_t since = browser->events().size();
    ASSERT_EQ(act(fmt::format("const h = document.getElementById('feHull'); h.value = '{}'; __fire(h, 'change')", kRifter)),
              "");
    EXPECT_EQ(edit_ops(*browser, since), std::vector<std::string>{R"({"do":"hull","t":587})"});
    EXPECT_EQ(eval("document.getElementById('feTitle').textContent"), "\"Rifter\"");
    EXPECT_EQ(racks(), "\"0.0:0 0.1:0 1.0:0 2.0:0\"");
    EXPECT_EQ(eval("document.getElementById('feUndo').disabled"), "true") << "the empty document had no hull";

    // Double-click and Enter on a part put it in the first free slot.
    ASSERT_EQ(find_parts("AutoCannon"), "");
    since = browser->events().size();
    ASSERT_EQ(act("__fire(" + part(kAutocannon) + ", 'dblclick')"), "");
    ASSERT_EQ(act("const p = " + part(kAutocannon) + "; p.focus(); __fire(p, 'keydown', { key: 'Enter' })"), "");
    EXPECT_EQ(edit_ops(*browser, since),
              (std::vector<std::string>{R"({"do":"put","t":3101})", R"({"do":"put","t":3101})"}));
    EXPECT_EQ(racks(), "\"0.0:3101 0.1:3101 1.0:0 2.0:0\"");

    // A third into the full rack: the server's sentence in red, racks and controls as they were.
    const std::string racks_html = eval("document.getElementById('feRacks').innerHTML");
    ASSERT_EQ(act("document.getElementById('feName').value = 'typed, not sent'"), "");
    ASSERT_EQ(act("__fire(" + part(kAutocannon) + ", 'dblclick')"), "");
    EXPECT_EQ(message(), R"([false,"fe-msg bad","No free high slot. Drop it on the module you want to replace."])");
    EXPECT_EQ(eval("document.getElementById('feRacks').innerHTML"), racks_html);
    EXPECT_EQ(eval("[document.getElementById('feHull').value, document.getElementById('feName').value]"),
              R"(["587",""])");

    // The state button: Shift-click for every module like it, right-click to go back.
    since = browser->events().size();
    ASSERT_EQ(act("__fire(" + slot(0, 0) + ".querySelector('[data-state]'), 'click', { shiftKey: true })"), "");
    ASSERT_EQ(act("__fire(" + slot(0, 0) + ".querySelector('[data-state]'), 'contextmenu')"), "");
    // Delete and "f" on a focused slot.
    ASSERT_EQ(act("const s = " + slot(0, 1) + "; s.focus(); __fire(s, 'keydown', { key: 'Delete' })"), "");
    EXPECT_EQ(racks(), "\"0.0:3101 0.1:0 1.0:0 2.0:0\"");
    ASSERT_EQ(act("const s = " + slot(0, 0) + "; s.focus(); __fire(s, 'keydown', { key: 'f' })"), "");
    EXPECT_EQ(edit_ops(*browser, since),
              (std::vector<std::string>{R"({"do":"state","rack":0,"pos":0,"all":true})",
                                        R"({"do":"state","rack":0,"pos":0,"all":false,"back":true})",
                                        R"({"do":"remove","rack":0,"pos":1})", R"({"do":"fill","rack":0,"pos":0})"}));
    EXPECT_EQ(racks(), "\"0.0:3101 0.1:3101 1.0:0 2.0:0\"");

    // The four drops: a part on a slot, a part elsewhere on the fit, a slot back
    // on the parts, a slot on another place of its rack.
    ASSERT_EQ(find_parts("Damage"), "");
    since = browser->events().size();
    ASSERT_EQ(act("__drag(" + part(kDamageControl) + ", " + slot(2, 0) + ")"), "");
    ASSERT_EQ(find_parts("Afterburner"), "");
    ASSERT_EQ(act("__drag(" + part(kAfterburner) + ", document.getElementById('feTitle'))"), "");
    ASSERT_EQ(act("__drag(" + slot(0, 1) + ", document.getElementById('feList'))"), "");
    ASSERT_EQ(act("__drag(" + slot(0, 0) + ", " + slot(0, 1) + ")"), "");
    EXPECT_EQ(edit_ops(*browser, since),
              (std::vector<std::string>{R"({"do":"put","t":2048,"rack":2,"pos":0})", R"({"do":"put","t":12056})",
                                        R"({"do":"remove","rack":0,"pos":1})", R"({"do":"move","rack":0,"pos":0,"to":1})"}));
    EXPECT_EQ(racks(), "\"0.0:0 0.1:3101 1.0:12056 2.0:2048\"");

    // Ctrl+Z sends the document before the move back as it was.
    since = browser->events().size();
    ASSERT_EQ(act("__fire(document.body, 'keydown', { key: 'z', ctrlKey: true })"), "");
    EXPECT_EQ(edit_ops(*browser, since), std::vector<std::string>{R"({"do":"look"})"});
    EXPECT_EQ(racks(), "\"0.0:3101 0.1:0 1.0:12056 2.0:2048\"");

    // Six quick edits leave one after another, each on the document the answer before gave.
    since = browser->events().size();
    ASSERT_EQ(act("for (let i = 0; i < 6; i++) __fire(" + slot(0, 0) + ".querySelector('[data-state]'), 'click')"), "");
    const std::vector<Sent> six = requests_to(*browser, since, "/fittings/edit");
    ASSERT_EQ(six.size(), 6u);
    for (size_t i = 1; i < six.size(); ++i) {
        EXPECT_GE(six[i].sent, six[i - 1].done) << "edit " << i << " left before the answer before it came";
        auto answer = browser->call("Network.getResponseBody", {{"requestId", six[i - 1].id}});
        ASSERT_TRUE(answer) << browser->error();
        auto answered = parse_json(json_text_of(*answer, "body"));
        auto sent = posted(six[i]);
        ASSERT_TRUE(answered && sent);
        EXPECT_EQ(numbers_as_doubles(sent->at("doc")), numbers_as_doubles(answered->at("doc"))) << "edit " << i;
    }

    // The part search asks once, 200 ms after the last key, with the text as one
    // value: the keys come 50 ms apart on the page's clock, which the test steps.
    since = browser->events().size();
    const std::string typed = eval(
        "(async () => { const f = document.getElementById('feFind'); const start = __fetches.sent.length;"
        "  const asked = () => __fetches.sent.slice(start).filter((u) => u.startsWith('/fittings/parts?'))"
        "    .map((u) => new URLSearchParams(u.split('?')[1]).get('q'));"
        "  __clock.hold(); const keys = [];"
        "  for (const v of ['a', 'a&', 'a&b']) {"
        "    f.value = v; __fire(f, 'input'); await __clock.advance(50); keys.push(asked()); }"
        "  await __clock.advance(149); const at199 = asked();"
        "  await __clock.advance(1); const at200 = asked();"
        "  __clock.release(); await __fetches.settled();"
        "  return { keys: keys, at199: at199, at200: at200, answered: asked() }; })()");
    EXPECT_EQ(typed, R"({"keys":[[],[],[]],"at199":[],"at200":["a&b"],"answered":["a&b"]})");
    const std::vector<Sent> searches = requests_to(*browser, since, "/fittings/parts");
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_NE(searches[0].url.find("q=a%26b&"), std::string::npos) << searches[0].url;

    // The target: a hull, then its signature changed makes it "own"; a pasted fit stays "eft".
    since = browser->events().size();
    ASSERT_EQ(act(fmt::format("const a = document.getElementById('feAgainst'); a.value = '{}'; __fire(a, 'change')",
                              kThrasher)),
              "");
    ASSERT_EQ(act("const s = document.getElementById('feSig'); s.value = '50'; __fire(s, 'change')"), "");
    ASSERT_EQ(act("document.getElementById('fePaste').click(); document.getElementById('feText').value = "
                  "'[Thrasher, Target]'; document.getElementById('feAim').click()"),
              "");
    ASSERT_EQ(act("const s = document.getElementById('feSpeed'); s.value = '123'; __fire(s, 'change')"), "");
    std::vector<std::string> aims;
    for (const Sent& s : requests_to(*browser, since, "/fittings/edit")) {
        auto body = posted(s);
        ASSERT_TRUE(body);
        const json::object& aim = body->at("doc").at("aim").as_object();
        const json::value* asked = body->as_object().if_contains("aim");
        aims.push_back(fmt::format("{} {} {} {}", asked ? json::serialize(*asked) : "-", json::serialize(aim.at("kind")),
                                   aim.at("signature").to_number<double>(), aim.at("speed").to_number<double>()));
    }
    // What each edit sent: the target asked for, then the document's target as it was sent.
    ASSERT_EQ(aims.size(), 4u);
    EXPECT_EQ(aims[0], "\"16242\" \"\" 400 100");
    EXPECT_EQ(aims[1].substr(0, aims[1].rfind(' ')), "- \"own\" 50");
    EXPECT_EQ(aims[2].substr(0, aims[2].find(' ', 6)), "\"eft\" \"own\"");
    EXPECT_EQ(aims[3].substr(0, aims[3].rfind(' ')).substr(0, 8), "- \"eft\" ");
    EXPECT_EQ(aims[3].substr(aims[3].rfind(' ')), " 123");
    EXPECT_EQ(eval("[document.getElementById('feAgainst').value, document.getElementById('fePasteBox').hidden]"),
              R"(["eft",true])");

    // Saving waits for the edit in flight, then points a pilot without the permission at EVE access.
    since = browser->events().size();
    ASSERT_EQ(act("const n = document.getElementById('feName'); n.value = 'Brawler'; __fire(n, 'change');"
                  "document.getElementById('feSave').click(); document.getElementById('feSaveGo').click()"),
              "");
    const std::vector<Sent> renamed = requests_to(*browser, since, "/fittings/edit");
    const std::vector<Sent> saves = requests_to(*browser, since, "/fittings/save");
    ASSERT_EQ(renamed.size(), 1u);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_GE(saves[0].sent, renamed[0].done);
    auto save = posted(saves[0]);
    ASSERT_TRUE(save);
    EXPECT_EQ(json::serialize(save->at("pilot")), fmt::format("\"{}\"", kPilot));
    EXPECT_EQ(json::serialize(save->at("doc").at("name")), "\"Brawler\"");
    EXPECT_EQ(eval("(() => { const n = document.getElementById('notice'); const a = n.querySelector('.notice-action');"
                   "  return [n.hidden, a.getAttribute('href'), a.textContent, document.getElementById('feSaveGo').disabled]; })()"),
              R"([false,"/access","EVE access",false])");

    EXPECT_EQ(eval("window.__csp"), "[]");
    EXPECT_EQ(editor_faults(*browser, server->base_url()), std::vector<std::string>{});
}

TEST_F(EditorInBrowser, ARefusedLastFitStillLetsAHullBePickedAndTheSidePanelsAsk) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    // The last fit was flown by a pilot whose login has gone since.
    ASSERT_TRUE(app::settings_set(app::kFittingLastKey,
                                  *parse_json(R"({"doc":{"ship":587,"pilot":"2112009999"},"eft":"","pilot":"2112009999"})")));
    ASSERT_TRUE(open(*chromium)) << (browser ? browser->error() : "");
    EXPECT_EQ(message(), R"([false,"fe-msg bad","That character is no longer logged in. Add them again on EVE access."])");

    const size_t since = browser->events().size();
    ASSERT_EQ(act(fmt::format("const h = document.getElementById('feHull'); h.value = '{}'; __fire(h, 'change')", kRifter)),
              "");
    const std::vector<Sent> picked = requests_to(*browser, since, "/fittings/edit");
    ASSERT_EQ(picked.size(), 1u);
    auto body = posted(picked[0]);
    ASSERT_TRUE(body);
    EXPECT_EQ(json::serialize(body->at("doc")), R"({"pilot":"all5","ship":0})");
    EXPECT_EQ(eval("document.getElementById('feTitle').textContent"), "\"Rifter\"");
    EXPECT_EQ(message(), R"([true,"fe-msg",""])");
    EXPECT_EQ(racks(), "\"0.0:0 0.1:0 1.0:0 2.0:0\"");

    // The side panels: Improve asks for the quick tips and the full planner of
    // the fit with a hull, the faction sets for the chosen faction and activity.
    size_t asked = browser->events().size();
    ASSERT_EQ(act("document.querySelector('[data-side=improve]').click()"), "");
    const std::vector<Sent> improve = requests_to(*browser, asked, "/fittings/improve");
    ASSERT_EQ(improve.size(), 2u);
    EXPECT_FALSE(posted(improve[0])->as_object().contains("full"));
    EXPECT_EQ(json::serialize(posted(improve[1])->at("full")), "true");
    EXPECT_EQ(eval("(() => { const p = document.getElementById('feImprovePane'); return [document.getElementById('fe')"
                   ".className, p.hidden, p.classList.contains('stale'), document.getElementById('feNumbers').hidden,"
                   " document.getElementById('feImprove').childElementCount > 0]; })()"),
              R"(["fe wide",false,false,true,true])");
    asked = browser->events().size();
    ASSERT_EQ(act("document.querySelector('[data-side=sets]').click()"), "");
    const std::vector<Sent> sets = requests_to(*browser, asked, "/fittings/sets");
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(json::serialize(posted(sets[0])->at("faction")) + json::serialize(posted(sets[0])->at("activity")),
              R"("all""auto")");
    // The source of fits to open is remembered for the next visit.
    asked = browser->events().size();
    ASSERT_EQ(act("document.querySelector('[data-src=saved]').click()"), "");
    const std::vector<Sent> finds = requests_to(*browser, asked, "/fittings/find");
    ASSERT_EQ(finds.size(), 1u);
    EXPECT_NE(finds[0].url.find("src=saved&"), std::string::npos) << finds[0].url;
    EXPECT_EQ(eval("localStorage.getItem('vantrel.fit.src')"), "\"saved\"");
    EXPECT_EQ(eval("window.__csp"), "[]");
    EXPECT_EQ(editor_faults(*browser, server->base_url()), std::vector<std::string>{});
}

TEST_F(EditorInBrowser, UndoKeepsTheLastHundredSteps) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    ASSERT_TRUE(open(*chromium)) << (browser ? browser->error() : "");
    ASSERT_EQ(act(fmt::format("const h = document.getElementById('feHull'); h.value = '{}'; __fire(h, 'change')", kRifter)),
              "");
    // 101 names, each an undo step: the first one, the unnamed fit, is dropped.
    ASSERT_EQ(act("const n = document.getElementById('feName'); for (let i = 1; i <= 101; i++) { n.value = 'n' + i; "
                  "__fire(n, 'change'); }"),
              "");
    EXPECT_EQ(eval("document.getElementById('feName').value"), "\"n101\"");
    const size_t since = browser->events().size();
    ASSERT_EQ(act("const u = document.getElementById('feUndo'); for (let i = 0; i < 105; i++) u.click()"), "");
    EXPECT_EQ(requests_to(*browser, since, "/fittings/edit").size(), 100u);
    EXPECT_EQ(eval("[document.getElementById('feName').value, document.getElementById('feUndo').disabled]"),
              R"(["n1",true])");
}

}  // namespace
}  // namespace vantrel::test
