/*
 * Checks the Money section and the complete planetary report against literal HTML and against the
 * section renderers they are built from. One shared report describes two pilots, their planned
 * work, the command centers they hold and hub prices; tests copy it and change parts, so its
 * numbers feed many expected strings. Daily figures become monthly ones by multiplying by 30, and
 * a set-up cost is set against net income a day. The body tests then check how the sections are
 * joined and that awkward names are escaped once on their way through them.
 */
#include "app/planetary/pi_money.hpp"

#include "app/planetary/pi_factory_sections.hpp"
#include "app/planetary/pi_plan_results.hpp"
#include "app/planetary/pi_report_sections.hpp"
#include "app/planetary/pi_system_sections.hpp"
#include "tests/support/pi_report_fixture.hpp"
#include "tests/support/temp_home.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

namespace vantrel::app {
namespace {

// Sets just the two row fields that the unit-per-head texts read; the rest keeps its defaults.
SystemYield yield_of(std::string name, int64_t rate) {
    SystemYield y;
    y.row.system = std::move(name);
    y.row.rate = rate;
    return y;
}


// Ava works two Water colonies (one on a planet she already holds) and a
// Robotics factory fed from two planets; Bo has nothing planned. Ava holds a
// Barren command center in the hangar and a Gas one on board, so she still buys
// an Oceanic one (priced) and a Temperate one (no price at the hub).
PiReport money_report() {
    PiReport r;
    r.hub_name = "Jita";
    r.systems = {{"Jita", 0.9}, {"O'Rin", -0.2}};
    r.system_yields = {yield_of("Jita", 2170), yield_of("O'Rin", 400)};
    // Planned work refers to planets by position in this list, while a pilot's existing colonies
    // use the planet id. Reordering or inserting entries would therefore move the plan to other
    // planets; tests that need more planets append them.
    r.planets = {{"Jita I", "Barren", 101, 0, std::nullopt, 0.1},  {"Jita II", "Oceanic", 102, 0, std::nullopt, 0.1},
                 {"Jita III", "Gas", 103, 0, std::nullopt, 0.1},   {"Jita IV", "Temperate", 104, 0, std::nullopt, 0.1},
                 {"Jita V", "Oceanic", 105, 0, std::nullopt, 0.1}};
    PiPilot ava;
    ava.name = "Ava";
    // Id 102 is the planet at position 1, so the Water colony planned there needs no new command
    // center.
    ava.colonies = {{102, "Jita II", "oceanic", 5, 10}};
    ava.command_centers_here = {{"Barren", 1}};
    ava.command_centers_in_space = {{"Gas", 1}};
    PiPilot bo;
    bo.name = "Bo";
    r.pilots = {ava, bo};
    // The arguments are pilot position, planet position, label, daily sales and daily customs tax.
    // The second colony stands on planet 4, an Oceanic one, and is the one that costs 31M.
    r.planned_colonies = {test::valued_colony(0, 1, "Water", 1'000'000, 100'000),
                          test::valued_colony(0, 4, "Water", 1'000'000, 100'000)};
    // One chain counts as three colonies, the factory planet plus two feeders, so Ava has five
    // with the two Water ones. Its three taxes add up to 600,000 a day, which leaves 4.4M of the
    // 5M revenue.
    PlannedChain chain;
    chain.pilot_index = 0;
    chain.factory_planet = 0;
    chain.extraction_planets = {2, 3};
    chain.value.name = "Robotics";
    chain.value.revenue = 5'000'000;
    chain.value.feeder_tax = 200'000;
    chain.value.import_tax = 100'000;
    chain.value.product_tax = 300'000;
    r.planned_chains = {chain};
    // Temperate is left out on purpose: its command center must add nothing to the cost and be
    // named in the footnote instead. The Barren price stays unused here because Ava holds one.
    r.command_center_prices = {{"Oceanic", 31'000'000}, {"Barren", 9'000'000}};
    r.own_programme_days = 7;
    // Each entry is a programme length in days and the net a day at 75%, 100%, 150% and 200% of
    // the planned yield. The 7.004 row counts as the pilots' own 7 days, and its second value,
    // 6.2M, equals the plan's net so that the table agrees with the headline.
    r.programme_figures = {{3, {1'000'000, 2'000'000, 3'000'000, 4'000'000}},
                           {7.004, {4'650'000, 6'200'000, 8'000'000, 9'000'000}},
                           {14, {-100'000, 500, 1'500, 2'500}}};
    return r;
}

TEST(MoneySection, TwoPilotsOneWithNothingPlanned) {
    // Sales are 1M + 1M + 5M = 7M a day, or 210M a month. Customs are 0.1M + 0.1M + 0.6M = 0.8M a
    // day, or 24M, which leaves 6.2M a day and 186M a month. The 31M set-up divided by 6.2M gives
    // 5 days. Bo has nothing planned and gets no row. The unit rates are rounded, so 75% of 2,170,
    // which is 1,627.5, shows as 1,628.
    EXPECT_EQ(render_money_section(money_report()),
              R"html(<section class="panel pi-sec"><details data-pi="money" open><summary><h2>Money</h2><span class="sub">186.00M a month net, all pilots · 6.20M a day</span></summary>
<div class="kpis"><div class="kpi"><span class="big good">186.00M</span><h3>net a month</h3></div><div class="kpi"><span class="big">210.00M</span><h3>Jita sales after fees</h3></div><div class="kpi"><span class="big">24.00M</span><h3>customs tax</h3></div><div class="kpi"><span class="big">31.00M</span><h3>command centers to buy</h3></div></div><div class="scroll"><table class="sortable"><thead><tr><th>Pilot</th><th class="num">Colonies</th><th>Makes</th><th class="num">Sales/month</th><th class="num">Customs/month</th><th class="num">Net/month</th><th class="num">Net/day</th><th class="num" title="command centers the plan plants that this pilot doesn't have yet, at the Jita lowest ask">Set-up to buy</th><th class="num">Pays back</th></tr></thead><tbody><tr><td><b>Ava</b></td><td class="num">5</td><td class="small">Robotics (factory), Water x2</td><td class="num">210.00M</td><td class="num">24.00M</td><td class="num"><b class="good">186.00M</b></td><td class="num">6.20M</td><td class="num">31.00M</td><td class="num">5 days</td></tr><tr class="total"><td><b>All pilots</b></td><td class="num">5</td><td></td><td class="num"><b>210.00M</b></td><td class="num">24.00M</td><td class="num"><b class="good">186.00M</b></td><td class="num"><b>6.20M</b></td><td class="num">31.00M</td><td class="num">5 days</td></tr></tbody></table></div><h3 class="pf-h">What it hangs on</h3><p class="summary muted">Net a month for this same plan if the planets pull more or less than planned (density is the biggest unknown until you survey or your extractors are measured) and with longer or shorter extractor programs (longer runs pull less an hour). Units per head now: Jita 2,170, O&#39;Rin 400.</p><div class="scroll"><table style="width:auto"><thead><tr><th>Extractor program</th><th class="num" title="units per head an hour: Jita 1,628, O&#39;Rin 300">75%</th><th class="num" title="units per head an hour: Jita 2,170, O&#39;Rin 400">as planned</th><th class="num" title="units per head an hour: Jita 3,255, O&#39;Rin 600">150%</th><th class="num" title="units per head an hour: Jita 4,340, O&#39;Rin 800">200%</th></tr></thead><tbody><tr><td>3-day runs</td><td class="num">30.00M</td><td class="num">60.00M</td><td class="num">90.00M</td><td class="num">120.00M</td></tr><tr><td>7-day runs <span class="muted small">(yours)</span></td><td class="num">139.50M</td><td class="num"><b class="good">186.00M</b></td><td class="num">240.00M</td><td class="num">270.00M</td></tr><tr><td>14-day runs</td><td class="num">-3.00M</td><td class="num">15.00K</td><td class="num">45.00K</td><td class="num">75.00K</td></tr></tbody></table></div><p class="summary muted small">A month = 30 days. Sales are at the Jita price after your broker fee and sales tax, never above the 30-day average. Customs = export tax on everything leaving a planet (and import tax into factory planets) at each office's rate. Hauling isn't counted. Also not counted: the ISK the game charges to place structures and upgrade command centers (not in the game data this app reads), and your time. No Jita price for Temperate command centers, left out of the set-up cost.</p></details></section>)html");
}

TEST(MoneySection, EmptyWhenNoPilotHasAnythingPlanned) {
    // The section depends on planned work, not on pilots: with both pilots still listed it is
    // already empty, and it stays empty when the pilot list is empty as well.
    PiReport r = money_report();
    r.planned_colonies.clear();
    r.planned_chains.clear();
    EXPECT_EQ(render_money_section(r), "");
    r.pilots.clear();
    EXPECT_EQ(render_money_section(r), "");
}

// Bo alone, on Jita I, Jita III and two planets of a type word holding "<":
// his row, the set-up figure and the footnote.
struct RowCase {
    const char* what;
    // These use pilot position 1, which is Bo; position 0 would credit the work to Ava.
    std::vector<PlannedColony> colonies;
    // Command centers Bo already has in the hangar; each one covers a planned planet of its type,
    // so it lowers what he must buy.
    CommandCenterCounts here;
    std::string hub;
    std::map<std::string, double> prices;
    std::string row;        // Bo's pilot row
    // Shows "0" when there is nothing to buy or no price is known, whereas the rows show "-" for
    // the same sum.
    std::string kpi_setup;  // the "command centers to buy" figure
    std::string note;       // the footnote's ending
};

TEST(MoneySection, PilotRowsSetUpAndTheMissingPriceNote) {
    // The footnote ends here when no price is missing; otherwise one more sentence follows.
    const std::string tail = "and your time.";
    // Monthly figures are again 30 times the daily ones: 800,000 sales less 100,000 tax is 700,000
    // a day and 21.00M a month. A loss of 500,000 a day can never repay the 9M center. In the last
    // case two planets share one unpriced type, and the note names that type once.
    const RowCase cases[] = {
        {"everything held: set-up 0 in the KPI, - in the rows",
         {test::valued_colony(1, 0, "Water", 800'000, 100'000)}, {{"Barren", 1}}, "Jita", {},
         R"(<tr><td><b>Bo</b></td><td class="num">1</td><td class="small">Water</td><td class="num">24.00M</td><td class="num">3.00M</td><td class="num"><b class="good">21.00M</b></td><td class="num">700.00K</td><td class="num">-</td><td class="num">-</td></tr>)",
         "0", tail},
        {"a label holding < with count 2, escaped once",
         {test::valued_colony(1, 0, "<Water> & Co", 800'000, 100'000),
          test::valued_colony(1, 2, "<Water> & Co", 800'000, 100'000)},
         {{"Barren", 1}, {"Gas", 1}}, "Jita", {},
         R"(<tr><td><b>Bo</b></td><td class="num">2</td><td class="small">&lt;Water&gt; &amp; Co x2</td><td class="num">48.00M</td><td class="num">6.00M</td><td class="num"><b class="good">42.00M</b></td><td class="num">1.40M</td><td class="num">-</td><td class="num">-</td></tr>)",
         "0", tail},
        {"a negative net never pays back",
         {test::valued_colony(1, 0, "Water", 100'000, 600'000)}, {}, "Jita", {{"Barren", 9'000'000}},
         R"(<tr><td><b>Bo</b></td><td class="num">1</td><td class="small">Water</td><td class="num">3.00M</td><td class="num">18.00M</td><td class="num"><b class="good">-15.00M</b></td><td class="num">-500.00K</td><td class="num">9.00M</td><td class="num">never</td></tr>)",
         "9.00M", tail},
        {"two missing for an unpriced type name it once, escaped with the hub",
         {test::valued_colony(1, 5, "Water", 800'000, 0), test::valued_colony(1, 6, "Water", 800'000, 0)}, {},
         "Jita & Co", {},
         R"(<tr><td><b>Bo</b></td><td class="num">2</td><td class="small">Water x2</td><td class="num">48.00M</td><td class="num">0</td><td class="num"><b class="good">48.00M</b></td><td class="num">1.60M</td><td class="num">-</td><td class="num">-</td></tr>)",
         "0", "and your time. No Jita &amp; Co price for Barren &lt;b&gt; command centers, left out of the set-up cost."},
    };
    for (const auto& c : cases) {
        PiReport r = money_report();
        r.planned_colonies = c.colonies;
        r.planned_chains.clear();
        // These take positions 5 and 6, the ones the last case refers to. Every case gets them,
        // but they cost nothing unless a colony is planned there.
        r.planets.push_back({"Jita VI", "Barren <b>", 106, 0, std::nullopt, 0.1});
        r.planets.push_back({"Jita VII", "Barren <b>", 107, 0, std::nullopt, 0.1});
        r.pilots[1].command_centers_here = c.here;
        r.hub_name = c.hub;
        r.command_center_prices = c.prices;
        const std::string html = render_money_section(r);
        // Matching the row together with the start of the total row proves that Bo's is the last
        // pilot row and that nothing stands between the two.
        EXPECT_NE(html.find(c.row + R"(<tr class="total">)"), std::string::npos) << c.what << "\n" << html;
        EXPECT_NE(html.find(R"(<span class="big">)" + c.kpi_setup + "</span><h3>command centers to buy"),
                  std::string::npos)
            << c.what;
        EXPECT_NE(html.find(c.note + "</p></details></section>"), std::string::npos) << c.what << "\n" << html;
        // This is what a second escape of an already escaped & would leave behind.
        EXPECT_EQ(html.find("&amp;amp;"), std::string::npos) << c.what;
    }
}

TEST(PaysBackText, CostAgainstNetADay) {
    struct Case { double cost; double net; std::string want; };
    // A cost of zero or less gives "-", and a net of zero or less gives "never", which also keeps
    // zero out of the division. Anything below one day is worded rather than rounded, so 999,999
    // against 1,000,000 is "under a day", not one day. Longer spans show whole days, 13.2 becoming
    // 13, with thousands separated.
    const Case cases[] = {
        {1'000'000, 0, "never"},           {500'000, 1'000'000, "under a day"},
        {13'000'000, 1'000'000, "13 days"}, {0, 1'000'000, "-"},
        {13'200'000, 1'000'000, "13 days"}, {1'000'000, -250'000, "never"},
        {-5, 1'000'000, "-"},               {999'999, 1'000'000, "under a day"},
        {1'234'000'000, 1'000'000, "1,234 days"},
    };
    for (const auto& c : cases) EXPECT_EQ(pays_back_text(c.cost, c.net), c.want) << c.cost << " / " << c.net;
}

TEST(ProgrammeTable, OwnLengthWithinAHundredthOfADayAndTheBoldCellOnlyThere) {
    PiReport r = money_report();
    r.system_yields = {yield_of("Jita", 100)};
    r.own_programme_days = 7;
    // Both lengths print as 7-day runs, but only 6.99 is within 0.01 of the own length and gets
    // the "yours" mark and the bold cell; 7.02 is off by 0.02. The values 1 to 4 a day become 30
    // to 120 a month.
    r.programme_figures = {{6.99, {1, 2, 3, 4}}, {7.02, {1, 2, 3, 4}}};
    EXPECT_EQ(programme_table(r),
              R"html(<div class="scroll"><table style="width:auto"><thead><tr><th>Extractor program</th><th class="num" title="units per head an hour: Jita 75">75%</th><th class="num" title="units per head an hour: Jita 100">as planned</th><th class="num" title="units per head an hour: Jita 150">150%</th><th class="num" title="units per head an hour: Jita 200">200%</th></tr></thead><tbody><tr><td>7-day runs <span class="muted small">(yours)</span></td><td class="num">30</td><td class="num"><b class="good">60</b></td><td class="num">90</td><td class="num">120</td></tr><tr><td>7-day runs</td><td class="num">30</td><td class="num">60</td><td class="num">90</td><td class="num">120</td></tr></tbody></table></div>)html");
    // Without figures the header row still stands, over an empty table body.
    r.programme_figures.clear();
    EXPECT_NE(programme_table(r).find("</tr></thead><tbody></tbody></table></div>"), std::string::npos);
}

// The money report with Jita planned for factory planets, a chain on Jita I,
// the systems label, a scan warning and names holding "&" and "'".
PiReport body_report() {
    PiReport r = money_report();
    r.systems_label = "Jita & O'Rin";
    // The name inside this sentence has to equal an entry in the settings' systems for the
    // matching chip to say that there is no such system, so both tests that render it list "O'Rin
    // & Co".
    r.scan_warnings = {"No k-space system with planets called O'Rin & Co."};
    // Only the name changes; the id stays 101, which is the key used for the planet's chains
    // below.
    r.planets[0].name = "Jita's & I";
    r.type_names = {{2073, "Microorganisms & 'Co'"}};
    r.schematics[121] = {121, "Bacteria <R&D>", {{2073, 3000}}, {}, 1800, 2393, 20};
    // The 12 heads refer to type 2073 and the 4 factories to schematic 121, both registered above,
    // so the layout summary can print their names. Income of 2M a day gives the 60.00M a month in
    // the expected text.
    ChainCandidate k;
    k.option.type_id = 2393;
    k.option.name = "Bacteria & Co";
    k.option.isk_a_day = 2'000'000;
    k.option.figures.layout.extractors = {{2073, 12}};
    k.option.figures.layout.factories = {{121, 4}};
    r.chains_by_planet[101] = {k};
    // The same candidate is filed under the planet id and under pilot 0 with the planet type, two
    // separate lookups that would otherwise find nothing.
    r.chains_by_type[{0, "Barren"}] = {k};
    r.factory_system_plans.resize(1);
    // Lowered like the entries in factory_systems, so that the two can be matched.
    r.factory_system_plans[0].lowered_name = "jita";
    return r;
}

class PiReportBody : public ::testing::Test {
protected:
    // The test framework builds a new fixture for each test, so each gets its own temporary home,
    // which lives until that test ends.
    test::TempHome home;
};

TEST_F(PiReportBody, NineBlocksInOrderWithTheTemplatesIndent) {
    PiReport r = body_report();
    PiSettings s;
    s.systems = {"Jita", "O'Rin & Co"};
    s.factory_systems = {"jita"};
    r.planned_colonies.clear();   // no Money section: the rest still renders
    r.planned_chains.clear();
    // Blocks are produced by the same functions that the page uses, so this checks their order and
    // joining, not their content. The empty fourth entry stands for the Money section. The best
    // move text is placed in its paragraph as is, because it returns markup that is already
    // escaped, while the label before it is written out in escaped form.
    const std::string blocks[] = {
        plan_as_bar(r, s),
        R"(<div class="lp-best pi-top"><span class="muted small">Best move in Jita &amp; O&#39;Rin</span><p>)" +
            best_move_text(r, s) + "</p></div>",
        warnings_paragraph(r),
        "",
        render_factory_sections(r, s),
        planet_guide_section(r),
        pi_in_section(r, s),
        render_plan_and_results(r),
        closing_sections(r, s),
    };
    // The separator is a newline and eight spaces, and it also surrounds the empty block, so a
    // missing section leaves a line of spaces rather than closing the gap.
    EXPECT_EQ(render_pi_report(r, s), fmt::format("{}", fmt::join(blocks, "\n        ")));
}

TEST_F(PiReportBody, NamesWithAmpersandAndQuoteAreEscapedOnce) {
    PiSettings s;
    s.systems = {"Jita", "O'Rin & Co"};
    s.factory_systems = {"jita"};
    // The colonies and chains stay planned here, unlike in the previous test, so the Money section
    // is part of the searched text.
    const std::string html = render_pi_report(body_report(), s);
    // The best move combines both kinds of plan. The Robotics chain gives 5M less 0.6M of taxes,
    // 4.40M a day and 132.00M a month, and the single-planet chain adds its own 2.00M a day.
    const char* const wanted[] = {
        // the scan warning, in the Plan as chip and the warnings paragraph
        R"(<span class="nowrap warnc">O&#39;Rin &amp; Co: no such system <form method="post" action="/pi/systems" class="inline"><input type="hidden" name="system" value="O&#39;Rin &amp; Co">)",
        R"(<p class="summary warnc">No k-space system with planets called O&#39;Rin &amp; Co.</p>)",
        // the best move with its layout summary
        "<p>Factory planets in Jita: 1 pilot make Robotics, about 4.40M a day after customs tax and fees (132.00M a month). "
        "Each pilot&#39;s feeder planets make P2 on their own and feed that pilot&#39;s factory planet; about 0 m³ of P2 "
        "to carry a day. Single-planet chains: Jita&#39;s &amp; I (Barren): make Bacteria &amp; Co (P2), about 0.0 a "
        "day worth 2.00M a day after export tax and Jita fees. Extractors: Microorganisms &amp; &#39;Co&#39; (12 "
        "heads). Factories: Bacteria &lt;R&amp;D&gt; × 4. Plus 1 launchpad. Restart the extractors every 7 days "
        "(remotely); export whenever you like: a month makes about 0 m³ (60.00M).</p>",
        // the chain row's layout summary
        R"(<td class="muted small">Extractors: Microorganisms &amp; &#39;Co&#39; (12 heads). Factories: Bacteria &lt;R&amp;D&gt; × 4. Plus 1 launchpad.<br>)",
    };
    for (const char* w : wanted) EXPECT_NE(html.find(w), std::string::npos) << w;
    // Each pattern is an entity whose & was escaped again, for instance a quote that went from
    // &#39; to &amp;#39;. Finding one means that two layers both escaped the same text.
    for (const char* twice : {"&amp;amp;", "&amp;#39;", "&amp;lt;", "&amp;gt;"})
        EXPECT_EQ(html.find(twice), std::string::npos) << twice;
}

}  // namespace
}  // namespace vantrel::app
