// The PLEX invest screen over a fresh home and a filled archive, the mapping of
// the advice onto the KPIs and the chart, the vault over the pilots' accounts,
// and POST /plex/vault with its plain-text failure.
#include "app/plex/plex_screen.hpp"

#include "app/pagekit/charts.hpp"
#include "app/pagekit/format.hpp"
#include "app/plex/plex_history.hpp"
#include "app/records/settings_records.hpp"
#include "app/records/settings_values.hpp"
#include "base/json_text.hpp"
#include "core/db/db.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "tests/support/router_calls.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <fmt/format.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;

// The vault panel with no account to list: no input fields, a total of 0 and the button alone. It
// fits any test that writes no characters file.
constexpr std::string_view kEmptyVault =
    "<section class=\"panel\"><header><h2>Vault</h2></header><div class=\"scroll\"><p class=\"muted small\">PLEX in "
    "each account's vault. The app can't read the vault, so type it here. 0 PLEX recorded.</p><form method=\"post\" "
    "action=\"/plex/vault\" class=\"vault-form\"><button class=\"btn sm\">Save vault</button></form></div></section>";

// Gives each test a fresh home and a router holding the PLEX routes, so the same code can be
// reached by direct call, by form post and through the dashboard's screen table.
class PlexScreen : public ::testing::Test {
protected:
    test::TempHome home;
    Router router;

    void SetUp() override {
        ScreenTable screens;
        // Fills both the router and the table, so it has to run before the table is moved away.
        // The installed table is not a member of the fixture, hence the reset in TearDown.
        add_plex_routes(router, screens);
        install_screens(std::move(screens));
    }
    void TearDown() override { reset_screens_for_tests(); }

    // Writes one pilot per label, numbered from 1, so a repeated label means two pilots on one
    // account and an empty one a pilot without an account.
    void accounts(const std::vector<std::string>& labels) {
        core::CharacterMap pilots;
        int64_t id = 1;
        for (const auto& label : labels) {
            pilots[id] = core::Character{.character_id = id, .name = fmt::format("P{}", id),
                                         .owner_hash = fmt::format("o{}", id), .account = label};
            ++id;
        }
        const auto file = core::config()->characters_file;
        fs::create_directories(file.parent_path());
        // A failed ASSERT leaves this helper but not the calling test, which goes on with the
        // failure recorded.
        ASSERT_TRUE(core::write_character_records(file, pilots));
    }
    // The statements run here insert into tables that no test creates, so those must exist once
    // open_db has returned.
    static void exec(const std::string& sql) {
        auto db = core::open_db(core::db_path());
        ASSERT_TRUE(db) << db.error().text;
        auto done = db->exec(sql);
        ASSERT_TRUE(done) << done.error().text;
    }
    // The body goes out as written, so callers must percent-encode it themselves.
    Response post_vault(std::string body) { return test::post_form(router, "/plex/vault", std::move(body)); }
};

TEST_F(PlexScreen, FreshHome) {
    EXPECT_EQ(render_plex_screen(),
              "<section class=\"panel\"><header><h2>PLEX invest</h2></header><div class=\"scroll\"><p>Not enough "
              "archived PLEX history yet (needs 30 days). The hourly finance sync fills this from ESI.</p></div>"
              "</section>" +
                  std::string(kEmptyVault));
    // The dashboard reaches it under the key "plex".
    const std::string shown = render_shell_screen(ScreenRequest{"plex", std::nullopt, std::nullopt, {}});
    EXPECT_NE(shown.find(kPlexTooShortHtml), std::string::npos) << shown;
    EXPECT_NE(shown.find(kEmptyVault), std::string::npos);
}

TEST_F(PlexScreen, VaultListsEachAccountOnce) {
    accounts({"Main", "Main", ""});
    const std::string vault = render_plex_vault();
    // The closing "<button" is part of the match, which proves that no further field follows
    // Unassigned.
    EXPECT_NE(vault.find("<label>Main <input name=\"vault:Main\" value=\"\" inputmode=\"numeric\"></label>"
                         "<label>Unassigned <input name=\"vault:Unassigned\" value=\"\" inputmode=\"numeric\"></label>"
                         "<button"),
              std::string::npos)
        << vault;
    // Searches again from one character past the first hit, so a second field for Main would be
    // found.
    EXPECT_EQ(vault.find("vault:Main", vault.find("vault:Main") + 1), std::string::npos);
}

TEST_F(PlexScreen, PostedVaultIsStoredWholeAndShown) {
    accounts({"Main", "Alt", "<b>"});
    // An account that the form doesn't send: it must vanish, as the post replaces the stored
    // object instead of merging into it.
    ASSERT_TRUE(settings_set(kPlexVaultKey, boost::json::parse(R"({"Old":4})")));
    // Decodes to Main "1, 200", Alt "-3", an empty account name with 5, and Alt2 "lots".
    // Separators are dropped, giving 1200, and a negative count becomes 0; the last two leave no
    // entry.
    const Response r = post_vault("vault%3AMain=1%2C+200&vault%3AAlt=-3&vault%3A=5&vault%3AAlt2=lots");
    // With 303 the browser fetches /plex by GET, so reloading the page doesn't post the form
    // again.
    EXPECT_EQ(r.status, 303U);
    EXPECT_EQ(r.headers.get("location").value_or(""), "/plex");
    // Sorted keys make the text independent of the order in which the entries were stored.
    EXPECT_EQ(json_text(settings_get(kPlexVaultKey), {.sort_keys = true}), R"({"Alt":0,"Main":1200})");

    const std::string vault = render_plex_vault();
    EXPECT_NE(vault.find("so type it here. 1200 PLEX recorded.</p>"), std::string::npos) << vault;
    EXPECT_NE(vault.find("<label>Main <input name=\"vault:Main\" value=\"1200\""), std::string::npos);
    // A stored 0 is shown as an empty field, just like an account with no entry.
    EXPECT_NE(vault.find("<label>Alt <input name=\"vault:Alt\" value=\"\""), std::string::npos);
    // The label comes from the user's data and has to be escaped both as text and inside the
    // attribute.
    EXPECT_NE(vault.find("<label>&lt;b&gt; <input name=\"vault:&lt;b&gt;\" value=\"\""), std::string::npos);
}

TEST_F(PlexScreen, VaultCountsOnlyWholeNumbersAndTheTotalHoldsAtTheLimit) {
    accounts({"A", "B", "C", "D"});
    // A is the largest int64, so adding B's 5 would overflow; the total stays at that limit. The
    // fraction and the quoted number add nothing and show as empty fields.
    ASSERT_TRUE(settings_set(kPlexVaultKey,
                             boost::json::parse(R"({"A":9223372036854775807,"B":5,"C":3.5,"D":"7"})")));
    const std::string vault = render_plex_vault();
    EXPECT_NE(vault.find("9223372036854775807 PLEX recorded."), std::string::npos) << vault;
    EXPECT_NE(vault.find("name=\"vault:B\" value=\"5\""), std::string::npos);
    EXPECT_NE(vault.find("name=\"vault:C\" value=\"\""), std::string::npos);
    EXPECT_NE(vault.find("name=\"vault:D\" value=\"\""), std::string::npos);

    // A stored value that isn't an object counts as an empty vault. The leading space in the
    // search keeps a total such as 10 from matching.
    ASSERT_TRUE(settings_set(kPlexVaultKey, boost::json::parse("[1,2]")));
    EXPECT_NE(render_plex_vault().find(" 0 PLEX recorded."), std::string::npos);
}

TEST_F(PlexScreen, AnUnreadableDatabase) {
    // A folder where the database belongs: every read and write fails.
    fs::create_directories(core::db_path());
    const Response r = post_vault("vault%3AMain=1");
    EXPECT_EQ(r.status, 400U);
    EXPECT_EQ(r.headers.get("content-type").value_or(""), "text/plain; charset=utf-8");
    EXPECT_FALSE(r.body.empty());

    // Loads the same way to obtain the error text, so the expected page follows the database's own
    // wording and checks that the screen escapes it.
    const auto loaded = market_history_load(core::db_path(), 1.5, 3.375);
    ASSERT_FALSE(loaded);
    const std::string screen = render_plex_screen();
    // The failure replaces the advice panel alone; the vault below is still rendered, with nothing
    // recorded.
    EXPECT_EQ(screen, "<section class=\"panel\"><header><h2>PLEX invest</h2></header><div class=\"scroll\">"
                      "<p class=\"bad\">" + html_escape(loaded.error().text) + "</p></div></section>" +
                          std::string(kEmptyVault));
}

TEST_F(PlexScreen, ReadsOnlyThePlexMarket) {
    std::string rows;
    // Each round adds one PLEX row and two decoys, one from another region and one of another
    // type. The decoys have later dates, so letting them in would change the day count and the
    // last date, and the May prices would lift the high to 9,000,000.
    for (int i = 1; i <= 30; ++i) {
        // The first tuple of all takes no comma before it; the two decoys below can carry theirs
        // unconditionally.
        rows += fmt::format("{}(19000001, 44992, '2024-04-{:02}', 2000000)", i == 1 ? "" : ",", i);
        rows += fmt::format(",(10000002, 44992, '2024-05-{:02}', 9000000)", i);
        rows += fmt::format(",(19000001, 34, '2024-06-{:02}', 5)", i);
    }
    exec("INSERT INTO market_history (region_id, type_id, date, average) VALUES " + rows);
    // Of the two purchases the one of type 44992 becomes a lot, with its timestamp cut to the day.
    exec("INSERT INTO transactions (transaction_id, character_id, date, type_id, quantity, unit_price, is_buy) VALUES"
         " (1, 1, '2024-04-02T10:00:00Z', 44992, 3, 1900000, 1), (2, 1, '2024-04-03', 34, 9, 5, 1)");
    const auto loaded = market_history_load(core::db_path(), 1.5, 3.375);
    ASSERT_TRUE(loaded) << loaded.error().text;
    // Success and content are separate: a load can succeed and still hold no advice. Thirty days,
    // the minimum named on the fresh screen, are enough.
    ASSERT_TRUE(*loaded);
    const auto& a = **loaded;
    EXPECT_EQ(a.days, 30U);
    EXPECT_EQ(a.last_date, "2024-04-30");
    EXPECT_EQ(a.year_high, 2'000'000);
    EXPECT_EQ(a.lots, (std::vector<domain::PurchaseLot>{{"2024-04-02", 3, 1'900'000}}));

    // The screen's KPI block for that advice: held below the price, mid-year.
    const std::string screen = render_plex_screen();
    // Cuts the page before the first fitted panel to leave the KPI block. Every archived price is
    // 2,000,000, so the average equals the price and the percentile sits at 50.
    EXPECT_EQ(screen.substr(0, screen.find("<section class=\"panel fit\">")),
              "<div class=\"kpis\"><div class=\"kpi\"><h3>Call</h3><div class=\"big\">Hold</div><p class=\"muted "
              "small\">Wait for the sell target</p></div><div class=\"kpi\"><h3>Price</h3><div class=\"big\">2.00M"
              "</div><p class=\"muted small\">percentile 50</p></div><div class=\"kpi\"><h3>90-day average</h3><div "
              "class=\"big\">2.00M</div></div><div class=\"kpi\"><h3>Buy below</h3><div class=\"big\">2.00M</div><p "
              "class=\"muted small\">sell target 2.12M</p></div></div>");
    // The panel heading keeps the advice whole, while the KPI above shows just the part after the
    // colon, capitalised.
    EXPECT_NE(screen.find("<section class=\"panel fit\"><header><h2>Hold: wait for the sell target</h2></header>"
                          "<div class=\"scroll\"><ul><li>Today&#39;s price"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find("<p class=\"muted small\">30 days of history, 2024-04-01 to 2024-04-30. This is the range "
                          "the archive has seen, not a forecast.</p></div></section>"),
              std::string::npos);
}

// Builds the advice by hand and compares the chart with one rendered directly from the marks it
// should carry.
TEST_F(PlexScreen, ChartCarriesLevelsTradesAndTheNewestLots) {
    domain::PlexAdvice a;
    a.call = "strong-buy";
    a.advice = "No colon here";
    a.percentile = 0.4276;
    a.today = 2'000'000;
    a.mean_90 = 2'100'000;
    a.buy_below = 1'900'000;
    a.sell_target = 2'400'000;
    a.days = 3;
    a.first_date = "2024-01-01";
    a.last_date = "2024-01-03";
    a.history = {{"2024-01-01", 1'950'000}, {"2024-01-02", 1'990'000}, {"2024-01-03", 2'000'000}};
    // The second trade has no sale price, so it adds a buy mark and no sell mark, although it has
    // a second date.
    a.backtest.trades = {{"2024-01-01", 1'950'000, 2'000'000, "2024-01-03", "target"},
                         {"2024-01-02", 1'990'000, std::nullopt, "2024-01-03", ""}};
    // Thirty lots with a different price each, so a wrong choice or order of lots would show in
    // the chart.
    for (int i = 0; i < 30; ++i) a.lots.push_back({fmt::format("2024-01-{:02}", i + 1), 1, 1'000'000.0 + i});

    // Trades come first, in their order, each purchase followed by its sale if there was one.
    std::vector<ChartMark> marks = {{"2024-01-01", 1'950'000, MarkKind::Buy},
                                    {"2024-01-03", 2'000'000, MarkKind::Sell},
                                    {"2024-01-02", 1'990'000, MarkKind::Buy}};
    // Counts from 29 down to 6: the 24 newest lots, newest first, with the six oldest left out.
    for (int i = 29; i >= 6; --i) marks.push_back({fmt::format("2024-01-{:02}", i + 1), 1'000'000.0 + i, MarkKind::Lot});
    std::string chart = render_price_chart(
        "PLEX price", {{"2024-01-01", 1'950'000}, {"2024-01-02", 1'990'000}, {"2024-01-03", 2'000'000}},
        {{"good", "buy below", 1'900'000}, {"warn", "sell target", 2'400'000}}, marks);
    const auto at = chart.find("class=\"chart\"");
    ASSERT_NE(at, std::string::npos);
    // The screen's chart differs from the plain one in this class; 13 is the length of the text
    // being replaced.
    chart.replace(at, 13, "class=\"chart tall\"");

    const std::string html = render_plex_advice(a);
    // The sizes are unsigned, so the subtraction below would wrap if the page were shorter than
    // the chart.
    ASSERT_GE(html.size(), chart.size());
    EXPECT_EQ(html.substr(html.size() - chart.size()), chart);
    // Without a colon the whole advice stands under the call, and the heading repeats it
    // unchanged.
    EXPECT_NE(html.find("<div class=\"big\">Strong-buy</div><p class=\"muted small\">No colon here</p>"),
              std::string::npos);
    EXPECT_NE(html.find("percentile 43</p>"), std::string::npos);
    EXPECT_NE(html.find("<header><h2>No colon here</h2></header>"), std::string::npos);
}

}  // namespace
}  // namespace vantrel::app
