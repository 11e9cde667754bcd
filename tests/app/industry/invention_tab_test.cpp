/*
 * Checks the HTML that invention_tab_html builds from an InventionStateFields value, and then the
 * same tab as served through the industry page. The first group of tests passes states straight in
 * and compares either the whole string or row counts. The fixture test goes the long way round: it
 * installs the tab, publishes a report or an error through the worker and reads the rendered page.
 * That path uses state outside the test object, so the fixture resets it before and after.
 */
#include "app/industry/invention_tab.hpp"

#include "app/industry/industry_page.hpp"
#include "app/industry/invention_state.hpp"
#include "app/server/workers.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;

// The panel expected whenever the state holds no report. The cases put the marker, and a status
// line if there is one, in front of it.
const std::string kWaiting =
    "<section class=\"panel\"><div class=\"body\"><p>Invention is costed after each Industry scan. Rescan starts "
    "one.</p></div></section>";

// Builds a row for one of the two tables, chosen by missing: an empty list gives a row with an
// inventor for the profitable table, a filled list gives a row for the training table. Fields not
// set here keep their defaults, so a test that checks prices or daily units has to set them
// itself.
domain::InventionRow row(std::string product, double isk, std::vector<std::string> missing = {}) {
    domain::InventionRow r;
    r.product = std::move(product);
    // The list has to be tested here, before the next line moves it away.
    r.inventor = missing.empty() ? "Ann" : "";
    r.missing = std::move(missing);
    r.tech = "T2";
    r.option.chance = 0.5;
    r.option.runs = 1;
    r.option.units = 1;
    r.isk_per_day = isk;
    return r;
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search resumes one character after each hit, so the loop ends once no later match is
    // left.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Publishes a state through the worker, as the costing would.
void publish(std::function<Result<domain::InventionReport>()> work) {
    // The work has to be in place before the worker starts. The join then waits up to 10 seconds
    // for the thread, so that a caller renders the page after the result has been stored and not
    // while the work is still running.
    set_invention_work_for_tests(std::move(work));
    ensure_invention_worker();
    join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 10s);
}

class InventionTab : public ::testing::Test {
protected:
    // Starts each test without a report, so the waiting panel can be expected first.
    InventionTab() { reset_invention_state_for_tests(); }
    ~InventionTab() override {
        // The work function and the Invent part are set through free functions and would outlive
        // this object, so both are replaced with empty ones before the state is reset.
        set_invention_work_for_tests({});
        set_industry_part(IndustryPart::Invent, {});
        reset_invention_state_for_tests();
    }
};

TEST(InventionTabHtml, BeforeAnyReportTheWaitingPanelUnderTheState) {
    struct Case {
        InventionStateFields state;
        std::string want;
    };
    // Covers the four states without a report: idle, running, failed, and running with an error
    // still set. In the last one the running line wins and the error text is not shown. The error
    // with angle brackets and an ampersand must come out escaped.
    const Case cases[] = {
        {{}, "<!--waiting-->" + kWaiting},
        {{.running = true}, "<!--waiting--><p class=\"muted\">Costing invention…</p>" + kWaiting},
        {{.error = "No <data> & more"}, "<!--waiting--><p class=\"bad\">No &lt;data&gt; &amp; more</p>" + kWaiting},
        {{.error = "ignored while running", .running = true},
         "<!--waiting--><p class=\"muted\">Costing invention…</p>" + kWaiting},
    };
    for (const auto& c : cases) EXPECT_EQ(invention_tab_html(c.state), c.want) << c.want;
}

TEST(InventionTabHtml, AReportWithBothTables) {
    domain::InventionReport r;
    r.trade_hub = "Jita";
    r.materials_hub = "Amarr";
    // 3,723 seconds are 1 hour, 2 minutes and 3 seconds past midnight, which makes each part of
    // the printed time different.
    r.costed_at = 1'767'225'600 + 3'723;   // 2026-01-01T01:02:03Z
    // Four different numbers, so a count printed in the wrong place of the summary shows up. The
    // bold 1 in the summary is the number of profitable rows; the next test leaves these counts at
    // their defaults and still gets its bold number.
    r.counts = {.candidates = 7, .need_skills = 1, .no_seller = 2, .lose_money = 3};
    auto ion = row("Ion <Blaster> II", 1'240'000);
    ion.inventor = "Ann & Bo";
    // The table prints the invention cost per unit: 1,000,000 over 5 units gives 200.00K. The
    // chance of 0.504 is printed as 50%.
    ion.option = {.decryptor = "Attainment <Decryptor>", .chance = 0.504, .runs = 5, .invention_cost = 1'000'000,
                  .units = 5, .profit_per_unit = 1'000'000, .cost_per_unit = 1'500'000, .me = 1, .te = 8};
    ion.sell_price = 2'500'000;
    // Daily units are printed as whole numbers: 12.4 becomes 12 here, and 3.6 becomes 4 in the
    // training row.
    ion.units_per_day = 12.4;
    // The missing skills alone send this row to the training table, where they are joined with a
    // comma and escaped. Its decryptor stays empty and is printed as none.
    auto legion = row("Legion's", 600, {"Amarr Encryption Methods 1", "<Mech> 1"});
    legion.tech = "T3";
    legion.option.chance = 0.25;
    legion.option.profit_per_unit = 500;
    legion.units_per_day = 3.6;
    r.rows = {ion, legion};

    // The whole page is compared, so any change to wording, columns or escaping must be repeated
    // here. The marker is keep instead of waiting because a report exists, and the error line sits
    // between the marker and the first panel.
    const std::string want =
        "<!--keep--><p class=\"bad\">Costing &quot;failed&quot;</p>"
        "<section class=\"panel\"><header><h2>Invention</h2><span class=\"sub\">T2: T1 copy + datacores · T3: relic + "
        "datacores (+ decryptor) → copy → build</span></header><div class=\"body\"><p class=\"summary\"><b>1</b> T2 "
        "and T3 items make a profit to invent and build, out of 7 that Jita trades. Left out: 1 need invention skills "
        "none of your pilots have, 3 lose money, 2 have an input with no seller at the materials hub. Scanned <span "
        "data-ago=\"2026-01-01T01:02:03Z\">2026-01-01T01:02:03Z</span>.</p><p class=\"muted\">Chance = base × (1 + "
        "(science + science)/30 + encryption/40) × decryptor, with the best of your pilots. Each copy carries the "
        "datacores, decryptor, and invention fees of its failed attempts. Inputs at Amarr's lowest ask, or Jita's when "
        "Amarr has no seller (bought, not built); T3 relics are used up by every attempt and priced the same way, sold "
        "at Jita's lowest ask but never above the 30-day average, after fees. The decryptor is whichever earns most "
        "per unit. ISK/day = profit per unit × your Industry share of Jita's daily sales. T1 copies and the copying "
        "time aren't counted.</p><div class=\"scroll\"><table class=\"sortable\"><thead><tr><th>Item</th><th>"
        "Inventor</th><th>Chance</th><th>Decryptor</th><th class=\"num\">Runs per copy</th><th "
        "class=\"num\">Invention/unit</th><th class=\"num\">Cost/unit</th><th class=\"num\">Sells</th><th "
        "class=\"num\">Profit/unit</th><th class=\"num\">Jita/day</th><th class=\"num\">ISK/day</th></tr></thead>"
        "<tbody><tr><td>Ion &lt;Blaster&gt; II <span class=\"muted small\">T2</span></td><td>Ann &amp; Bo</td><td>50%"
        "</td><td>Attainment &lt;Decryptor&gt;</td><td class=\"num\">5 <span class=\"muted small\">ME1 TE8</span></td>"
        "<td class=\"num\">200.00K</td><td class=\"num\">1.50M</td><td class=\"num\">2.50M</td><td class=\"num\"><b "
        "class=\"good\">1.00M</b></td><td class=\"num\">12</td><td class=\"num\"><b>1.24M</b></td></tr></tbody>"
        "</table></div></div></section>"
        "<section class=\"panel\"><header><h2>Worth training for</h2><span class=\"sub\">profitable even at the "
        "minimum skill levels; nobody can invent these yet</span></header><div class=\"body\"><p "
        "class=\"muted\">Costed with the required skills at their minimum level (higher levels raise the chance and "
        "the profit). \"Train\" lists what none of your pilots has yet; any one pilot needs all of it.</p><div "
        "class=\"scroll\"><table class=\"sortable\"><thead><tr><th>Item</th><th>Train</th><th>Chance</th><th>"
        "Decryptor</th><th class=\"num\">Profit/unit</th><th class=\"num\">Jita/day</th><th "
        "class=\"num\">ISK/day</th></tr></thead><tbody><tr><td>Legion&#39;s <span class=\"muted small\">T3</span></td>"
        "<td class=\"small\">Amarr Encryption Methods 1, &lt;Mech&gt; 1</td><td>25%</td><td>none</td><td "
        "class=\"num\"><b class=\"good\">500</b></td><td class=\"num\">4</td><td class=\"num\"><b>600</b></td></tr>"
        "</tbody></table></div></div></section>";
    // Error and report are set together: a failed costing leaves the older tables visible below
    // its message.
    EXPECT_EQ(invention_tab_html({.error = "Costing \"failed\"", .report = r}), want);
}

TEST(InventionTabHtml, TablesStopAt100And40RowsButTheSummaryCountsEveryProfitableRow) {
    struct Case {
        size_t profitable, training;
        size_t want_profitable_rows, want_training_rows;
        std::string count;
    };
    // The first case is over both limits and the second exactly on them. With no profitable rows
    // the first table still has one row, the placeholder, which is why 1 is wanted there. With no
    // training rows the second panel is left out.
    const Case cases[] = {
        {150, 50, 100, 40, "<b>150</b> T2 and T3"},
        {100, 40, 100, 40, "<b>100</b> T2 and T3"},
        {0, 3, 1, 3, "<b>0</b> T2 and T3"},
        {2, 0, 2, 0, "<b>2</b> T2 and T3"},
    };
    for (const auto& c : cases) {
        domain::InventionReport r;
        r.trade_hub = "Jita";
        // Training rows first: the profitable table still reads past them.
        for (size_t i = 0; i < c.training; ++i) r.rows.push_back(row("Skill" + std::to_string(i), 1, {"Physics 1"}));
        for (size_t i = 0; i < c.profitable; ++i) r.rows.push_back(row("Made" + std::to_string(i), 1));
        const std::string html = invention_tab_html({.report = r});
        // The heading divides the page, so rows can be counted per table. Without a training table
        // the search gives npos, and the first part is then the whole page.
        const size_t split = html.find("Worth training for");
        const std::string first = html.substr(0, split);
        EXPECT_EQ(count_of(first, "<tr>") - 1, c.want_profitable_rows) << c.count;   // less the header row
        EXPECT_NE(first.find(c.count), std::string::npos) << c.count;
        // Both sides are booleans: the placeholder must be there when nothing is profitable and
        // must be absent otherwise.
        EXPECT_EQ(first.find(std::string(kNothingToInventRow)) != std::string::npos, c.profitable == 0) << c.count;
        if (c.training == 0) {
            EXPECT_EQ(split, std::string::npos) << c.count;
        } else {
            // This has to stop the test, because substr with npos as its start would throw.
            ASSERT_NE(split, std::string::npos) << c.count;
            EXPECT_EQ(count_of(html.substr(split), "<tr>") - 1, c.want_training_rows) << c.count;
        }
    }
}

TEST_F(InventionTab, TheIndustryPageShowsTheLastReportWithALaterErrorAboveIt) {
    // Hooks the tab into the industry page; the render calls below go through that page and not
    // through invention_tab_html.
    install_invention_tab();
    EXPECT_NE(render_industry_page("invent", std::nullopt, std::nullopt, "").find("<!--waiting-->" + kWaiting),
              std::string::npos);

    publish([] {
        domain::InventionReport r;
        r.trade_hub = "Hek";
        r.rows = {row("Drone II", 5)};
        return Result<domain::InventionReport>{r};
    });
    std::string page = render_industry_page("invent", std::nullopt, std::nullopt, "");
    EXPECT_NE(page.find("<!--keep--><section class=\"panel\"><header><h2>Invention</h2>"), std::string::npos);
    EXPECT_NE(page.find("<td>Drone II <span class=\"muted small\">T2</span></td>"), std::string::npos);

    // A failed costing must add its message without discarding the report published before it.
    publish([] { return Result<domain::InventionReport>{fail("The star map has no invention data yet.")}; });
    page = render_industry_page("invent", std::nullopt, std::nullopt, "");
    // The searched text runs on into the opening of the section, which proves that the message
    // stands directly between the marker and the first panel.
    EXPECT_NE(page.find("<!--keep--><p class=\"bad\">The star map has no invention data yet.</p><section"),
              std::string::npos);
    EXPECT_NE(page.find("Drone II"), std::string::npos);
}

}  // namespace
}  // namespace vantrel::app
