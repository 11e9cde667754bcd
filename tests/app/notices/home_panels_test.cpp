// The home page's panels from prepared figures: Best moves now, Needs attention,
// Pilots, the access warning, Get started and the body that holds them.
#include "app/notices/attention.hpp"
#include "app/notices/best_moves.hpp"
#include "app/notices/home_page.hpp"
#include "app/notices/pilots_panel.hpp"
#include "domain/access/scope_groups.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::app {
namespace {

// A fixed time in seconds, so the ages worked out from it are the same on every run.
constexpr double kNow = 1'700'000'000;

// Builds a summary line in which only the amount, title, group and flag vary. The flag tells a
// daily income from a one-time gain, which the panel shows as "/day" or "once".
SummaryLine line(double value, std::string title, std::string group = "Trading", bool per_day = true) {
    return {.value = value, .title = std::move(title), .detail = "d", .place = "Jita", .link = "/flips",
            .group = std::move(group), .flag = per_day};
}

// Moves from five sources are merged and sorted by amount, highest first. The colonies' move has
// no amount and therefore goes to the end instead of counting as zero somewhere in the ranking.
TEST(BestMoves, RankedByAmountWithTheColoniesLast) {
    // The same 5e6 as Flip B, on purpose: the tie shows that sorting keeps equal amounts in the
    // order they were collected.
    const IndustrySummary industry{.best = line(5e6, "Build Hammer", "Industry")};
    const MarketSummary flips{.scanned_at = 1, .lines = {line(9e6, "Flip A"), line(5e6, "Flip B")}};
    const HaulSummary haul{.scanned_at = 1, .line = line(7e6, "Haul C", "Trading", false)};
    const LpBestOffer lp{.scanned_at = 1, .line = LpHomeLine{.title = "Spend 10 LP on D", .detail = "d", .profit = 1e7}};
    const PiSummary pi{.colonies = 2, .stopped = 1, .notice = PiNotice{"Restart 1 colony", "1 stopped · Ann"}};

    std::vector<std::string> titles;
    for (const BestMove& m : best_moves_now(industry, flips, haul, lp, pi)) titles.push_back(m.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Spend 10 LP on D", "Flip A", "Haul C", "Build Hammer", "Flip B",
                                                "Restart 1 colony"}))
        << "equal amounts keep the collection order: industry before the second flip";

    // An LP offer brings no group, link or flag of its own, so the conversion supplies "LP", "/lp"
    // and a one-time gain, takes the profit as the amount and leaves the place empty.
    EXPECT_EQ(best_move_of(*lp.line), (BestMove{1e7, "Spend 10 LP on D", "d", "", "/lp", "LP", false}));
    EXPECT_EQ(best_move_of(pi), (BestMove{std::nullopt, "Restart 1 colony", "1 stopped · Ann", "", "/pi", "Planets", false}));
    // Colonies alone make no move; it takes a notice saying what to do.
    EXPECT_EQ(best_move_of(PiSummary{.colonies = 2}), std::nullopt);
    // Sources without results add nothing, so an app that has scanned nothing yet gets an empty
    // list and not blank moves.
    EXPECT_TRUE(best_moves_now(std::nullopt, {}, {}, std::nullopt, {}).empty());
}

TEST(BestMoves, PanelShowsSixRankedMoves) {
    std::vector<BestMove> moves;
    // Seven moves from 7e6 down to 1e6, one more than the panel shows. They are numbered from 0,
    // so M6 is the seventh and the one to be dropped.
    for (int i = 0; i < 7; ++i) moves.push_back({1e6 * (7 - i), fmt::format("M{}", i), "d", "", "/x", "S", true});
    const std::string panel = render_best_moves_panel(moves);
    EXPECT_NE(panel.find("<span class=\"rank\">06</span>"), std::string::npos);
    EXPECT_EQ(panel.find("<span class=\"rank\">07</span>"), std::string::npos);
    EXPECT_EQ(panel.find("M6"), std::string::npos);

    // Carries a character that needs escaping in the title, the place and the link, so each of the
    // three is covered by the exact markup below.
    const BestMove flip{2.5e6, "Flip <A>", "Buy 1 → sell 2", "Jita & Amarr", "/flips?tab=orders&x=1", "Trading", true};
    // With no place, the detail must stand alone, without the dot that would otherwise separate
    // the two.
    const BestMove haul{1e6, "Haul", "d", "", "/flips?tab=haul", "Trading", false};
    const BestMove planets{std::nullopt, "Restart", "first ends in 2 h", "", "/pi", "Planets", false};
    const std::vector<BestMove> three = {flip, haul, planets};
    // The second argument limits the number of rows and the third is how many ranks come before
    // them. With 2 and 4 the first row is 05 and the second 06, and the colonies' move is cut off.
    EXPECT_EQ(render_best_moves(three, 2, 4),
              "<li><span class=\"rank\">05</span><div><a href=\"/flips?tab=orders&amp;x=1\"><b>Flip &lt;A&gt;</b></a>"
              "<span class=\"muted small\"><span class=\"src\">Trading</span> Buy 1 → sell 2 · Jita &amp; Amarr</span>"
              "</div><div class=\"fig\"><b class=\"good\">+2.50M</b><span class=\"muted small\">/day</span></div></li>"
              "<li><span class=\"rank\">06</span><div><a href=\"/flips?tab=haul\"><b>Haul</b></a><span class=\"muted "
              "small\"><span class=\"src\">Trading</span> d</span></div><div class=\"fig\"><b class=\"good\">+1.00M</b>"
              "<span class=\"muted small\">once</span></div></li>");
    // A limit above the number of moves is fine. A move without an amount keeps its figure cell
    // but leaves it empty, so no "+0" or "once" appears.
    EXPECT_NE(render_best_moves(three, 6, 0).find("<span class=\"src\">Planets</span> first ends in 2 h</span></div>"
                                                  "<div class=\"fig\"></div></li>"),
              std::string::npos);
    // The panel stays when there are no moves and tells the user which scans would fill it.
    EXPECT_EQ(render_best_moves_panel({}),
              "<section class=\"panel\"><header><h2>Best moves now</h2><span class=\"sub\">ISK / day</span></header>"
              "<div class=\"scroll\"><ol class=\"moves\"><p class=\"muted empty-state\">The scans fill this in: Flip "
              "finder, Industry, Hauling, LP store and Planets each add their best move once they have run.</p></ol>"
              "</div></section>");
}

// The numbers are part of the key, so an item that was marked as read comes back under a new key
// as soon as its counts change.
TEST(NeedsAttention, OwnItemsCarryTheirNumbersInTheirKeys) {
    const PiSummary due{.colonies = 3, .due = 2, .notice = PiNotice{"Restart 2 colonies", "first ends in 3 h · Ann"}};
    // One colony due and one stopped give "pi:1:1". The title is the same as with two due, but a
    // stopped colony raises the level from "warn" to "bad".
    const PiSummary stopped{.colonies = 3, .due = 1, .stopped = 1, .notice = PiNotice{"Restart 2 colonies", "1 stopped · Ann"}};
    // 11 slots with 10 busy leave one free, which gives the key "slots:1" and the singular in the
    // title. Without a best build to suggest, the detail falls back to the busy count.
    const IndustrySummary one_free{.has_slots = true, .busy = 10, .slots = 11};
    const IndustrySummary two_free{.best = line(1, "Build Hammer"), .has_slots = true, .busy = 9, .slots = 11};

    EXPECT_EQ(own_attention_items(due, one_free),
              (std::vector<AttentionItem>{
                  {"pi:2:0", "Restart 2 colonies: extractor programs ending", "first ends in 3 h · Ann", "warn", "now"},
                  {"slots:1", "1 manufacturing slot free", "10 of 11 busy", "warn", "now"}}));
    EXPECT_EQ(own_attention_items(stopped, two_free),
              (std::vector<AttentionItem>{
                  {"pi:1:1", "Restart 2 colonies: extractor programs ending", "1 stopped · Ann", "bad", "now"},
                  {"slots:2", "2 manufacturing slots free", "best now: Build Hammer", "warn", "now"}}));
    // Colonies without a notice and slots that are all busy produce no item, not one with a zero
    // in it.
    EXPECT_TRUE(own_attention_items(PiSummary{.colonies = 3}, IndustrySummary{.has_slots = true, .busy = 2, .slots = 2}).empty());

    // The keys match those of the items above and must stay so, since a read mark is found by
    // comparing keys.
    EXPECT_EQ(attention_keys_of(due, two_free), (AttentionKeys{{"pi:2:0", "slots:2"}, true}));
    // The second member tells "nothing to report" from "not known yet": it is false without an
    // industry summary and true with one, even when the list of keys is empty both times.
    EXPECT_EQ(attention_keys_of({}, std::nullopt), (AttentionKeys{{}, false}));
    EXPECT_EQ(attention_keys_of({}, IndustrySummary{.has_slots = true, .busy = 2, .slots = 2}), (AttentionKeys{{}, true}));
}

TEST(NeedsAttention, OpenItemsLeaveOutTheReadOnes) {
    // The ages cover three forms: 90 minutes is shown as "2h", three days as "3d" and 30 seconds
    // as "now". The notices don't state a level; it is worked out for them, and these three come
    // out as "bad", "warn" and "info".
    const std::vector<NotifyItem> notices = {{"order:1:2", "Ann: order outbid", "T: beat it with 1.00", kNow - 90 * 60},
                                             {"queue-empty:1", "Ann: skill queue empty", "Nothing is training.", kNow - 3 * 86400},
                                             {"staple:34", "Staple due: Tritanium", "No buy order.", kNow - 30}};
    const std::vector<AttentionItem> own = {{"slots:1", "1 manufacturing slot free", "10 of 11 busy", "warn", "now"}};

    const std::vector<AttentionItem> all = open_attention_items(notices, kNow, own, {});
    // Notices come first in their given order, followed by the app's own items, whose level and
    // "now" are passed through unchanged.
    EXPECT_EQ(all, (std::vector<AttentionItem>{
                       {"order:1:2", "Ann: order outbid", "T: beat it with 1.00", "bad", "2h"},
                       {"queue-empty:1", "Ann: skill queue empty", "Nothing is training.", "warn", "3d"},
                       {"staple:34", "Staple due: Tritanium", "No buy order.", "info", "now"},
                       {"slots:1", "1 manufacturing slot free", "10 of 11 busy", "warn", "now"}}));
    // Only one of the two keys hides something. "slots:2" was read when two slots were free and
    // doesn't match today's "slots:1", so 4 - 1 = 3 items remain.
    EXPECT_EQ(open_attention_items(notices, kNow, own, {"queue-empty:1", "slots:2"}).size(), 3u);
    EXPECT_TRUE(open_attention_items(notices, kNow, own, {"order:1:2", "queue-empty:1", "staple:34", "slots:1"}).empty());

    // Title and detail are escaped, and the level becomes the class of the row. The button to
    // clear the list belongs to a panel with items; the empty one below has no form.
    EXPECT_EQ(render_needs_attention(std::vector<AttentionItem>{{"loss:1:2", "Ann <3>: ship lost", "Check & see", "bad", "5m"}}),
              "<section class=\"panel\"><header><h2>Needs attention</h2><span class=\"count\">1</span><form method=\"post\" "
              "action=\"/command/read\" class=\"inline\"><button class=\"btn sm\" title=\"Hide these until they change\">"
              "Clear read</button></form></header><div class=\"scroll\"><ul class=\"att-list\"><li class=\"k-bad\"><i "
              "aria-hidden=\"true\"></i><div><b>Ann &lt;3&gt;: ship lost</b><span class=\"muted small\">Check &amp; see"
              "</span></div><span class=\"muted small when\">5m</span></li></ul></div></section>");
    EXPECT_EQ(render_needs_attention({}),
              "<section class=\"panel\"><header><h2>Needs attention</h2><span class=\"count\">0</span></header><div "
              "class=\"scroll\"><p class=\"muted empty-state\">Nothing needs you right now. The check runs every 10 "
              "minutes while the app is open.</p></div></section>");
}

// The tests change these members and render again, so each call to render shows their state at
// that moment.
class PilotsPanel : public ::testing::Test {
protected:
    std::vector<PilotSummary> rows = {{"Ann <B>", "Main", std::nullopt, 90000001, true},
                                      {"Cat", std::nullopt, std::nullopt, 90000003, false}};
    // Cat has no entry, which means that pilot's status hasn't been read yet. This is different
    // from an entry with empty fields, and the panel marks the two differently.
    std::map<int64_t, PilotBrief> briefs = {
        {90000001, PilotBrief{.wallet = 1234567, .system = "Jita", .ship = "Rifter \"Zap\"", .training = "Gunnery 3",
                              .solar_system_id = 30000142, .queue_minutes_left = 61, .online = true}}};
    ClientNames clients;
    // The two figures test the rounding of security: 0.9459 becomes 0.9, but 0.04 becomes 0.1,
    // because a system just above zero is low-sec and must not look like 0.0.
    domain::wormhole::UniverseMap map = domain::wormhole::build_universe_map(
        {{.id = 30000142, .name = "Jita", .security = 0.9459}, {.id = 30000001, .name = "Tanoo", .security = 0.04}}, {}, {});

    // The map may be null; the location is then shown without a security figure.
    std::string render(const domain::wormhole::UniverseMap* m) {
        return render_pilots_panel({.rows = rows, .briefs = briefs, .clients = clients, .map = m});
    }
};

TEST_F(PilotsPanel, RowsFromTheStatusSnapshot) {
    const std::string panel = render(&map);
    // Ann has a brief and an account, so she gets figures and a Play button that carries the
    // account's name: 61 minutes read "1h 01m" and 1234567 reads "1.23M". Cat has neither, which
    // gives dashes, no button and the note that pilots are still being read.
    EXPECT_EQ(panel,
              "<section class=\"panel\"><header><h2>Pilots</h2><span class=\"muted small\">reading pilots\u2026</span>"
              "<a class=\"btn sm\" href=\"/access\">Add pilot</a></header><div class=\"scroll\"><table class=\"cmd-pilots\">"
              "<thead><tr><th>Pilot</th><th>Location</th><th>Ship</th><th>Training</th><th class=\"num\">Queue</th>"
              "<th class=\"num\">Wallet</th><th></th></tr></thead><tbody>"
              "<tr><td><a class=\"pl\" href=\"/character/90000001\"><img src=\"https://images.evetech.net/characters/"
              "90000001/portrait?size=64\" width=\"24\" height=\"24\" alt=\"\" loading=\"lazy\"><span><b>Ann &lt;B&gt; "
              "\u2605</b><span class=\"muted small\">Main</span></span></a></td><td><span class=\"dot on\"></span><span "
              "class=\"pl-sec hi\">0.9</span> Jita</td><td>Rifter &quot;Zap&quot;</td><td>Gunnery 3</td><td class=\"num\">"
              "1h 01m</td><td class=\"num\">1.23M</td><td class=\"acts\"><button type=\"button\" class=\"btn sm go\" "
              "data-play=\"Main\">Play</button></td></tr>"
              "<tr><td><a class=\"pl\" href=\"/character/90000003\"><img src=\"https://images.evetech.net/characters/"
              "90000003/portrait?size=64\" width=\"24\" height=\"24\" alt=\"\" loading=\"lazy\"><span><b>Cat</b><span "
              "class=\"muted small\">Unassigned</span></span></a></td><td><span class=\"dot off\"></span><span "
              "class=\"muted\">-</span></td><td></td><td></td><td class=\"num\"><span class=\"muted\">\u2014</span></td>"
              "<td class=\"num\">\u2014</td><td class=\"acts\"></td></tr></tbody></table></div></section>");

    // Cat read too: no note. Without a star map no security; a client beats the launcher.
    briefs[90000003] = PilotBrief{.system = "Tanoo", .solar_system_id = 30000001, .queue_paused = true};
    // Clients are matched by the pilot's own name, not by the account, and a match turns Play into
    // Switch.
    clients = {"Ann <B>"};
    const std::string read = render(nullptr);
    EXPECT_EQ(read.find("reading pilots"), std::string::npos);
    EXPECT_EQ(read.find("pl-sec"), std::string::npos);
    EXPECT_NE(read.find("<button type=\"button\" class=\"btn sm\" data-focus=\"Ann &lt;B&gt;\">Switch</button>"),
              std::string::npos);
    // A paused queue is reported as such instead of as empty. The missing wallet stays a dash, and
    // an online state that wasn't given counts as offline.
    EXPECT_NE(read.find("<span class=\"dot off\"></span>Tanoo</td><td></td><td></td><td class=\"num\"><span "
                        "class=\"warnc\">Paused</span></td><td class=\"num\">\u2014</td>"),
              std::string::npos)
        << read;
    // The same status with the map again, so the low-sec figure can only come from looking up the
    // system's id in it.
    EXPECT_NE(render(&map).find("<span class=\"pl-sec lo\">0.1</span> Tanoo"), std::string::npos);

    // Replaces the whole entry, so the pause set earlier is gone too. With no time left and no
    // pause the queue now reads "Empty", where a pilot without any entry had a dash.
    briefs[90000003] = PilotBrief{.online = true};
    EXPECT_NE(render(&map).find("<span class=\"dot on\"></span><span class=\"muted\">-</span></td><td></td><td></td>"
                                "<td class=\"num\"><span class=\"warnc\">Empty</span></td>"),
              std::string::npos)
        << "a status without a location";
}

TEST_F(PilotsPanel, NoCharacters) {
    // Ann's brief is left in place: the list of rows alone decides what is shown, and with no rows
    // there is also no note about reading.
    rows.clear();
    EXPECT_EQ(render(&map),
              "<section class=\"panel\"><header><h2>Pilots</h2><a class=\"btn sm\" href=\"/access\">Add pilot</a></header>"
              "<div class=\"scroll\"><table class=\"cmd-pilots\"><thead><tr><th>Pilot</th><th>Location</th><th>Ship</th>"
              "<th>Training</th><th class=\"num\">Queue</th><th class=\"num\">Wallet</th><th></th></tr></thead><tbody><tr>"
              "<td colspan=\"7\">No characters yet. Add one on <a href=\"/access\">EVE access</a>.</td></tr></tbody></table>"
              "</div></section>");
}

TEST(HomePage, AccessWarningAndGetStarted) {
    core::Character full, partial, relogin;
    // Collects the scopes from the same table the app uses, so this pilot stays complete when a
    // scope is added there.
    for (const auto& group : domain::scope_groups)
        for (std::string_view scope : group.scopes) full.scopes.emplace_back(scope);
    // Drops just the last scope, since a single missing one must be enough to count as incomplete.
    partial.scopes = {full.scopes.begin(), full.scopes.end() - 1};
    relogin = full;
    // All scopes are present, yet a pilot who has to log in again counts as incomplete. Together
    // with the partial one that makes the 2 expected below.
    relogin.needs_relogin = true;
    EXPECT_EQ(render_access_warning(std::vector<core::Character>{full}), "");
    EXPECT_EQ(render_access_warning(std::vector<core::Character>{full, partial}),
              "<p class=\"warnc\"><a href=\"/access\">EVE access</a> is incomplete for 1 pilots.</p>");
    EXPECT_NE(render_access_warning(std::vector<core::Character>{partial, relogin}).find("for 2 pilots."), std::string::npos);

    // Once each step is done the section disappears altogether; a single open step brings back the
    // full list, including the finished ones.
    EXPECT_EQ(render_get_started(std::vector<SetupStep>{{"A", true, "a"}, {"B", true, "b"}}), "");
    EXPECT_EQ(render_get_started(std::vector<SetupStep>{{"A", true, "a"}, {"B <c>", false, "b & c"}, {"C", false, "c"}}),
              "<section class=\"panel fit\"><header><h2>Get started</h2><span class=\"sub\">1 of 3 done</span></header>"
              "<div class=\"body\"><ol class=\"steps\"><li class=\"done\"><b>A</b><span class=\"muted small\">a</span></li>"
              "<li class=\"todo\"><b>B &lt;c&gt;</b><span class=\"muted small\">b &amp; c</span></li><li class=\"todo\"><b>C"
              "</b><span class=\"muted small\">c</span></li></ol><a class=\"btn sm primary\" href=\"/access\">Open EVE access"
              "</a></div></section>");
}

TEST(HomePage, BodyHoldsThePanelsInTheirOrder) {
    HomeSources s;
    s.characters = std::vector<core::Character>{};
    s.steps = {{"Save a contact email or URL", false, "x"}};
    // These two notices feed two panels at once: the sell orders figure reads "2 outbid" although
    // the order count is 0, and Needs attention counts 2.
    s.notices = {{"order:1:1", "Ann: order outbid", "x", kNow}, {"order:1:2", "Ann: order outbid", "y", kNow}};
    s.now = kNow;
    const std::string body = render_home_page(s, "7");
    // Some pieces take in closing tags and the whitespace between blocks. That pins down not just
    // the order but also where the row of figures ends and each grid begins.
    const std::vector<std::string_view> order = {
        "<section class=\"panel fit\"><header><h2>Get started</h2>", "<div class=\"kpis cmd-kpis\"><div class=\"kpi\"><h3>Net worth",
        "<h3>Earned today", "<h3>In wallets", "<h3>Sell orders</h3><div class=\"big\">0</div><p class=\"small bad\">2 outbid",
        "<h3>Industry slots", "<h3>Colonies", "</div></div>\n        <div class=\"cmd-grid\"><section class=\"panel\"><header>"
        "<h2>Needs attention</h2><span class=\"count\">2</span>",
        "</section></div>\n        <div class=\"cmd-grid\"><section class=\"panel\"><header><h2>Pilots</h2>",
        "<h2>Best moves now</h2>"};
    size_t at = 0;
    for (std::string_view piece : order) {
        // Searching from the end of the previous match is what makes this a test of order: a panel
        // that comes too early isn't found. The ASSERT also keeps npos out of the sum that sets
        // the next start.
        const size_t found = body.find(piece, at);
        ASSERT_NE(found, std::string::npos) << piece << "\n" << body;
        at = found + piece.size();
    }
    // The warning would come before everything else, so starting with Get started shows that it
    // was left out and didn't leave an empty element.
    EXPECT_TRUE(body.starts_with("<section class=\"panel fit\">")) << "no access warning without incomplete pilots";
    EXPECT_TRUE(body.ends_with("</section></div>"));
    EXPECT_EQ(body.find("Earnings by source"), std::string::npos) << "no finance figures, no panel";
}

}  // namespace
}  // namespace vantrel::app
