/*
 * Builds the gank watch page inside a faked world and checks the HTML text that comes back. A test
 * fills the saved settings, the stored kills and the saved state, then calls render_gank_watch(),
 * which takes no arguments, so whatever isn't saved before that call can't show up. One test
 * compares all the markup ahead of the script, and the others look for fragments long enough to
 * tie a value to its row or box. Colour counting is also tested directly through list_counts() and
 * ganker_standings(). The loading test runs a real sweep in a background thread and draws the page
 * while that sweep waits for its first answer.
 */
#include "app/gankwatch/gank_watch_page.hpp"

#include "app/gankwatch/gank_state.hpp"
#include "app/gankwatch/history_sweep.hpp"
#include "app/gankwatch/zkill_client.hpp"
#include "app/gankwatch/watch_panel.hpp"
#include "core/storage/config.hpp"
#include "tests/support/gank_world.hpp"
#include "tests/support/installed_universe.hpp"
#include "tests/support/owned_threads.hpp"
#include "app/wormhole/universe_map_loader.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vantrel::app {
namespace {

using domain::GankerRow;
using test::FakeReply;
using test::GankWorld;
using test::kHub;
using test::kL2;

constexpr int64_t kAnn = 2112000001, kBo = 2112000002;
constexpr int64_t kOne = 91000001, kTwo = 91000002;   // gankers with one and two ganks

// A plain substring search: it doesn't say where the text stands or how often it occurs. The tests
// therefore pass whole rows or neighbouring tags when the place matters.
bool has(const std::string& html, std::string_view part) { return html.find(part) != std::string::npos; }

// Cuts the page at its first script tag, so text inside the script can't satisfy or spoil a check
// on the markup. Without such a tag find() gives npos and the whole page is returned.
std::string before_script(const std::string& html) { return html.substr(0, html.find("<script>")); }

// A world with one pilot, Ann, and the watch settings already saved.
struct PageWorld {
    GankWorld w;
    // The test's own copy of the settings. A change to it reaches the page only after another
    // w.save_cfg(cfg).
    domain::Cfg cfg;
    PageWorld() {
        w.add_pilot(kAnn, "Ann");
        cfg = w.watching();
        w.save_cfg(cfg);
    }
    // The start of the links the page is expected to make. The fake server's address is known only
    // at run time, so expected rows are formatted with it.
    std::string site() const { return w.env.zkill.base_url() + "/zkb"; }
    // Stores a kill with a single attacker, so each call adds one gank to one pilot. With the
    // default value two kills add up to 2.00M in the ISK column.
    void gank(int64_t id, double seconds_ago, int64_t pilot, int64_t system = kL2, double value = 1e6) {
        w.store_kill({id, w.ago(seconds_ago), system, value, {{pilot, 98200001, 0}}});
    }
    // Records which contacts the tool has placed, keyed by the carrying character's id as text. It
    // starts from the saved state and replaces only this field, so times or errors put there
    // earlier survive.
    void placed(std::map<std::string, std::vector<int64_t>> applied) {
        domain::State s = w.state();
        s.applied = std::move(applied);
        w.put_state(s);
    }
};

// A row without a standing gets its colour from the number of ganks; a row with one keeps that
// standing whatever its ganks.
GankerRow row(int64_t id, uint64_t ganks, std::optional<int32_t> standing = std::nullopt) {
    GankerRow r;
    r.id = id;
    r.ganks = ganks;
    r.standing = standing;
    return r;
}

// Rows 4 and 5 carry a standing that contradicts their ganks: one gank but -10, and three ganks
// but -5. Rows 1, 2, 3 and 6 follow the count, where one gank gives -5 and two or more give -10.
TEST(GankWatchPage, ListCountsColourTheMarkedRows) {
    const std::vector<GankerRow> rows = {row(1, 1), row(2, 2), row(3, 5), row(4, 1, -10), row(5, 3, -5), row(6, 1)};
    struct Case {
        std::string name;
        bool enabled;
        domain::IdSet marked;
        ListCounts want;
    };
    // The wanted numbers are the total, the two colours and the unmarked rest, and the last three
    // add up to the first. In the second case id 99 is on no row and adds nothing: row 3 is red,
    // row 1 orange, and 6 - 2 = 4 are left. Switched off, the marked set is ignored and all six
    // rows count as unmarked.
    const Case cases[] = {
        {"on, all marked", true, {1, 2, 3, 4, 5, 6}, {6, 3, 3, 0}},
        {"on, some marked", true, {1, 3, 99}, {6, 1, 1, 4}},
        {"on, nothing marked", true, {}, {6, 0, 0, 6}},
        {"off", false, {1, 2, 3, 4, 5, 6}, {6, 0, 0, 6}},
    };
    for (const Case& c : cases) EXPECT_EQ(list_counts(rows, c.enabled, c.marked), c.want) << c.name;
    // Counting goes by the rows, so a marked id without a row leaves everything at zero.
    EXPECT_EQ(list_counts({}, true, {1}), (ListCounts{}));
    // Standings are worked out for each row, marked or not. Only list_counts() takes the marked
    // set into account.
    EXPECT_EQ(ganker_standings(rows),
              (std::unordered_map<int64_t, int32_t>{{1, -5}, {2, -10}, {3, -10}, {4, -10}, {5, -5}, {6, -5}}));
}

// Uses a bare GankWorld, since PageWorld would add a pilot and save settings. The form therefore
// shows the defaults: 10 jumps, 30 days, and a live alert within 3 jumps for 2 hours.
TEST(GankWatchPage, AFreshHomeShowsEmptyTablesAndNoArea) {
    GankWorld w;
    // The complete markup up to the script, compared character for character. A change to any
    // label, attribute order or default value on the page has to be made here too.
    const std::string want =
        "<div class=\"kpis\"><div class=\"kpi\"><h3>On the list</h3><div class=\"big\">0</div><p><span "
        "class=\"bad\">0 red</span> · <span class=\"warnc\">0 orange</span> · 0 not marked</p></div><div "
        "class=\"kpi\"><h3>Area</h3><div><span class=\"bad\">Set the area (Around) in the settings below: no home of "
        "yours is known yet.</span></div><p>ganks in the last 30 days, pilots only</p></div><div "
        "class=\"kpi\"><h3>Live feed</h3><div>never</div><p>zKillboard, checked every 6 s</p></div><div "
        "class=\"kpi\"><h3>Contacts synced</h3><div>never</div><p>region re-check never</p></div></div>"
        "<section class=\"panel fit\" id=\"gw-live\"><header><h2>Ganking near home</h2><span class=\"sub\" "
        "id=\"gw-updated\">updates every 10 s</span><label class=\"sub gw-sound\"><input type=\"checkbox\" "
        "id=\"gw-sound\"> sound</label></header><div class=\"scroll\" id=\"gw-alerts\"><p class=\"muted body\">Add a "
        "character on EVE access to use the live alert.</p></div></section>"
        "<section class=\"panel\"><header><h2>Settings</h2><span class=\"sub\">off: nothing is "
        "marked</span></header><div class=\"body\"><form id=\"gw-form\" method=\"post\" action=\"/gankers/settings\" "
        "class=\"gw-form\"><label><input type=\"checkbox\" name=\"enabled\" value=\"1\"> Keep gankers marked "
        "automatically</label><label>Around <input type=\"text\" name=\"center\" size=\"12\" placeholder=\"industry "
        "home\" value=\"\"></label><label>within <input type=\"number\" name=\"jumps\" min=\"0\" max=\"30\" "
        "value=\"10\"> jumps</label><label>ganks in the last <input type=\"number\" name=\"days\" min=\"1\" "
        "max=\"365\" value=\"30\"> days</label><label>live alert within <input type=\"number\" name=\"alert_jumps\" "
        "min=\"0\" max=\"10\" value=\"3\"> jumps</label><label>for the last <input type=\"number\" "
        "name=\"alert_hours\" min=\"1\" max=\"24\" value=\"2\"> hours</label><div class=\"gw-chars\"></div><button "
        "type=\"submit\" class=\"btn sm primary\">Save</button> <button type=\"button\" class=\"btn sm\" "
        "data-gw-apply>Sync contacts now</button></form><p class=\"muted small\">Each pilot is marked by their own "
        "ganks; corps and alliances are never marked, so members who don't gank stay neutral. One gank in the window "
        "is bad standing (-5, orange). Two or more is terrible standing (-10, red). Your own characters, corps, and "
        "alliances are never marked, and neither is anyone in one of your player corps or alliances today (whoever "
        "they ganked for at the time), or anyone any of your characters, corps or alliances has set blue. Only "
        "contacts added here are ever removed, and your own contacts are left alone. A contact already on the list "
        "changes colour when its gank count crosses that line. Gank data: zKillboard.</p></div></section>"
        "<section class=\"panel\"><header><h2>Gankers</h2><span class=\"sub\" id=\"gw-count\">most ganks "
        "first</span></header><div class=\"filterbar\"><input type=\"search\" class=\"filter\" id=\"gw-search\" "
        "placeholder=\"Search by name\"></div><div class=\"scroll\"><table><thead><tr><th>Pilot</th><th>Corp / "
        "alliance</th><th class=\"num\">Ganks</th><th>Mark</th><th class=\"num\">ISK "
        "killed</th><th>Last</th><th>Where</th><th></th></tr></thead><tbody id=\"gw-list\"><tr><td colspan=\"8\" "
        "class=\"muted\">No gankers on the list yet.</td></tr></tbody></table></div></section>"
        "<section class=\"panel\"><header><h2>Marked by you</h2><span class=\"sub\">kept on whatever their "
        "ganks</span></header><div class=\"body\"><form id=\"gw-manual\" class=\"inline\"><input type=\"text\" "
        "name=\"name\" placeholder=\"Pilot, corp or alliance name\" size=\"28\" required> <select "
        "name=\"kind\"><option value=\"any\">Any</option><option value=\"character\">Pilot</option><option "
        "value=\"corporation\">Corp</option><option value=\"alliance\">Alliance</option></select> <select "
        "name=\"standing\"><option value=\"-10\">Red (-10)</option><option value=\"-5\">Orange "
        "(-5)</option></select> <button type=\"submit\" class=\"btn sm primary\">Mark</button></form></div><div "
        "class=\"scroll\"><table><tbody><tr><td colspan=\"4\" class=\"muted\">None yet. Type a full name "
        "above.</td></tr></tbody></table></div><p class=\"muted small body\">Written on the same characters as the "
        "gankers and first in line, so the contact cap never drops them. A corp or alliance colours every member in "
        "local. Your own characters, corps and alliances, and NPC corps, can't be marked.</p></section>";
    // The page is kept whole because the last check needs its end, which before_script() cuts off.
    const std::string page = render_gank_watch();
    EXPECT_EQ(before_script(page), want);
    // The script's content isn't compared; this only shows that the page closes with it and that
    // nothing follows.
    EXPECT_TRUE(page.ends_with("})();</script>"));
}

// Each box shows two separate things: whether the character is chosen in the settings, and what
// its contacts look like now. A character that can't write contacts gets the login link in place
// of a count or "off".
TEST(GankWatchPage, CharacterBoxesSayWhetherEachCharacterCarriesTheMarks) {
    struct Case {
        std::string name;
        // Saved as cfg.characters, where an empty list means every character and not none.
        std::vector<int64_t> characters;
        std::vector<std::string> want;   // Ann, Bo, Cy (no write scope), Di (must log in again)
    };
    const std::string login = "<a href=\"/access\" class=\"warn\">log in again to allow contacts</a>";
    // Each wanted text starts right after the value attribute, so " checked>" or a bare ">" tells
    // whether the box is ticked. The third case holds only an id that no longer exists: the list
    // isn't empty, so it doesn't fall back to everybody and all four boxes are clear.
    const Case cases[] = {
        {"every character", {}, {" checked> Ann <span class=\"muted small\">2 marked", " checked> Bo <span class=\"muted small\">none yet",
                                 " checked> Cy <span class=\"muted small\">" + login, " checked> Di <span class=\"muted small\">" + login}},
        {"only Ann", {kAnn}, {" checked> Ann <span class=\"muted small\">2 marked", "> Bo <span class=\"muted small\">off",
                              "> Cy <span class=\"muted small\">" + login, "> Di <span class=\"muted small\">" + login}},
        {"only characters that are gone", {999}, {"> Ann <span class=\"muted small\">off", "> Bo <span class=\"muted small\">off",
                                                  "> Cy <span class=\"muted small\">" + login, "> Di <span class=\"muted small\">" + login}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case, so neither pilots nor settings carry over.
        PageWorld p;
        p.w.add_pilot(kBo, "Bo");
        p.w.add_pilot(2112000003, "Cy", {"esi-characters.read_contacts.v1"});
        // The flag is set on the pilot after it was added, so save_pilots() has to follow for the
        // page to see it.
        p.w.add_pilot(2112000004, "Di").needs_relogin = true;
        p.w.save_pilots();
        // Ann has two placed contacts and shows "2 marked". Bo has an entry with an empty list and
        // shows "none yet".
        p.placed({{std::to_string(kAnn), {kOne, kTwo}}, {std::to_string(kBo), {}}});
        p.cfg.characters = c.characters;
        p.w.save_cfg(p.cfg);
        const std::string page = render_gank_watch();
        // In the same order as the texts in want, since the loop below pairs them by index.
        const int64_t ids[] = {kAnn, kBo, 2112000003, 2112000004};
        for (size_t i = 0; i < 4; ++i)
            EXPECT_TRUE(has(page, fmt::format("<label class=\"gw-char\"><input type=\"checkbox\" name=\"char\" "
                                              "value=\"{}\"{}</span></label>",
                                              ids[i], c.want[i])))
                << c.want[i];
    }
}

// Covers the three marks a row can have: kTwo with two ganks is red, kOne with one is orange, and
// 91000003 also has one but isn't among the placed contacts.
TEST(GankWatchPage, GankersAreMarkedOrangeForOneGankAndRedForTwo) {
    PageWorld p;
    // The value differs from the default so that 2.50M can be found as this pilot's row alone.
    p.gank(1, 3600, kOne, kL2, 2.5e6);
    p.gank(2, 7200, kTwo, kHub);
    p.gank(3, 1800, kTwo, kL2);
    p.gank(4, 600, 91000003, test::kStarFirst);
    // 91000003 is left out on purpose: its gank puts it on the list, but only a placed contact
    // gets a colour.
    p.placed({{std::to_string(kAnn), {kOne, kTwo}}});
    const std::string page = render_gank_watch();
    EXPECT_TRUE(has(page, "<h3>On the list</h3><div class=\"big\">3</div><p><span class=\"bad\">1 red</span> · <span "
                          "class=\"warnc\">1 orange</span> · 1 not marked</p>"));
    EXPECT_TRUE(has(page, "<span class=\"sub\">on</span>"));
    // The whole row of kTwo: 1e6 + 1e6 gives 2.00M, and the Where column counts one gank in each
    // of the two systems. The search attribute joins the pilot's and the corporation's names in
    // lower case.
    EXPECT_TRUE(has(page, fmt::format(
        "<tr data-gw-name=\"pilot 91000002|pilot 98200001\"><td><a href=\"{}/character/91000002/\" "
        "target=\"_blank\">Pilot 91000002</a></td><td class=\"muted small\">Pilot 98200001</td><td "
        "class=\"num\">2</td><td><span class=\"bad\">Red</span></td><td class=\"num\">2.00M</td><td>2025-03-01</td><td "
        "class=\"small\">Hub 1, L2 1</td><td class=\"acts\"><button class=\"btn sm\" data-gw-never=\"91000002\" "
        "title=\"Never mark this pilot (shown under Allowed)\">Allow</button></td></tr>",
        p.site()))) << page;
    EXPECT_TRUE(has(page, "<td class=\"num\">1</td><td><span class=\"warnc\">Orange</span></td><td class=\"num\">2.50M</td>"));
    EXPECT_TRUE(has(page, "<td class=\"num\">1</td><td><span class=\"muted\" title=\"No contact from this tool yet: the "
                          "contact list is full (most ganks are marked first), it is already one of your own contacts, "
                          "or the next sync hasn't run\">Not marked</span></td>"));

    // The placed contacts stay in the state, yet with the watch off the page counts all three
    // gankers as not marked.
    p.cfg.enabled = false;
    p.w.save_cfg(p.cfg);
    const std::string off = render_gank_watch();
    EXPECT_TRUE(has(off, "<span class=\"bad\">0 red</span> · <span class=\"warnc\">0 orange</span> · 3 not marked"));
    EXPECT_TRUE(has(off, "<span class=\"sub\">off: nothing is marked</span>"));
    // The capital letter matters: the count box still contains "0 red" in a span of the same
    // class, and this search must not hit it.
    EXPECT_FALSE(has(off, "<span class=\"bad\">Red</span>"));
    EXPECT_FALSE(has(off, "<span class=\"warnc\">Orange</span>"));
}

// No kills are stored here, so whatever the page lists comes from the settings alone.
TEST(GankWatchPage, HandMarkedAndAllowedNamesHaveTheirOwnTables) {
    PageWorld p;
    p.cfg.manual = {{98300001, domain::Kind::corporation, "Red Corp", -5}, {91000007, domain::Kind::character, "Lone Pilot", -10}};
    p.cfg.never = {91000008, 91000009};
    p.w.save_cfg(p.cfg);
    // Only the corporation has been placed. Lone Pilot is therefore shown as not marked although a
    // standing of -10 was chosen for it.
    p.placed({{std::to_string(kAnn), {98300001}}});
    const std::string page = render_gank_watch();
    // The fragment runs from the opening to the closing tbody tag, which proves that these two
    // rows are the only ones and stand in the order of the settings.
    EXPECT_TRUE(has(page, fmt::format(
        "<tbody><tr data-gw-name=\"red corp\"><td><a href=\"{0}/corporation/98300001/\" target=\"_blank\">Red "
        "Corp</a></td><td class=\"muted small\">Corp</td><td><span class=\"warnc\">Orange</span></td><td "
        "class=\"acts\"><button class=\"btn sm\" data-gw-unmark=\"98300001\">Remove</button></td></tr><tr "
        "data-gw-name=\"lone pilot\"><td><a href=\"{0}/character/91000007/\" target=\"_blank\">Lone Pilot</a></td><td "
        "class=\"muted small\">Pilot</td><td><span class=\"muted\" title=\"Not on your contacts yet: gank watch is off, "
        "the next sync hasn't run, or it is already one of your own contacts\">Not marked</span></td><td "
        "class=\"acts\"><button class=\"btn sm\" data-gw-unmark=\"91000007\">Remove</button></td></tr></tbody>",
        p.site()))) << page;
    // The hand-marked entries stay out of the gankers table, and still count on the list.
    EXPECT_TRUE(has(page, "<tbody id=\"gw-list\"><tr><td colspan=\"8\" class=\"muted\">No gankers on the list yet."));
    // Two entries in total: Red Corp is placed with -5 and counts as orange, while Lone Pilot
    // isn't placed and so adds nothing to red.
    EXPECT_TRUE(has(page, "<div class=\"big\">2</div><p><span class=\"bad\">0 red</span> · <span class=\"warnc\">1 "
                          "orange</span> · 1 not marked"));
    // The settings hold bare ids for allowed pilots, so their names have to be looked up. The
    // fragment ends inside the second row, enough to show that both are listed and in which order.
    EXPECT_TRUE(has(page,
                    "<section class=\"panel\"><header><h2>Allowed</h2><span class=\"sub\">never marked</span></header>"
                    "<div class=\"scroll\"><table><tbody><tr data-gw-name=\"pilot 91000008\"><td class=\"good\">Pilot "
                    "91000008</td><td class=\"acts\"><button class=\"btn sm\" data-gw-allow=\"91000008\">Put "
                    "back</button></td></tr><tr data-gw-name=\"pilot 91000009\">"))
        << page;
}

// Times are put into the page as text, once in the data-ago attribute and once as the visible
// content.
TEST(GankWatchPage, StateTimesAndTheAreaAreShown) {
    PageWorld p;
    domain::State s = p.w.state();
    s.feed_at = "2025-03-01T11:59:00Z";
    s.apply_at = "2025-03-01T11:50:00Z";
    // Not a time at all: it shows that the stored text is escaped in both places and isn't parsed
    // or dropped.
    s.sweep_at = "<b>";
    p.w.put_state(s);
    const std::string page = render_gank_watch();
    EXPECT_TRUE(has(page, "<h3>Live feed</h3><div><span data-ago=\"2025-03-01T11:59:00Z\">2025-03-01T11:59:00Z</span></div>"));
    EXPECT_TRUE(has(page, "<h3>Contacts synced</h3><div><span data-ago=\"2025-03-01T11:50:00Z\">2025-03-01T11:50:00Z"
                          "</span></div><p>region re-check <span data-ago=\"&lt;b&gt;\">&lt;b&gt;</span></p>"));
    EXPECT_TRUE(has(page, "<h3>Area</h3><div>40 high-sec systems within 1 jump of Hub</div>"));
    // Once the centre is found its name takes the place of "home" in this heading.
    EXPECT_TRUE(has(page, "<h2>Ganking near Hub</h2>"));
    // No sweep is running, so the progress line must be absent.
    EXPECT_FALSE(has(page, "Loading the last"));
}

// The order matters: start the sweep, wait until it reports loading, draw the page, let the server
// answer, join the thread, and only then check.
TEST(GankWatchPage, AHistoryLoadUnderWayIsShownWithItsProgress) {
    PageWorld p;
    // Differs from the 30 days the form shows by default, so the text "last 7 days" can only come
    // from the saved settings.
    p.cfg.days = 7;
    p.w.save_cfg(p.cfg);
    // zKillboard holds its first answer until the page has been drawn.
    std::mutex mu;
    std::condition_variable cv;
    bool drawn = false;
    // The wait ends after 10 seconds even if nobody sets drawn, so a failing test doesn't hang.
    // Once drawn is true, later requests pass straight through.
    p.w.env.zkill.set_fallback([&](const test::FakeRequest&) {
        std::unique_lock hold(mu);
        cv.wait_for(hold, std::chrono::seconds(10), [&] { return drawn; });
        return FakeReply::json(200, "[]");
    });
    // The limit of 20 seconds is longer than the 10 the server may hold its answer. With a shorter
    // one the request could time out and the sweep could stop before the page is drawn.
    const auto previous_limit = set_zkill_attempt_timeout_for_tests(std::chrono::seconds(20));
    ASSERT_TRUE(spawn_gank_sweep());
    // Polls because the sweep starts in another thread. If loading never begins, the loop gives up
    // after 10 seconds and the check of the page text fails.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!sweep_progress().loading && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The first request is still unanswered at this point, which is why the page says 0 of 40
    // systems.
    const std::string page = render_gank_watch();
    {
        // Set under the mutex, so the server's thread can't check the old value and then sleep
        // through the notification.
        std::lock_guard hold(mu);
        drawn = true;
    }
    cv.notify_all();
    // The handler refers to mu, cv and drawn on this stack, so the sweep must have finished before
    // they go away. The time limit is also put back only when no request needs it.
    test::join_owned_threads_now();
    (void)set_zkill_attempt_timeout_for_tests(previous_limit);
    EXPECT_TRUE(has(page, "</div></div><p class=\"warn\">Loading the last 7 days from zKillboard: 0 of 40 systems. The "
                          "list fills in as it goes.</p><section class=\"panel fit\" id=\"gw-live\">"))
        << page;
    EXPECT_FALSE(sweep_progress().loading);
}

// Puts markup characters into each kind of name the page prints: pilot, corporation, system, own
// character, hand-marked entry, allowed pilot and the typed centre.
TEST(GankWatchPage, NamesAndTheTypedCentreAreEscapedOnce) {
    PageWorld p;
    // Gives the same three names whatever ids are asked. The hand-marked name isn't among them
    // because the settings store it with the entry.
    p.w.esi.on("POST", "/universe/names", [](const test::FakeRequest&) {
        return FakeReply::json(200, R"([{"id":91000001,"name":"<Pi> & \"Lot\"","category":"character"},)"
                                    R"({"id":98200001,"name":"Corp <&>","category":"corporation"},)"
                                    R"({"id":91000009,"name":"Al<lo>wed","category":"character"}])");
    });
    test::write_installed_universe(fmt::format("UPDATE systems SET name = 'L<2>&' WHERE id = {};", kL2));
    // The renamed system must be read again; a map loaded earlier would still hold the old name.
    reset_universe_map_for_tests();
    p.cfg.never = {91000009};
    p.cfg.manual = {{98300001, domain::Kind::corporation, "M<a>n & \"u\"", -10}};
    p.w.save_cfg(p.cfg);
    // A minute old and one jump from Hub, so this single kill fills both the gankers table and the
    // live alert.
    p.gank(1, 60, kOne);
    p.w.add_pilot(kBo, "<Bo> & \"co\"");
    const std::string page = before_script(render_gank_watch());
    // Each part is one place where a name is printed. The data-gw-name values are in lower case
    // but the entities stay intact, as in "&lt;pi&gt;" for "<Pi>".
    for (std::string_view part : {
             "value=\"2112000002\" checked> &lt;Bo&gt; &amp; &quot;co&quot; <span",
             "<tr data-gw-name=\"&lt;pi&gt; &amp; &quot;lot&quot;|corp &lt;&amp;&gt;\">",
             "target=\"_blank\">&lt;Pi&gt; &amp; &quot;Lot&quot;</a></td><td class=\"muted small\">Corp &lt;&amp;&gt;</td>",
             "<td class=\"small\">L&lt;2&gt;&amp; 1</td>",
             "<b>Ganking now</b> in L&lt;2&gt;&amp; (1 jump out)",
             "<tr data-gw-name=\"m&lt;a&gt;n &amp; &quot;u&quot;\">",
             "target=\"_blank\">M&lt;a&gt;n &amp; &quot;u&quot;</a>",
             "<tr data-gw-name=\"al&lt;lo&gt;wed\"><td class=\"good\">Al&lt;lo&gt;wed</td>",
         })
        EXPECT_TRUE(has(page, part)) << part << "\n" << page;
    // Escaping twice would turn "<" into "&amp;lt;". The fragments above wouldn't reveal an extra,
    // doubly escaped copy elsewhere.
    EXPECT_FALSE(has(page, "&amp;lt;")) << page;

    // No system has this name, so the typed text comes back in the input field and inside the
    // error message.
    p.cfg.center = "<b>Hub\" & co";
    p.w.save_cfg(p.cfg);
    const std::string lost = before_script(render_gank_watch());
    EXPECT_TRUE(has(lost, "value=\"&lt;b&gt;Hub&quot; &amp; co\""));
    EXPECT_TRUE(has(lost, "<span class=\"bad\">No system called &lt;b&gt;Hub&quot; &amp; co.</span>"));
    // The same message stands twice, in the area box and in the live panel, with different
    // classes. Each is checked by its own tag.
    EXPECT_TRUE(has(lost, "<p class=\"bad body\">No system called &lt;b&gt;Hub&quot; &amp; co.</p>"));
    // A centre that isn't found leaves the heading with "home", not with the typed text.
    EXPECT_TRUE(has(lost, "<h2>Ganking near home</h2>"));
}

TEST(GankWatchPage, WithoutAPublicClientIdsStandForNames) {
    PageWorld p;
    p.cfg.never = {91000009};
    p.w.save_cfg(p.cfg);
    // Removing the variable isn't enough, because the configuration read earlier stays in use
    // until it is reset on the next line.
    p.w.env.home.set_env("EVE_CONTACT", std::nullopt);
    core::reset_config_for_tests();
    const std::string page = render_gank_watch();
    // The id fills both the search attribute and the visible cell, so the row can still be found
    // and put back.
    EXPECT_TRUE(has(page, "<tr data-gw-name=\"91000009\"><td class=\"good\">91000009</td>")) << page;
    EXPECT_EQ(p.w.esi_count("POST", "/universe/names"), 0u);
}

}  // namespace
}  // namespace vantrel::app
