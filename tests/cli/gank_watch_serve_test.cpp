// The gank watch page as a user meets it: the built program under `serve` with
// the session cookie, in a home this process fills (star map, pilots, settings,
// state and stored kills), ESI and zKillboard on loopback fakes here. The panel
// is read as the page's script reads it, and the page's forms are posted as it
// posts them.
#include "app/gankwatch/gank_state.hpp"
#include "app/gankwatch/kill_store.hpp"
#include "app/gankwatch/zkill_client.hpp"
#include "core/storage/config.hpp"
#include "tests/support/gank_world.hpp"
#include "tests/support/served_program.hpp"

#include <boost/json/parse.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace vantrel::test {
namespace {

// Pilot id shared by the two tests that log a pilot in; the other two run without one.
constexpr int64_t kAnn = 2112000001;

bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// A world on the real clock, with the program serving its home.
struct Served {
    // Declared before the server, so it is destroyed after it: the home and the fakes outlive the
    // program that uses them.
    GankWorld w{TempHome::Sealing::UserKey};
    std::unique_ptr<ServedProgram> server;

    Served() {
        // The served program is a process of its own and does not see a clock set in this one.
        // Both have to stand at real time, or a fight stored as ten minutes old would have another
        // age on the page.
        w.env.clock.set_now(core::unix_now_f64());
        // Looks at the first name asked for and knows just "gank lord", in lower case as the form
        // sends it. Any other name gets an empty object, which the program takes as no match.
        w.esi.on("POST", "/universe/ids", [](const FakeRequest& r) {
            const auto asked = boost::json::parse(r.body);
            if (asked.as_array().at(0).as_string() == "gank lord")
                return FakeReply::json(200, R"({"characters":[{"id":91000060,"name":"Gank Lord"}]})");
            return FakeReply::json(200, "{}");
        });
    }
    // Kept apart from the constructor so that a test can add pilots and settings to the home
    // before the program starts. It returns void because ASSERT_TRUE needs that.
    void serve() {
        // Both zKillboard addresses lead to one fake and differ by path prefix, /zkb for the site
        // and /r2z2/ephemeral for the feed; ESI has a fake of its own.
        server = std::make_unique<ServedProgram>(
            VANTREL_BINARY, w.env.home.home(), w.env.home.config_home(),
            ServedProgram::Env{{"VANTREL_ESI_BASE", w.esi.base_url()},
                               {"EVE_CONTACT", "pilot@example.com"},
                               {std::string(app::kZkillSiteBaseVar), w.env.zkill.base_url() + "/zkb"},
                               {std::string(app::kR2z2FeedBaseVar), w.env.zkill.base_url() + "/r2z2/ephemeral"}});
        ASSERT_TRUE(server->ready()) << server->failure();
    }
    // A wrong status is recorded as a failure without ending the test, and the body is still
    // returned; with no response at all the result is an empty string.
    std::string get(std::string_view target) {
        auto r = server->get(target);
        EXPECT_TRUE(r && r->status == 200) << target;
        return r ? r->body : std::string();
    }
    // Checks only that a response came and leaves the status to the caller, since some cases
    // expect a refusal. No response gives a default RawResponse.
    RawResponse post(std::string_view target, std::string_view body) {
        auto r = server->send("POST", target, {"Content-Type: application/x-www-form-urlencoded"}, body,
                              std::chrono::seconds(20));
        EXPECT_TRUE(r) << target;
        return r ? *r : RawResponse{};
    }
    // Loads the whole state, edits it and writes it all back, so fights put in by an earlier step
    // stay unless the change replaces them.
    void change_state(const std::function<void(domain::State&)>& change) {
        domain::State s = w.state();
        change(s);
        w.put_state(s);
    }
};

TEST(GankWatchServe, AFreshHomeShowsTheEmptyPage) {
    Served s;
    s.serve();
    auto r = s.server->get("/gankers");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->header("content-type"), "text/html; charset=utf-8");
    // EXPECT rather than ASSERT, so one run names every fragment that is missing.
    for (std::string_view part : {
             "<div class=\"kpi\"><h3>On the list</h3><div class=\"big\">0</div><p><span class=\"bad\">0 red</span> · "
             "<span class=\"warnc\">0 orange</span> · 0 not marked</p></div>",
             "<h3>Area</h3><div><span class=\"bad\">Set the area (Around) in the settings below: no home of yours is "
             "known yet.</span></div>",
             "<h3>Live feed</h3><div>never</div>",
             "<h3>Contacts synced</h3><div>never</div><p>region re-check never</p>",
             "<h2>Ganking near home</h2>",
             "<div class=\"scroll\" id=\"gw-alerts\"><p class=\"muted body\">Add a character on EVE access to use the "
             "live alert.</p></div>",
             "<span class=\"sub\">off: nothing is marked</span>",
             "<div class=\"gw-chars\"></div>",
             "<tbody id=\"gw-list\"><tr><td colspan=\"8\" class=\"muted\">No gankers on the list yet.</td></tr></tbody>",
             "<tbody><tr><td colspan=\"4\" class=\"muted\">None yet. Type a full name above.</td></tr></tbody>",
             "localStorage.getItem('vantrel.gw.sound')",
         })
        EXPECT_TRUE(has(r->body, part)) << part;
    EXPECT_FALSE(has(r->body, "<h2>Allowed</h2>"));
    EXPECT_FALSE(has(r->body, "Loading the last"));
}

// The steps add to one home while the program keeps running, so their order matters: each banner
// is the result of all the fights stored so far, and each step brings in something that outranks
// the one before.
TEST(GankWatchServe, ThePanelSaysWhatIsGoingOnNearHome) {
    Served s;
    s.w.add_pilot(kAnn, "Ann");
    s.w.save_cfg(s.w.watching());
    s.serve();
    // Cuts out the alert box alone. The search text stops before the class's closing quote, so it
    // matches good, warn and bad alike; the 6 is the length of the closing tag. Without an alert
    // box the whole panel is returned, so that a failed comparison prints it.
    const auto banner = [&] {
        const std::string panel = s.get("/gankers/alerts");
        const size_t from = panel.find("<div class=\"alert"), to = panel.find("</div>", from);
        return from == std::string::npos ? panel : panel.substr(from, to + 6 - from);
    };
    EXPECT_EQ(banner(), "<div class=\"alert good\">Quiet: no ganks within 3 jumps of Hub in the last 2 h.</div>");

    // One fight ten minutes old is within the two hours but makes no camp by itself, so the banner
    // stays good and merely counts it.
    s.change_state([&](domain::State& st) { st.fights = {{1, s.w.ago(600), kL2, {93000001}}}; });
    EXPECT_EQ(banner(), "<div class=\"alert good\">No ganks within 3 jumps of Hub in the last 2 h. 1 other player kill "
                        "(wars, suspects), no camp.</div>");

    // The fights are 3600, 3000 and 2400 seconds old: three by one pilot within 20 minutes, enough
    // for a camp, but the newest is 40 minutes back. The lone kill in L2 is newer than 15 minutes
    // and still does not raise the warning.
    s.change_state([&](domain::State& st) {
        for (int64_t i = 0; i < 3; ++i) st.fights.push_back({10 + i, s.w.ago(3600 - 600.0 * i), kL3, {93000002}});
    });
    EXPECT_EQ(banner(), "<div class=\"alert warn\">Ganks or a camp within 3 jumps of Hub in the last 2 h. Nothing in the "
                        "last 15 minutes.</div>");

    // Now 700, 400 and 100 seconds old, so the camp is current. L4 is 3 jumps out, which shows
    // that the alert distance includes its limit.
    s.change_state([&](domain::State& st) {
        for (int64_t i = 0; i < 3; ++i) st.fights.push_back({20 + i, s.w.ago(700 - 300.0 * i), kL4, {93000003}});
    });
    // Compared by its beginning, because the text after "Last " depends on when the page is read.
    const std::string camp = banner();
    EXPECT_TRUE(camp.starts_with("<div class=\"alert bad\"><b>Possible camp</b> in L4 (3 jumps out): 3 fights, the same "
                                 "pilots on 3+ kills within 30 minutes. Last "))
        << camp;

    // This one goes through the kill store instead of the state's fights. A single gank one minute
    // old takes the banner from the camp, which is still there.
    s.w.store_kill({30, s.w.ago(60), kHub, 3e6, {{91000030, 98200001, 0}}});
    const std::string now = banner();
    EXPECT_TRUE(now.starts_with("<div class=\"alert bad\"><b>Ganking now</b> in Hub (0 jumps out), ")) << now;
    const std::string panel = s.get("/gankers/alerts");
    // Only the first 15 characters of the time are compared, leaving its finer end open.
    EXPECT_TRUE(has(panel, "<div class=\"gw-alert\" data-latest=\"" + s.w.ago(60).substr(0, 15))) << panel;
    EXPECT_TRUE(has(panel, "data-where=\"Hub\">")) << panel;

    // The page embeds the same panel.
    const std::string page = s.get("/gankers?note=");
    EXPECT_TRUE(has(page, "<h2>Ganking near Hub</h2>"));
    EXPECT_TRUE(has(page, "<b>Ganking now</b> in Hub (0 jumps out)"));
}

TEST(GankWatchServe, TheFormsAndButtonsAnswerWithTheirMessages) {
    Served s;
    // Ann has the scope for reading contacts and no other, which is why the last case ends by
    // asking her to log in again.
    s.w.add_pilot(kAnn, "Ann", {"esi-characters.read_contacts.v1"});
    s.serve();
    struct Case {
        std::string target, body;
        std::string answer;
    };
    // The cases run in order against one home. The saved jumps of 45 are cut to 30; "on=true"
    // takes the pilot off the allowed list, as only "on=1" puts one there; the removal uses the id
    // that the fake gave for Gank Lord one case earlier.
    const Case cases[] = {
        {"/gankers/settings", "center=Nowhere&jumps=4",
         R"({"message":"No system called Nowhere.","ok":false})"},
        {"/gankers/settings", "enabled=1&center=hub&jumps=45&days=7&alert_jumps=3&alert_hours=2",
         R"({"message":"Saved. Watching 44 high-sec systems within 30 jumps of Hub.","ok":true})"},
        {"/gankers/never", "id=91000001&on=1", R"({"message":"Allowed: never marked. Its contact is being removed.","ok":true})"},
        {"/gankers/never", "id=91000001&on=true", R"({"message":"Back on the list.","ok":true})"},
        {"/gankers/manual", "name=%3Cb%3ENobody%3C%2Fb%3E&kind=any&standing=-10",
         R"({"message":"No pilot, corporation or alliance is named \"<b>Nobody</b>\" (the full name, as in game).","ok":false})"},
        {"/gankers/manual", "name=" + std::string(101, 'a'), R"({"message":"Type a pilot, corporation or alliance name.","ok":false})"},
        {"/gankers/manual", "name=gank+lord&kind=any&standing=-5",
         R"({"message":"Gank Lord (pilot) marked orange. Syncing contacts now.","ok":true})"},
        {"/gankers/manual", "remove=91000060", R"({"message":"Taken off. Its contact is being removed.","ok":true})"},
        {"/gankers/apply", "",
         R"({"href":"/access","label":"EVE access","message":"0 contacts added, 0 standings changed, 0 removed. Ann: allow contacts by logging in again on EVE access.","ok":false})"},
    };
    for (const Case& c : cases) {
        const RawResponse r = s.post(c.target, c.body);
        EXPECT_EQ(r.status, 200) << c.target << " " << c.body;
        EXPECT_EQ(r.header("content-type"), "application/json") << c.target;
        EXPECT_EQ(r.body, c.answer) << c.target << " " << c.body;
    }
    // Only the names that fit were looked up.
    EXPECT_EQ(s.w.esi_count("POST", "/universe/ids"), 2u);
    // Read from the home on disk, so this checks what the program saved and not just what it
    // answered. Both lists end empty because each entry added above was taken off again.
    const domain::Cfg saved = app::gank_cfg_load();
    EXPECT_EQ(saved.jumps, 30);
    EXPECT_TRUE(saved.never.empty());
    EXPECT_TRUE(saved.manual.empty());
}

TEST(GankWatchServe, BadBodiesAndForeignRequestsChangeNothing) {
    Served s;
    s.serve();
    struct Case {
        std::string target, body;
        int status;
        std::string answer;
    };
    // A form is refused as a whole when a field is missing, is not a number or comes twice, even
    // with the same value both times.
    const Case cases[] = {
        {"/gankers/never", "on=1", 422, "Failed to deserialize form body: missing field `id`"},
        {"/gankers/never", "id=abc&on=1", 422, "Failed to deserialize form body: id: invalid digit found in string"},
        {"/gankers/never", "id=1&id=1&on=1", 422, "Failed to deserialize form body: duplicate field `id`"},
    };
    for (const Case& c : cases) {
        const RawResponse r = s.post(c.target, c.body);
        EXPECT_EQ(r.status, c.status) << c.body;
        EXPECT_EQ(r.body, c.answer) << c.body;
    }
    // Sent directly because post() always declares a form; here the content type alone is wrong.
    const auto no_form = s.server->send("POST", "/gankers/settings", {"Content-Type: text/plain"}, "enabled=1");
    ASSERT_TRUE(no_form);
    EXPECT_EQ(no_form->status, 415);
    // Without the session cookie, and from another origin, nothing runs.
    const auto stranger = raw_exchange(
        s.server->port(), request_text("POST", "/gankers/never", s.server->host(),
                                       {"Content-Type: application/x-www-form-urlencoded"}, "id=5&on=1"));
    ASSERT_TRUE(stranger);
    EXPECT_NE(stranger->status, 200);
    // The cookie is valid this time, so the Origin header is what gets the request refused.
    const auto foreign = raw_exchange(
        s.server->port(), request_text("POST", "/gankers/never", s.server->host(),
                                       {"Cookie: vantrel_token=" + s.server->token(), "Origin: http://evil.example",
                                        "Content-Type: application/x-www-form-urlencoded"},
                                       "id=5&on=1"));
    ASSERT_TRUE(foreign);
    EXPECT_NE(foreign->status, 200);
    // The status checks above only rule out 200; the empty list shows that id 5 was not stored
    // either.
    EXPECT_TRUE(app::gank_cfg_load().never.empty());
}

}  // namespace
}  // namespace vantrel::test
