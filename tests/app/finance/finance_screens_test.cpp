#include "app/finance/finance_screens.hpp"

#include "app/pagekit/chart_kit.hpp"
#include "app/pagekit/charts.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/kept_render.hpp"
#include "app/pagekit/page_cache.hpp"
#include "app/pagekit/page_loader.hpp"
#include "app/pagekit/small_charts.hpp"
#include "core/esi/esi_clock.hpp"
#include "core/esi/static_cache.hpp"
#include "core/storage/own_changes.hpp"
#include "app/sync/sync_routes.hpp"
#include "domain/trade/trade_hubs.hpp"
#include "tests/app/finance/finance_fixture.hpp"
#include "tests/app/sync/sync_env.hpp"
#include "tests/support/fake_page_clock.hpp"
#include "tests/support/installed_universe.hpp"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <functional>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

constexpr int64_t kAna = 90000001, kBo = 90000002, kCy = 90000003;

std::string chart_message(std::string_view title, std::string_view sentence) {
    return fmt::format(
        R"(<section class="panel fit"><header><h2>{}</h2></header><div class="scroll"><p class="muted">{}</p></div></section>)",
        title, sentence);
}

std::string period_row(std::string_view name, std::string cells) {
    return fmt::format("<tr><td>{}</td>{}</tr>", name, cells);
}

const std::string kZeroPeriodCells =
    "<td class=\"num\">0</td><td class=\"num \">0</td><td class=\"num \">0</td><td class=\"num \">0</td><td "
    "class=\"num\">0</td><td class=\"num\">0</td><td class=\"num bad\">0</td><td class=\"num \"><b>0</b></td>";

const std::string kEarnedHead =
    "<section class=\"panel\"><header><h2>What you earned</h2></header><div class=\"scroll\"><table><thead><tr><th>"
    "</th><th class=\"num\">Missions</th><th class=\"num\">Trading</th><th class=\"num\" title=\"Sales of what you "
    "built (industry jobs, matched first in, first out) minus build cost. Sales fees are in the trading columns.\">"
    "Industry</th><th class=\"num\" title=\"Planetary goods sold that you never bought: your colonies&#39; output, at "
    "sale value. Sales fees are in the trading columns.\">Planets</th><th class=\"num\">Open fees</th><th "
    "class=\"num\">Other</th><th class=\"num\">Spending</th><th class=\"num\">Net</th></tr></thead><tbody>";

const std::string kPilotHead =
    "<section class=\"panel\"><header><h2>By pilot</h2></header><div class=\"scroll\"><table><thead><tr><th>Pilot</th>"
    "<th>Account</th><th class=\"num\">Wallet</th><th class=\"num\">Assets</th><th class=\"num\">Worth</th></tr>"
    "</thead><tbody>";

std::string sync_row(std::string_view synced) {
    return fmt::format("<div class=\"btn-row\"><form method=\"post\" action=\"/finances/sync\" class=\"inline\"><button "
                       "class=\"btn sm\">Sync now</button></form><p class=\"muted small\">Synced {} EVE time</p></div>\n",
                       synced);
}

class FinanceScreens : public FinanceFixture {
protected:
    void SetUp() override {
        add_pilot(kAna, "Ana <Main>", "Main & Co", true);
        add_pilot(kBo, "Bo", "");
        add_pilot(kCy, "Cy", "Alts");
        save_pilots();
    }
};

TEST_F(FinanceScreens, AnEmptyArchiveShowsZerosAndOneRowPerPilot) {
    const std::string want =
        "<div class=\"kpis\">\n"
        "<div class=\"kpi\"><h3>Net worth</h3><div class=\"big\">0</div><p class=\"muted small\">wallets + assets + "
        "orders</p></div>\n"
        "<div class=\"kpi\"><h3>Earned today</h3><div class=\"big \">0</div><p class=\"muted small\">nothing spent</p>" +
        render_sparkline(std::vector<double>(30, 0.0), "") +
        "</div>\n"
        "<div class=\"kpi\"><h3>Earned, 7 days</h3><div class=\"big \">0</div><p class=\"muted small\">0 per day · "
        "nothing spent</p></div>\n"
        "<div class=\"kpi\"><h3>Earned, 30 days</h3><div class=\"big \">0</div><p class=\"muted small\">0 per day · "
        "nothing spent</p></div>\n"
        "</div>\n" +
        sync_row("never") + chart_message("Earnings by source", kNoDailyFigures) +
        chart_message("Net worth over time", kNotEnoughHistory) + kEarnedHead + period_row("Today", kZeroPeriodCells) +
        period_row("7 days", kZeroPeriodCells) + period_row("30 days", kZeroPeriodCells) +
        period_row("All time", kZeroPeriodCells) + "</tbody></table></div></section>\n" + kPilotHead +
        "<tr><td><a href=\"/character/90000001\">Ana &lt;Main&gt;</a></td><td>Main &amp; Co</td><td class=\"num\">0</td>"
        "<td class=\"num\">0</td><td class=\"num\"><b>0</b></td></tr>"
        "<tr><td><a href=\"/character/90000002\">Bo</a></td><td>Unassigned</td><td class=\"num\">0</td>"
        "<td class=\"num\">0</td><td class=\"num\"><b>0</b></td></tr>"
        "<tr><td><a href=\"/character/90000003\">Cy</a></td><td>Alts</td><td class=\"num\">0</td>"
        "<td class=\"num\">0</td><td class=\"num\"><b>0</b></td></tr>"
        "</tbody></table></div></section>\n";
    EXPECT_EQ(render_finances_screen(), want);
}

TEST_F(FinanceScreens, TheArchiveFillsPeriodsTypesAndPilots) {
    snapshot(day(-5), kAna, 1, 0, 0, 0);
    snapshot(day(-1), kAna, 5e9, 1e9, 2e8, 1e8);
    snapshot(day(-2), kBo, 3e6, 0, 0, 0);
    journal(kAna, today + "T08:00:00Z", "bounty_prizes", 1e6);
    journal(kAna, today + "T09:00:00Z", "contract_price", -250'000);
    journal(kAna, today + "T10:00:00Z", "brokers_fee", -100);
    journal(kBo, day(-3) + "T10:00:00Z", "player_donation", 50'000, "777", std::to_string(kBo));
    // ISK moved from Ana to Bo is neither earned nor spent, on the finances screen and on either wallet tab.
    journal(kAna, day(-3) + "T11:00:00Z", "player_donation", -9e9, std::to_string(kAna), std::to_string(kBo));
    journal(kBo, day(-3) + "T11:00:00Z", "player_donation", 9e9, std::to_string(kAna), std::to_string(kBo));
    journal(555, day(-1) + "T10:00:00Z", "contract_deposit", -10);
    trade(kAna, day(-2) + "T10:00:00Z", 34, 10, 1000, 1);
    trade(kAna, today + "T11:00:00Z", 34, 10, 1600, 0);
    ASSERT_TRUE(core::setting_set(core::db_path(), kFinanceSyncedAtKey, boost::json::value("2024-05-06T12:34:56.789Z")));

    const std::string page = render_finances_screen();
    // Broker fees of 1.5 % (no trader fees set) on the sale and its purchase: (16,000 + 10,000) × 0.015 = 390.
    // Today: trading 6,000 − 390; open fees 390 − 100; earned 1,000,000 + 5,610 + 290; net 1,005,900 − 250,000.
    const std::vector<std::string> whole = {
        "<div class=\"kpi\"><h3>Net worth</h3><div class=\"big\">6.30B</div><p class=\"muted small\">wallets + assets + "
        "orders</p>" +
            render_sparkline({1, 1 + 3e6, 6.303e9}, "good") + "</div>\n",
        "<div class=\"kpi\"><h3>Earned today</h3><div class=\"big good\">1.01M</div><p class=\"muted small\">spent "
        "250.00K</p>",
        "<div class=\"kpi\"><h3>Earned, 7 days</h3><div class=\"big good\">1.06M</div><p class=\"muted small\">150.84K "
        "per day · spent 250.01K</p></div>\n",
        sync_row("2024-05-06 12:34"),
        kEarnedHead + period_row("Today", "<td class=\"num\">1.00M</td><td class=\"num good\">5.61K</td><td class=\"num "
                                          "\">0</td><td class=\"num \">0</td><td class=\"num\">290</td><td "
                                          "class=\"num\">0</td><td class=\"num bad\">-250.00K</td><td class=\"num "
                                          "good\"><b>755.90K</b></td>"),
        period_row("7 days", "<td class=\"num\">1.00M</td><td class=\"num good\">5.61K</td><td class=\"num \">0</td>"
                             "<td class=\"num \">0</td><td class=\"num\">290</td><td class=\"num\">50.00K</td><td "
                             "class=\"num bad\">-250.01K</td><td class=\"num good\"><b>805.89K</b></td>"),
        "<section class=\"panel\"><details><summary><h2>What \u201COther\u201D and \u201CSpending\u201D are</h2><span "
        "class=\"sub\">last 30 days, by wallet journal type</span></summary><div class=\"scroll\"><table "
        "class=\"sortable\"><thead><tr><th>Type</th><th class=\"num\">Entries</th><th class=\"num\">ISK</th></tr></thead>"
        "<tbody><tr><td>Contract price</td><td class=\"num\">1</td><td class=\"num bad\">-250.00K</td></tr><tr><td>Player "
        "donation</td><td class=\"num\">1</td><td class=\"num good\">50.00K</td></tr><tr><td>Contract deposit</td><td "
        "class=\"num\">1</td><td class=\"num bad\">-10</td></tr></tbody></table><h3>Largest entries</h3><table><thead>"
        "<tr><th>Day</th><th>Pilot</th><th>Type</th><th class=\"num\">ISK</th></tr></thead><tbody><tr><td>" +
            today + "</td><td>Ana &lt;Main&gt;</td><td>Contract price</td><td class=\"num bad\">-250.00K</td></tr><tr><td>" +
            day(-3) + "</td><td>Bo</td><td>Player donation</td><td class=\"num good\">50.00K</td></tr><tr><td>" + day(-1) +
            "</td><td>a removed pilot</td><td>Contract deposit</td><td class=\"num bad\">-10</td></tr></tbody></table>"
            "</div></details></section>\n",
        kPilotHead +
            "<tr><td><a href=\"/character/90000001\">Ana &lt;Main&gt;</a></td><td>Main &amp; Co</td><td "
            "class=\"num\">5.00B</td><td class=\"num\">1.00B</td><td class=\"num\"><b>6.30B</b></td></tr>"
            "<tr><td><a href=\"/character/90000002\">Bo</a></td><td>Unassigned</td><td class=\"num\">3.00M</td><td "
            "class=\"num\">0</td><td class=\"num\"><b>3.00M</b></td></tr>"
            "<tr><td><a href=\"/character/90000003\">Cy</a></td><td>Alts</td><td class=\"num\">0</td><td "
            "class=\"num\">0</td><td class=\"num\"><b>0</b></td></tr></tbody></table></div></section>\n",
    };
    for (const auto& piece : whole) EXPECT_NE(page.find(piece), std::string::npos) << piece << "\nin:\n" << page;
    // The charts stand between the sync line and the period table.
    const size_t charts = page.find("<h2>Earnings by source</h2>"), worth = page.find("<h2>Net worth over time</h2>");
    EXPECT_LT(page.find("Sync now"), charts);
    EXPECT_LT(charts, worth);
    EXPECT_LT(worth, page.find("<h2>What you earned</h2>"));
    EXPECT_EQ(page.find("Not enough history"), std::string::npos);

    EXPECT_EQ(render_wallet_tab({"Ana <Main>", kAna, "Main & Co"}),
              "<div class=\"kpis\">\n<div class=\"kpi\"><h3>Wallet</h3><div class=\"big\">5.00B</div></div>\n"
              "<div class=\"kpi\"><h3>Worth</h3><div class=\"big\">6.30B</div></div>\n<div class=\"kpi\"><h3>Earned, 30 "
              "days</h3><div class=\"big good\">1.01M</div></div>\n</div>\n<p class=\"muted small\">From the local "
              "journal archive for Ana &lt;Main&gt;.</p>");
    EXPECT_NE(render_wallet_tab({"Bo", kBo, ""}).find("<h3>Earned, 30 days</h3><div class=\"big good\">50.00K</div>"),
              std::string::npos);
    EXPECT_EQ(render_wallet_tab({"Cy", kCy, "Alts"}),
              "<div class=\"kpis\">\n<div class=\"kpi\"><h3>Wallet</h3><div class=\"big\">-</div></div>\n"
              "<div class=\"kpi\"><h3>Worth</h3><div class=\"big\">-</div></div>\n<div class=\"kpi\"><h3>Earned, 30 "
              "days</h3><div class=\"big \">0</div></div>\n</div>\n<p class=\"muted small\">From the local journal "
              "archive for Cy.</p>");
}

TEST_F(FinanceScreens, OpenFeesAreMatchedBrokerFeesLessThosePaid) {
    // Broker fees of 1.5 % (no trader fees set) on the sale and its purchase: (3,000 + 1,000) × 0.015 = 60 matched.
    journal(kAna, today + "T08:00:00Z", "brokers_fee", -100);
    trade(kAna, today + "T09:00:00Z", 34, 10, 100, 1);
    trade(kAna, today + "T10:00:00Z", 34, 10, 300, 0);
    const std::string page = render_finances_screen();
    // Trading 2,000 − 0 − 60; open fees 60 − 100; net 1,940 − 40.
    EXPECT_NE(page.find(period_row("Today", "<td class=\"num\">0</td><td class=\"num good\">1.94K</td><td class=\"num "
                                            "\">0</td><td class=\"num \">0</td><td class=\"num\">-40</td><td "
                                            "class=\"num\">0</td><td class=\"num bad\">0</td><td class=\"num "
                                            "good\"><b>1.90K</b></td>")),
              std::string::npos)
        << page;
}

TEST_F(FinanceScreens, AnUnreadableArchiveReplacesTheScreens) {
    test::write_file(core::db_path(), std::string(4096, 'x'));
    const domain::PilotRef none{};
    auto failed = load_networth(core::db_path(), std::span(&none, 0), today);
    ASSERT_FALSE(failed);
    ASSERT_FALSE(failed.error().text.empty());
    EXPECT_EQ(render_finances_screen(), panel_html("Finances", "<p class=\"bad\">" + html_escape(failed.error().text) + "</p>"));
    EXPECT_EQ(render_wallet_tab({"Ana", kAna, ""}),
              "<section class=\"panel\"><header><h2>Wallet</h2></header><div class=\"scroll\"><p>Couldn't read the "
              "wallet archive.</p></div></section>");
}

TEST_F(FinanceScreens, AnUnreadableCharactersFileReadsWithNoPilots) {
    test::write_file(core::config()->characters_file, "not json");
    snapshot(day(-1), kAna, 7e6, 0, 0, 0);
    const std::string page = render_finances_screen();
    EXPECT_NE(page.find(kPilotHead + "</tbody>"), std::string::npos) << page;
    EXPECT_NE(page.find("<h3>Net worth</h3><div class=\"big\">0</div>"), std::string::npos) << page;
}

TEST_F(FinanceScreens, TheWalletTabIsTheCharacterPagesWalletScreen) {
    ScreenTable screens;
    Router router;
    add_finance_routes(router, screens);
    ASSERT_TRUE(screens.find("finances"));
    const auto* wallet = screens.find("character:wallet");
    ASSERT_TRUE(wallet);
    snapshot(day(0), kBo, 2500, 0, 0, 0);
    ScreenRequest request{"character", kBo, "wallet", {}};
    EXPECT_EQ(wallet->render(request), render_wallet_tab({"Bo", kBo, ""}));
    EXPECT_NE(wallet->render(request).find("<div class=\"big\">2.50K</div>"), std::string::npos);
}

// The finances page as the page loader answers it, rendered again only when
// something it shows may have changed.
class KeptFinances : public FinanceScreens {
protected:
    test::FakePageClock page_clock{1'780'000'000.5};
    int renders = 0;

    void SetUp() override {
        FinanceScreens::SetUp();
        reset_page_cache_for_tests();
        forget_kept_renders();
        ScreenTable finance;
        Router router;
        add_finance_routes(router, finance);
        ScreenRenderer render = finance.find("finances")->render;
        ScreenTable screens;
        screens.add("finances", [this, render](const ScreenRequest& r) {
            ++renders;
            return render(r);
        });
        install_screens(std::move(screens));
    }
    void TearDown() override {
        forget_kept_renders();
        reset_screens_for_tests();
        reset_page_cache_for_tests();
    }
    // The page without the note under it, whose build time and reply stamp are the loader's.
    static std::string answer() { return *render_page_parts("finances", {}, {}, {}).page; }
};

// A kept answer is the page a new render gives, and a change of anything the
// page reads gives the new page at once (each change shows on the page, so a
// page kept past it would be caught).
TEST_F(KeptFinances, AKeptPageGivesWayToEveryChangeItShows) {
    constexpr int64_t kElectrolytes = 2390;
    trade(kAna, today + "T10:00:00Z", kElectrolytes, 10, 500, 0);   // sold, never bought
    struct Case {
        std::string what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"a journal entry", [&] { journal(kAna, today + "T09:00:00Z", "bounty_prizes", 1e6); }},
        {"the sync time",
         [&] { ASSERT_TRUE(core::setting_set(core::db_path(), kFinanceSyncedAtKey, boost::json::value("2024-05-06T12:34Z"))); }},
        {"a pilot renamed in the characters file",
         [&] {
             pilots[kBo].name = "Bob";
             save_pilots();
         }},
        {"fees worked out from the trader's skills",
         [&] {
             boost::json::object fees;
             fees["broker_pct"] = 3.0;
             fees["sales_tax_pct"] = 4.0;
             ASSERT_TRUE(core::ttl_put(core::open_static_cache(),
                                       fmt::format("trader_fees:{}", domain::kDefaultTradeHub.station_id), fees, 3600));
         }},
        {"a star map that knows planetary goods",
         [&] {
             test::write_installed_universe(
                 "INSERT INTO type_info VALUES (2390, 'Electrolytes', 1042, 'Basic Commodities - Tier 1', 43, "
                 "'Planetary Commodities', NULL, 1, 0.38, 1);");
             // As the star map's installer says when it puts a new file in place.
             core::note_file_replaced();
         }},
    };
    for (const auto& c : cases) {
        // The first render may find no fees kept and ask ESI for the trader's skills.
        (void)answer();
        (void)answer();
        const int rendered = renders;
        const std::string before = answer();
        EXPECT_EQ(renders, rendered) << c.what << ": kept";
        c.change();
        EXPECT_NE(answer(), before) << c.what << ": the page shows the change at once";
        (void)answer();
        const std::string kept = answer();
        forget_kept_renders();
        EXPECT_EQ(kept, answer()) << c.what << ": the answer a new render gives";
        EXPECT_EQ(kept, render_finances_screen()) << c.what;
    }
}

// The page as it is after "Sync now" against ESI's wallet routes.
class FinanceScreensAfterSync : public ::testing::Test, protected test::SyncEnv {
protected:
    void serve_pilot(int64_t id, std::string_view wallet, const std::vector<std::string>& entries) {
        const std::string base = fmt::format("/characters/{}", id);
        std::string list;
        for (const auto& e : entries) list += (list.empty() ? "" : ",") + e;
        esi.reply("GET", base + "/wallet/journal", test::FakeReply::json(200, "[" + list + "]"));
        for (const char* tail : {"/wallet/transactions", "/orders", "/assets"})
            esi.reply("GET", base + tail, test::FakeReply::json(200, "[]"));
        esi.reply("GET", base + "/wallet", test::FakeReply::json(200, std::string(wallet)));
    }
    static std::string entry(int64_t id, const std::string& date, std::string_view ref_type, double amount) {
        return fmt::format(R"({{"id":{},"date":"{}T10:00:00Z","ref_type":"{}","amount":{},"balance":1,)"
                           R"("first_party_id":1000125,"second_party_id":{},"description":"d"}})",
                           id, date, ref_type, amount, id);
    }
};

TEST_F(FinanceScreensAfterSync, TheSyncedArchiveFillsThePageAndTheWalletTabs) {
    constexpr int64_t kAda = 90000011, kBea = 90000012;
    add_pilot(kAda, "Ada");
    add_pilot(kBea, "Bea");
    save_pilots();
    const std::string today = today_utc_date_f64();
    serve_pilot(kAda, "1234567.5",
                {entry(1, domain::shift_date(today, -40), "agent_mission_reward", 1'250'000),
                 entry(2, domain::shift_date(today, -2), "bounty_prizes", 300'000),
                 entry(3, today, "market_transaction", 9e6), entry(4, today, "insurance", 70'000)});
    serve_pilot(kBea, "5", {entry(5, today, "agent_mission_time_bonus_reward", 500'000)});

    Router router;
    router.set_state(std::make_shared<ServerState>());
    add_sync_routes(router);
    const Response synced = finish_now(router.dispatch(Request::make("POST", "/finances/sync")));
    ASSERT_EQ(synced.status, 303);
    ASSERT_EQ(synced.headers.get("location").value_or(""), "/finances?note=Wallet%20archive%20updated.");

    const std::string page = render_finances_screen();
    // The three mission-type entries of both pilots, whatever their day.
    EXPECT_NE(page.find("<tr><td>All time</td><td class=\"num\">2.05M</td>"), std::string::npos) << page;
    // The sync's own time, to the minute, in EVE time.
    std::string at = format_utc_datetime(core::esi_now()).substr(0, 16);
    at[10] = ' ';
    EXPECT_NE(page.find("<p class=\"muted small\">Synced " + at + " EVE time</p>"), std::string::npos) << page;

    const size_t chart = page.find("<h2>Earnings by source</h2>");
    ASSERT_NE(chart, std::string::npos) << page;
    const size_t data = page.find("<script type=\"application/json\" class=\"chart-data\">", chart);
    ASSERT_NE(data, std::string::npos) << page;
    const std::string points = page.substr(data, page.find("</script>", data) - data);
    size_t hover = 0;
    for (size_t at_point = points.find("\"date\":"); at_point != std::string::npos;
         at_point = points.find("\"date\":", at_point + 1))
        ++hover;
    EXPECT_EQ(hover, 30u) << points;
    EXPECT_NE(points.find("\"date\":\"" + today + "\""), std::string::npos) << points;

    EXPECT_NE(render_wallet_tab({"Ada", kAda, ""}).find("<h3>Wallet</h3><div class=\"big\">1.23M</div>"),
              std::string::npos);
    EXPECT_NE(render_wallet_tab({"Bea", kBea, ""}).find("<h3>Wallet</h3><div class=\"big\">5</div>"), std::string::npos);
}

TEST(FinanceTexts, SignClassesSpentLabelsAndTheSyncTime) {
    struct SignCase {
        double x;
        std::string_view want;
    };
    const SignCase signs[] = {{0.004, ""}, {0.005, "good"}, {-0.005, "bad"}, {-0.004, ""}, {0, ""}, {-40, "bad"},
                              {1e9, "good"}};
    for (const auto& c : signs) EXPECT_EQ(sign_class(c.x), c.want) << c.x;

    struct SpentCase {
        double x;
        std::string want;
    };
    const SpentCase spent[] = {{-250'000, "spent 250.00K"}, {0, "nothing spent"}, {12, "nothing spent"},
                               {-0.4, "spent 0"}};
    for (const auto& c : spent) EXPECT_EQ(spent_label(c.x), c.want) << c.x;

    struct SyncCase {
        std::optional<std::string> stored;
        std::string want;
    };
    const SyncCase syncs[] = {
        {std::nullopt, "never"},
        {"2024-05-06T12:34:56Z", "2024-05-06 12:34"},
        {"2024-05-06T12:34", "2024-05-06 12:34"},   // exactly 16
        {"2024-05-06", "2024-05-06"},
        {"TTTTTTTTTTTTTTTTTTTT", "                "},
        {"\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9",
         "\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9"},
        {"", ""},
    };
    for (const auto& c : syncs) EXPECT_EQ(last_sync_text(c.stored), c.want) << c.stored.value_or("(none)");
}

}  // namespace
}  // namespace vantrel::app
