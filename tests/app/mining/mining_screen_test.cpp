/*
 * Runs the mining screen against fake web services and real database files in a test home. A POST
 * to /mining/sync stores the pilots' ledger, and render_mining_screen then turns ledger, ticks and
 * prices into HTML that is compared piece by piece. The ledger holds running totals for a day, so
 * a rate can only come from the growth between syncs; that is why some tests sync once and one
 * syncs four times. Sync and page read separate fake clocks, which must be moved together unless a
 * test wants time to pass without a sync.
 */
#include "app/mining/mining_screen.hpp"

#include "app/mining/mining_history.hpp"
#include "app/mining/mining_routes.hpp"
#include "app/pagekit/screens.hpp"
#include "app/server/jobs.hpp"
#include "app/sync/sync_routes.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/app/sync/sync_env.hpp"
#include "tests/support/fake_page_clock.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/router_calls.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <string>

namespace vantrel::app {
namespace {

using test::FakeReply;

constexpr int64_t kAda = 90000001, kBo = 90000002;
constexpr std::string_view kToday = "2023-11-14";   // the fake clocks' day
// Must carry the same id as kAda, or the fake service has no reply for her sync.
const std::string kAdaLedger = "/characters/90000001/mining";

constexpr std::string_view kOreUniverse =
    "INSERT INTO type_info VALUES (1230, 'Veldspar', 462, 'Veldspar', 25, 'Asteroid', NULL, 100, 0.1, 1),"
    " (22, 'Arkonor', 450, 'Arkonor', 25, 'Asteroid', NULL, 100, 16, 1);"
    "INSERT INTO market_types VALUES (1230, 'Veldspar', 462, 0.1), (22, 'Arkonor', 450, 16);";

// Quantities are the day's totals so far, not what was added since the last sync. Doubled braces
// are how fmt writes a literal brace, and {0} puts the same date in both rows.
std::string ledger(int64_t veldspar, int64_t arkonor) {
    return fmt::format(R"([{{"date":"{0}","type_id":1230,"solar_system_id":30000142,"quantity":{1}}},)"
                       R"({{"date":"{0}","type_id":22,"solar_system_id":30000142,"quantity":{2}}}])",
                       kToday, veldspar, arkonor);
}

// Moves on by one character after a hit, so overlapping matches would count too; the needles used
// here can't overlap.
size_t count(const std::string& hay, std::string_view needle) {
    size_t n = 0;
    for (auto at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
}

// SyncEnv is a base class, so its fakes exist before the clock, router and screens below are built
// and outlive them.
class MiningScreen : public ::testing::Test, protected test::SyncEnv {
protected:
    test::FakePageClock page_clock{1'700'000'000.0};
    Router router;
    ScreenTable screens;

    MiningScreen() {
        router.set_state(std::make_shared<ServerState>());
        add_sync_routes(router);
        add_mining_routes(router, screens);
        // Comes after add_mining_routes so that this short marker replaces any section the routes
        // put in, which keeps ice data out of these tests.
        set_mining_ice_section([] { return std::string("<section id=\"ice\"></section>"); });
        set_library_entry_for_ore({});   // ore names without the Library a router built earlier put in
        // Sales tax 0, so ISK each is the buy price itself.
        test::put_raw_setting("trader_fees", R"({"broker_pct":1,"sales_tax_pct":0})");
        // One price arrives as text and the other as a number, so both forms must be read: 12 for
        // Veldspar and 300 for Arkonor.
        fuzzwork.reply("GET", "/aggregates/",
                       FakeReply::json(200, R"({"1230":{"buy":{"percentile":"12","orderCount":"5"}},)"
                                            R"("22":{"buy":{"percentile":300,"orderCount":2}}})"));
    }
    // These hooks are set through free functions and would outlive the fixture, so they are
    // emptied for the next test.
    ~MiningScreen() override {
        set_job_work("ice-watch", {});
        set_mining_ice_section({});
        set_library_entry_for_ore({});
    }
    void write_universe() {
        auto conn = core::open_universe_db(core::universe_db_path());
        ASSERT_TRUE(conn) << conn.error().text;
        ASSERT_TRUE(conn->exec(kOreUniverse));
    }
    // Both clocks get the same time, or the page would judge the new ledger from a different
    // moment. The ASSERT leaves only this helper, not the test that called it; a 303 is the
    // redirect after a successful post.
    void sync_at(double t) {
        env.clock.set_now(t);
        page_clock.set_now(t);
        auto r = test::post_form(router, "/mining/sync", "");
        ASSERT_EQ(static_cast<int>(r.status), 303);
    }
};

TEST_F(MiningScreen, OneSyncShowsTheLedgerAndNoTimedRunYet) {
    write_universe();
    add_pilot(kAda, "Ada Lovelace").account = "";
    // Bo holds the wallet scope alone, without the one for mining, so his row must show a link to
    // the access page instead of a rate. No ledger reply is set up for him.
    add_pilot(kBo, "Bo <b>").scopes = {std::string(test::kWalletScope)};
    pilots[kBo].account = "Alts";
    save_pilots();
    esi.reply("GET", kAdaLedger, FakeReply::json(200, ledger(12'000, 1'500)));
    sync_at(1'700'000'000);

    const std::string html = render_mining_screen();
    // 12,000 Veldspar at 12 and 1,500 Arkonor at 300: 594,000 ISK today.
    EXPECT_EQ(html.find("<section id=\"ice\"></section><div class=\"kpis\">"), 0u) << html;
    // All mining was today, so the three sums agree. One sync has nothing earlier to compare with,
    // so the hourly rate is a dash with a hint and not 0.
    EXPECT_NE(html.find("<div class=\"kpis\"><div class=\"kpi\"><h3>Today</h3><div class=\"big\">594.00K</div></div>"
                        "<div class=\"kpi\"><h3>7 days</h3><div class=\"big\">594.00K</div></div><div "
                        "class=\"kpi\"><h3>30 days</h3><div class=\"big\">594.00K</div></div><div "
                        "class=\"kpi\"><h3>ISK per hour</h3><div class=\"big\">\u2014</div><p class=\"muted "
                        "small\">needs about 30 min of mining with Vantrel open</p></div></div>"),
              std::string::npos);
    EXPECT_NE(html.find("<div class=\"btn-row\"><form method=\"post\" action=\"/mining/sync\" class=\"inline\"><button "
                        "class=\"btn sm\">Sync now</button></form><p class=\"muted small\">EVE updates the mining "
                        "ledger about every 10 minutes</p></div>"),
              std::string::npos);
    const size_t chart = html.find("ISK mined by day");
    const size_t pilots_panel = html.find("<section class=\"panel\"><header><h2>Pilots</h2>");
    ASSERT_NE(chart, std::string::npos);
    ASSERT_NE(pilots_panel, std::string::npos);
    EXPECT_LT(chart, pilots_panel);
    // The last </section> before the Pilots panel must be the chart's own, ending right where the
    // panel starts; another panel in between would move the positions apart.
    EXPECT_EQ(html.find("</section>", chart), pilots_panel - std::string("</section>").size())
        << "the chart sits directly before the Pilots panel";
    EXPECT_NE(html.find("<tbody><tr><td>Ada Lovelace</td><td>Unassigned</td><td class=\"num\">594.00K</td><td "
                        "class=\"num\">594.00K</td><td class=\"num\">\u2014</td></tr><tr><td>Bo &lt;b&gt;</td>"
                        "<td>Alts</td><td class=\"num\">0</td><td class=\"num\">0</td><td class=\"num\"><a "
                        "href=\"/access\">No access</a></td></tr></tbody>"),
              std::string::npos)
        << html.substr(pilots_panel, 1200);
    // Rows are sorted by value and not by units: 1,500 x 300 = 450,000 puts Arkonor above 12,000 x
    // 12 = 144,000 of Veldspar.
    EXPECT_NE(html.find("<tbody><tr><td>Arkonor</td><td>Raw</td><td class=\"num\">1,500</td><td "
                        "class=\"num\">300</td><td class=\"num\">450.00K</td></tr><tr><td>Veldspar</td><td>Raw</td>"
                        "<td class=\"num\">12,000</td><td class=\"num\">12</td><td class=\"num\">144.00K</td></tr>"
                        "</tbody>"),
              std::string::npos);
    const size_t panel = html.find("<details class=\"panel\"><summary><b>How you sell your ore</b>");
    const size_t ore = html.find("<section class=\"panel\"><header><h2>Ore</h2>");
    EXPECT_LT(pilots_panel, panel);
    EXPECT_LT(panel, ore);
}

TEST_F(MiningScreen, SyncsWhileMiningTimeARun) {
    write_universe();
    add_pilot(kAda, "Ada Lovelace").account = "";
    save_pilots();
    const double t = 1'700'000'000;
    // The first sync only sets the starting point. Each later one reports 1,000 more Veldspar,
    // worth 1,000 x 12 = 12,000 ISK, while Arkonor stays the same and adds nothing to the rate.
    for (int i = 0; i < 4; ++i) {
        esi.reply("GET", kAdaLedger, FakeReply::json(200, ledger(12'000 + 1'000 * i, 1'500)));
        sync_at(t + 600 * i);
    }
    // Ticks at +600, +1200 and +1800: the middle one (12,000 ISK) counts over 600 s.
    const std::string html = render_mining_screen();
    // 12,000 ISK in 600 s is 72,000 an hour, and 600 s is 0.17 h, shown as 0.2.
    EXPECT_NE(html.find("<h3>ISK per hour</h3><div class=\"big\">72.00K</div><p class=\"muted small\">over 0.2 h timed, "
                        "last 7 days · this session 72.00K/h</p>"),
              std::string::npos)
        << html;
    // Day sums use the last ledger total and not the sum of the four syncs: 15,000 x 12 + 450,000
    // = 630,000.
    EXPECT_NE(html.find("<tr><td>Ada Lovelace</td><td>Unassigned</td><td class=\"num\">630.00K</td><td "
                        "class=\"num\">630.00K</td><td class=\"num\">72.00K</td></tr>"),
              std::string::npos);

    // An hour later the run is over: the last one.
    page_clock.set_now(t + 1800 + 3600);
    // Only the page clock moved, so the label turns from this session to last session while hours
    // and rate stay as they were: idle time must not thin out the rate.
    EXPECT_NE(render_mining_screen().find("over 0.2 h timed, last 7 days · last session 72.00K/h"), std::string::npos);
}

// No universe file is written either, so the screen must also draw without ore names. Both tables
// keep their heads with an empty body.
TEST_F(MiningScreen, NoPilotsNoRows) {
    const std::string html = render_mining_screen();
    EXPECT_NE(html.find("<h3>Today</h3><div class=\"big\">0</div>"), std::string::npos) << html;
    EXPECT_NE(html.find(kMiningNoSessionNote), std::string::npos);
    EXPECT_NE(html.find("<th class=\"num\">ISK/h</th></tr></thead><tbody></tbody>"), std::string::npos);
    EXPECT_NE(html.find("<th class=\"num\">ISK</th></tr></thead><tbody></tbody>"), std::string::npos);
}

TEST_F(MiningScreen, ThirtyOreRowsAtMostAndBlankBasisWithoutAValue) {
    write_universe();
    std::string sql = "INSERT INTO mining_ledger VALUES (90000001, '2023-11-14', 1230, 30000142, 5)";
    // Types 100 to 129 have neither a name nor a price here. With Veldspar that makes 31 types,
    // one more than the table shows.
    for (int i = 0; i < 30; ++i) sql += fmt::format(", (90000001, '2023-11-14', {}, 30000142, {})", 100 + i, 1000 + i);
    db_exec(sql);
    // The link holds quotes and an ampersand, so it would break out of the href if it were not
    // escaped. Other ores get no link and show plain text.
    set_library_entry_for_ore([](std::string_view name) -> std::optional<std::string> {
        if (name == "Veldspar") return std::string("/library/ore?name=\"Veldspar\"&x=1");
        return std::nullopt;
    });
    const std::string html = render_mining_screen();
    const size_t ores = html.find("<section class=\"panel\"><header><h2>Ore</h2>");
    ASSERT_NE(ores, std::string::npos);
    EXPECT_EQ(count(html.substr(ores), "<tr><td>"), 30u);
    // The valued Veldspar comes first; the unvalued types have an empty basis cell.
    EXPECT_NE(html.find("<tr><td><a href=\"/library/ore?name=&quot;Veldspar&quot;&amp;x=1\" title=\"Open in the "
                        "Library\">Veldspar</a></td><td>Raw</td><td class=\"num\">5</td>"),
              std::string::npos)
        << html.substr(ores);
    // Veldspar's 5 units are worth 60 ISK and rank above 1,000 or more unpriced units. It takes
    // one of the 30 rows, which leaves 29 with an empty basis.
    EXPECT_EQ(count(html.substr(ores), "</td><td></td><td class=\"num\">"), 29u);
}

TEST_F(MiningScreen, TheReadTakesThirtyDaysOfTicks) {
    const double now = 1'700'000'000;
    // The first tick lies exactly 30 x 86,400 = 2,592,000 s back and must be kept, while the
    // second is one second older and must not be. The third belongs to another pilot and forms a
    // session of its own.
    db_exec(fmt::format("INSERT INTO mining_ticks VALUES ({0}, 90000001, 1230, 30000142, 5, 600),"
                        " ({1}, 90000001, 1230, 30000142, 5, 600), ({2}, 90000002, 22, 30000142, 5, 600)",
                        now - 2'592'000, now - 2'592'001, now - 10'000));
    db_exec("INSERT INTO mining_checks VALUES (90000001, 1699000000.5), (90000002, 1699500000)");
    auto got = mining_history_load(core::db_path(), {}, now);
    ASSERT_TRUE(got) << got.error();
    ASSERT_EQ(got->history.sessions.size(), 2u);
    // Sessions run newest first, so the tick on the limit is the second one.
    EXPECT_EQ(got->history.sessions[1].start, now - 2'592'000);
    // The earliest check over all pilots counts, and its half second must survive the read.
    EXPECT_EQ(got->history.first_check, 1699000000.5);
    // Both types were valued in one read of the hub.
    EXPECT_EQ(got->ore_values.size(), 2u);
    // Ids are sorted as numbers, since as text 1230 would come before 22; %2C is the encoded comma
    // between them.
    EXPECT_EQ(fuzzwork.requests_to("GET", "/aggregates/").back().query, "station=60003760&types=22%2C1230");
}

TEST_F(MiningScreen, AFailedReadIsTheWholeScreen) {
    // The file still opens but a query fails, so the database's own message is shown. The exact
    // match also shows that nothing else is drawn around it.
    db_exec("DROP TABLE mining_checks");
    EXPECT_EQ(render_mining_screen(),
              "<section class=\"panel\"><header><h2>Mining</h2></header><div class=\"scroll\"><p class=\"bad\">no "
              "such table: mining_checks</p></div></section>");
    std::filesystem::remove(core::db_path());
    // Now opening itself fails. That message isn't fixed here, so only the start of the panel is
    // compared.
    std::filesystem::create_directories(core::db_path());   // a folder where the file belongs
    const std::string html = render_mining_screen();
    EXPECT_TRUE(html.starts_with("<section class=\"panel\"><header><h2>Mining</h2></header><div class=\"scroll\"><p "
                                 "class=\"bad\">"))
        << html;
    // The ice section is normally drawn first, so it must be held back until the read has
    // succeeded.
    EXPECT_EQ(html.find("id=\"ice\""), std::string::npos);
}

}  // namespace
}  // namespace vantrel::app
