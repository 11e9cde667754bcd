/*
 * Checks the HTML and the pilot list a home page is built from, mostly by comparing whole strings
 * or structs, so that a changed tag or value shows up. Pilots go from core::Character records
 * through the characters file to PilotSummary, which leaves tokens, hashes and scopes behind. The
 * earnings panel is rendered from a FinanceSummary filled in by hand. The file test writes below a
 * temporary home, and the last test clears state shared by the whole process before it looks.
 */
#include "app/pagekit/home_summaries.hpp"

#include "app/pagekit/chart_kit.hpp"
#include "app/readmodel/finance_reads.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "tests/support/process_state.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>

namespace vantrel::app {
namespace {

// The title is the one argument taken as plain text; value, note and chart go in as they come, so
// a caller must escape its own text in them. With all of those empty the card still has its value
// and note elements.
TEST(HomeSummaries, KpiCardEscapesOnlyItsTitle) {
    std::string page = "<div class=\"kpis\">";
    push_kpi_card(page, "Wallets & <assets>", "<b>1.00B</b>", "good", "up <i>2%</i>", "<svg></svg>");
    push_kpi_card(page, "Plain", "", "", "", "");
    EXPECT_EQ(page,
              "<div class=\"kpis\"><div class=\"kpi\"><h3>Wallets &amp; &lt;assets&gt;</h3><div class=\"big\"><b>1.00B"
              "</b></div><p class=\"small good\">up <i>2%</i></p><svg></svg></div><div class=\"kpi\"><h3>Plain</h3><div "
              "class=\"big\"></div><p class=\"small \"></p></div>");
}

TEST(HomeSummaries, PilotSummariesListTheCharactersFileWithoutSecrets) {
    test::TempHome home;
    EXPECT_TRUE(list_pilot_summaries().empty());
    core::CharacterMap records;
    // Fills fields that must stay behind as well as those that must come out; the comparison below
    // covers name, account, role, id and main flag.
    auto add = [&](int64_t id, std::string name, std::string account, std::string role, bool main) {
        core::Character c;
        c.character_id = id;
        c.name = std::move(name);
        c.account = std::move(account);
        c.role = std::move(role);
        c.main = main;
        c.owner_hash = "secret-hash";
        c.refresh_token = "secret-token";
        records[id] = c;
    };
    // Added as 3, 1, 2 and expected as 1, 2, 3; the accounts Z, A, B show that the account doesn't
    // set the order. Cy's empty role comes back as nullopt, not as an empty string.
    add(3, "Cy", "B", "", false);
    add(1, "Ana", "Z", "trader", true);
    add(2, "Bo", "A", "hauler", false);
    ASSERT_TRUE(core::write_character_records(core::config()->characters_file, records));
    EXPECT_EQ(list_pilot_summaries(), (std::vector<PilotSummary>{{"Ana", "Z", "trader", 1, true},
                                                                 {"Bo", "A", "hauler", 2, false},
                                                                 {"Cy", "B", std::nullopt, 3, false}}));
    // A file that can't be parsed gives the same empty list as a missing one, without an
    // exception.
    test::write_file(core::config()->characters_file, "{broken");
    EXPECT_TRUE(list_pilot_summaries().empty());
}

TEST(HomeSummaries, APilotSummaryKeepsOnlyWhatPagesShow) {
    core::Character c;
    c.character_id = 90000001;
    c.name = "Ana";
    c.refresh_token = "refresh";
    c.access_token = "access";
    c.owner_hash = "hash";
    c.scopes = {"esi-wallet.read_character_wallet.v1"};
    c.expires_at = 1'800'000'000;
    c.needs_relogin = true;
    c.goals = {boost::json::value("goal")};
    c.main = true;
    EXPECT_EQ(pilot_summary_from_character(c), (PilotSummary{"Ana", std::nullopt, std::nullopt, 90000001, true}));
    c.account = "Alts";
    c.role = "hauler";
    c.main = false;
    EXPECT_EQ(pilot_summary_from_character(c), (PilotSummary{"Ana", "Alts", "hauler", 90000001, false}));
}

TEST(HomeSummaries, EarningsBySourceStacksTheDailyRows) {
    const std::string empty = fmt::format(
        R"(<section class="panel fit"><header><h2>Earnings by source</h2></header><div class="scroll"><p class="muted">{}</p></div></section>)",
        kNoDailyFigures);
    domain::FinanceSummary finance;
    EXPECT_EQ(render_earnings_by_source(finance, 30), empty);
    const std::string today = today_utc_date_f64();
    // broker_matched lowers the Trading column but broker_paid the net one, so the net isn't the
    // five columns less spending: those give 19.61K − 0.70K = 18.91K, and the net is 240 higher
    // (290 − 50).
    finance.days = {{today, {.missions = 4000, .trading_gross = 6000, .tax_paid = 100, .broker_paid = 50,
                             .broker_matched = 290, .other_income = 5000, .spending = -700, .industry = 2000,
                             .planets = 3000}}};
    // The figures are the same as for the chart below; the one-day window alone leads to the empty
    // panel.
    EXPECT_EQ(render_earnings_by_source(finance, 1), empty) << "one day is no chart";

    const std::string chart = render_earnings_by_source(finance, 30);
    EXPECT_TRUE(chart.starts_with("<section class=\"panel fit\"><header><h2>Earnings by source</h2>")) << chart;
    for (std::string_view source : {"Trading", "Industry", "Planets", "Missions", "Other income"})
        EXPECT_NE(chart.find(source), std::string::npos) << source;
    // Trading 6,000 − 100 − 290, industry, planets, missions, other; net 4,000 + 6,000 − 150 + 2,000 + 3,000 + 5,000 − 700.
    EXPECT_NE(chart.find(fmt::format("<tr><td>{}</td><td class=\"num\">5.61K</td><td class=\"num\">2.00K</td><td "
                                     "class=\"num\">3.00K</td><td class=\"num\">4.00K</td><td class=\"num\">5.00K</td>"
                                     "<td class=\"num\">19.15K</td></tr>",
                                     today)),
              std::string::npos)
        << chart;
}

TEST(HomeSummaries, NoScanHasFinishedYetSoTheLineIsEmpty) {
    test::clear_shell_lines();   // the scans earlier tests ran, and the readers their routers put in
    EXPECT_EQ(render_home_summaries(), "");
}

}  // namespace
}  // namespace vantrel::app
