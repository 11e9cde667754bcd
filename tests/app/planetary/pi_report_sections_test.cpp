/*
 * Compares the HTML from the planetary report's section builders with literal expected text, so a
 * changed class, space or attribute fails a test. sections_report() extends the shared fixture
 * report with chains made by chain(), and each test takes its own copy and alters it to reach one
 * case. The drawing and the setup steps are not spelled out: the expected text calls
 * render_pi_diagram_svg and pi_setup_steps_html itself, so the tests pin which chain is drawn and
 * where, not how it is drawn. Expected money figures follow from the sale value and tax given to
 * chain().
 */
#include "app/planetary/pi_report_sections.hpp"

#include "app/planetary/pi_layout.hpp"
#include "tests/support/pi_report_fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

namespace vantrel::app {
namespace {

// Only id, name, sale value and tax vary; the rest is fixed so that want_chain_row can hard-code
// it. The fractions are there to show rounding: 1234.56 units print as 1,234.6, 18'900.4 power as
// 18,900 and 21'000.6 CPU as 21,001.
ChainCandidate chain(int64_t type_id, std::string product, double isk, double tax) {
    ChainCandidate c;
    c.option.type_id = type_id;
    c.option.name = std::move(product);
    c.option.tier = 2;
    c.option.units_a_day = 1234.56;
    c.option.price = 1'500;
    c.option.isk_a_day = isk;
    // Printed in the last figure column of the chain table, the one headed "sold/day", as 98,765.
    c.option.other_price = 98'765.4;
    // Taken off isk_a_day wherever a net figure is shown: 2'000'000 less 500'000 gives the 1.50M a
    // day that the tests expect.
    c.customs_tax = tax;
    // One extractor type with 12 heads and one schematic run 4 times; the summary line in
    // ChainRows reads "(12 heads)" and "× 4" from these.
    c.option.figures.layout.extractors = {{test::kMicroorganisms, 12}};
    c.option.figures.layout.factories = {{test::kBacteriaSchematic, 4}};
    c.option.figures.layout.power_used = 18'900.4;
    c.option.figures.layout.power_limit = 19'000;
    c.option.figures.layout.cpu_used = 21'000.6;
    c.option.figures.layout.cpu_limit = 25'415;
    return c;
}

// Jita (a factory system here) and Amarr; Barren chains in both, Oceanic in Jita.
PiReport sections_report() {
    // The first half of each chains_by_type key is an index into the report's systems, 0 for Jita
    // and 1 for Amarr, so tests that shorten the systems list must also drop the keys of the
    // removed system.
    PiReport r = test::pi_fixture_report();
    r.systems_label = "Jita & Amarr";
    // The ampersand is deliberate: it has to come out as &amp; in the table headings that
    // ClosingSections checks.
    r.hub_name = "Jita & Co";
    // The better chain stands first. The sections that show one chain per planet type take element
    // 0, so the order in this list matters.
    r.chains_by_type[{0, "Barren"}] = {chain(test::kBacteria, "Bacteria", 2'000'000, 500'000),
                                       chain(test::kWater, "Water", 900'000, 100'000)};
    r.chains_by_type[{0, "Oceanic"}] = {chain(test::kWater, "Water", 800'000, 0)};
    r.chains_by_type[{1, "Barren"}] = {chain(test::kBacteria, "Bacteria", 1'000'000, 0)};
    // A planet type with no chain at all. LayoutsSection expects no block for it, not even an
    // empty one.
    r.chains_by_type[{1, "Gas"}] = {};
    // A separate copy for one planet. The pilots' slot figure is worked out from chains_by_planet,
    // so it survives when a test clears chains_by_type.
    r.chains_by_planet[test::kJitaI] = r.chains_by_type[{0, "Barren"}];
    return r;
}

// Mode controls come from the systems in the report, and the "no such system" chips from names in
// the settings that a scan warning reports as not found. Amarr is absent from s.systems and still
// gets its buttons, while Hek is in the settings and gets nothing.
TEST(PlanAsBar, ModeControlsThenAChipOnlyWhereTheScanFoundNoSuchSystem) {
    PiReport r = sections_report();
    // Three near cases: the first warning matches a configured name exactly and gives a chip, the
    // Hek warning is about a route and gives none, and the Ami warning lacks the closing full stop
    // and so isn't taken as a match.
    r.scan_warnings = {"No k-space system with planets called O'Rin & Co.",
                       "No route from Jita to Hek: hauling isn't priced.", "No k-space system with planets called Ami"};
    PiSettings s;
    s.systems = {"Jita", "O'Rin & Co", "Hek", "Ami"};
    // Lower case on purpose: Amarr must still show "Extraction + factory" as the chosen tab, so
    // the mode lookup ignores case.
    s.factory_systems = {"amarr"};
    // O'Rin & Co appears both as text and inside a value attribute, and both places need the quote
    // and the ampersand escaped. Jita has the "tab on" class on the single button and Amarr on the
    // factory one.
    EXPECT_EQ(plan_as_bar(r, s),
              R"html(<div class="ind-bar"><span class="muted small">Plan as</span> <span class="nowrap"><b>Jita</b> <form method="post" action="/pi/mode" class="inline"><input type="hidden" name="system" value="Jita"><input type="hidden" name="mode" value="single"><button class="tab on" title="every colony a self-contained chain, P2 and up">Single planet</button></form><form method="post" action="/pi/mode" class="inline"><input type="hidden" name="system" value="Jita"><input type="hidden" name="mode" value="factory"><button class="tab" title="extraction planets make P2 for each pilot's own factory planet (P3/P4)">Extraction + factory</button></form><form method="post" action="/pi/systems" class="inline"><input type="hidden" name="system" value="Jita"><input type="hidden" name="mode" value="remove"><button class="btn sm" title="Stop planning PI in Jita">Remove</button></form></span> &nbsp; <span class="nowrap"><b>Amarr</b> <form method="post" action="/pi/mode" class="inline"><input type="hidden" name="system" value="Amarr"><input type="hidden" name="mode" value="single"><button class="tab" title="every colony a self-contained chain, P2 and up">Single planet</button></form><form method="post" action="/pi/mode" class="inline"><input type="hidden" name="system" value="Amarr"><input type="hidden" name="mode" value="factory"><button class="tab on" title="extraction planets make P2 for each pilot's own factory planet (P3/P4)">Extraction + factory</button></form><form method="post" action="/pi/systems" class="inline"><input type="hidden" name="system" value="Amarr"><input type="hidden" name="mode" value="remove"><button class="btn sm" title="Stop planning PI in Amarr">Remove</button></form></span> &nbsp; <span class="nowrap warnc">O&#39;Rin &amp; Co: no such system <form method="post" action="/pi/systems" class="inline"><input type="hidden" name="system" value="O&#39;Rin &amp; Co"><input type="hidden" name="mode" value="remove"><button class="btn sm">Remove</button></form></span></div>)html");
    // With no systems and no warnings just the frame is left, including the space after "Plan as".
    // The four names still in the settings add nothing by themselves.
    r.systems.clear();
    r.scan_warnings.clear();
    EXPECT_EQ(plan_as_bar(r, s), R"(<div class="ind-bar"><span class="muted small">Plan as</span> </div>)");
}

TEST(PiTypeLabel, TheSystemNameOnlyWithTwoOrMoreSystems) {
    PiReport one = sections_report();
    one.systems.resize(1);
    const PiReport two = sections_report();
    // Case holds references, which is why both reports are named locals that outlive the table.
    struct Case { const PiReport& report; size_t system; std::string want; };
    const Case cases[] = {{one, 0, "Barren"}, {two, 0, "Jita Barren"}, {two, 1, "Amarr Barren"}};
    for (const auto& c : cases) EXPECT_EQ(pi_type_label(c.report, c.system, "Barren"), c.want) << c.want;
}

// Blocks follow the key order, system index first and then type name, giving Jita Barren, Jita
// Oceanic, Amarr Barren. Barren in Jita has two chains, but Water, at 800K net, must not appear
// under it.
TEST(LayoutsSection, BestChainOfEachPlanetTypeUnderItsLabel) {
    const PiReport r = sections_report();
    const PiSettings s;
    std::string want;
    // The pointers reach into r, which is const here, so nothing can move the chains while the
    // expected text is built.
    const std::pair<std::string, const ChainCandidate*> blocks[] = {
        {"Jita Barren: Bacteria <span class=\"muted small\">P2 · 1.50M a day</span>", &r.chains_by_type.at({0, "Barren"})[0]},
        {"Jita Oceanic: Water <span class=\"muted small\">P2 · 800.00K a day</span>", &r.chains_by_type.at({0, "Oceanic"})[0]},
        {"Amarr Barren: Bacteria <span class=\"muted small\">P2 · 1.00M a day</span>", &r.chains_by_type.at({1, "Barren"})[0]},
    };
    for (const auto& [head, k] : blocks)
        want += fmt::format(R"(<div class="pi-layout"><h3>{}</h3>{}{}</div>)", head, render_pi_diagram_svg(*k, r),
                            pi_setup_steps_html(*k, r, s));
    EXPECT_EQ(layouts_section(r, s), want);
}

// The figure per pilot is the value of one slot times the colony limit, counting slots already in
// use: 1.5M × 3 is 4.50M for Ava and 1.5M × 6 is 9.00M for Cy.
TEST(PilotRows, WhereEachPilotRunsAndTheSlotFigures) {
    PiReport r = sections_report();
    r.pilots[0].command_center_level = 4;
    // No planet name, so the row falls back to the type with a capital letter, "Lava", and without
    // the bold that named planets get. It also fills Ava's last slot, giving 3 / 3.
    r.pilots[0].colonies.push_back({999, "", "lava", 3, 7});
    r.pilots[0].name = "Ava & 'Co'";
    PiPilot cy;
    cy.name = "Cy";
    cy.command_center_level = 2;
    cy.colony_limit = 6;
    cy.colonies = {{998, "", "ice", 0, 1}};
    r.pilots.push_back(cy);
    // Bo has level 0: no figure and nothing added.
    const PilotRows rows = pilot_rows(r, 1'500'000);
    EXPECT_EQ(rows.rows,
              R"html(<tr><td><b>Ava &amp; &#39;Co&#39;</b></td><td class="num">4</td><td class="num">3 / 3</td><td><b>Jita I</b> (L5, 10 pins), <b>Jita II</b> (L5, 10 pins), Lava (L3, 7 pins)</td><td class="num">4.50M</td></tr>)html"
              R"html(<tr><td><b>Bo</b></td><td class="num">0</td><td class="num">0 / 2</td><td><span class="muted">none</span></td><td class="num"><span class="muted">train Command Center Upgrades</span></td></tr>)html"
              R"html(<tr><td><b>Cy</b></td><td class="num">2</td><td class="num">1 / 6</td><td>Ice (L0, 1 pins)</td><td class="num">9.00M</td></tr>)html");
    // 4.5M for Ava plus 9M for Cy. Bo's two slots are left out because command center level 0
    // earns no figure.
    EXPECT_DOUBLE_EQ(rows.slot_total, 13'500'000);
    EXPECT_DOUBLE_EQ(pilot_rows(r, 0).slot_total, 0);
}

// Label, product, figures and summary go in as they are, so callers must pass HTML that is already
// escaped. The power and CPU numbers are literals that match chain(); change both together.
std::string want_chain_row(const PiReport& r, const std::string& label, const ChainCandidate& k, const std::string& product,
                           const std::string& figures, const std::string& summary) {
    return fmt::format(
        R"(<tr><td>{}</td><td><img src="https://images.evetech.net/types/{}/icon?size=32" width="20" height="20" alt="" loading="lazy"> {}</td>{}<td class="muted small">{}<br>Power grid 18,900 / 19,000 · CPU 21,001 / 25,415<details><summary>Show layout</summary>{}{}</details></td></tr>)",
        label, k.option.type_id, product, figures, summary, render_pi_diagram_svg(k, r),
        pi_setup_steps_html(k, r, PiSettings{}));
}

// Names with & and ' run through the label and product columns, and the schematic name in the
// summary has < and > as well. Escaping twice would turn &amp; into &amp;amp; and fail the
// comparison.
TEST(ChainRows, EveryChainOfEveryTypeWithItsLayoutEscapedOnce) {
    PiReport r = sections_report();
    // One system left, so labels carry no system name: "Oceanic" rather than "Jita Oceanic". The
    // entries under index 1 go too, since that system no longer exists.
    r.systems.resize(1);
    r.chains_by_type.erase({1, "Barren"});
    r.chains_by_type.erase({1, "Gas"});
    r.chains_by_type.erase({0, "Barren"});
    r.chains_by_type[{0, "Barren & 'Rock'"}] = {chain(test::kBacteria, "Bacteria & Co", 2'000'000, 500'000)};
    // Taken after the last change to the map, so both references stay good for the rest of the
    // test.
    const ChainCandidate& first = r.chains_by_type.at({0, "Barren & 'Rock'"})[0];
    const ChainCandidate& second = r.chains_by_type.at({0, "Oceanic"})[0];
    const std::string summary =
        "Extractors: Microorganisms (12 heads). Factories: Bacteria &lt;R&amp;D&gt; × 4. Plus 1 launchpad.";
    const std::string want =
        want_chain_row(r, "Barren &amp; &#39;Rock&#39;", first, "Bacteria &amp; Co",
                       R"(<td class="num">P2</td><td class="num">1,234.6</td><td class="num">1.50K</td><td class="num">2.00M</td><td class="num">500.00K</td><td class="num"><b class="good">1.50M</b></td><td class="num">98,765</td>)",
                       summary) +
        want_chain_row(r, "Oceanic", second, "Water",
                       R"(<td class="num">P2</td><td class="num">1,234.6</td><td class="num">1.50K</td><td class="num">800.00K</td><td class="num">0</td><td class="num"><b class="good">800.00K</b></td><td class="num">98,765</td>)",
                       summary);
    EXPECT_EQ(chain_rows(r, PiSettings{}), want);
}

// Fixes the order of the three panels, layouts, pilots, then the full table, and shows that a
// panel keeps its frame and heading when it has no content.
TEST(ClosingSections, LayoutsPilotsAndEveryChainInOrder) {
    PiReport r = sections_report();
    r.pilots[0].command_center_level = 5;
    // Empties the first and last panel. The 4.50M in the middle one stays, because it comes from
    // Jita I's entry in chains_by_planet.
    r.chains_by_type.clear();
    const std::string html = closing_sections(r, PiSettings{});
    // Jita I's 1.50M a day across Ava's three slots.
    EXPECT_EQ(html,
              R"html(<section class="panel pi-sec"><details data-pi="how-to-lay-it-out"><summary><h2>How to lay it out</h2><span class="sub">the best chain for each planet type here; not to scale, place it on the hotspots</span></summary><div class="pi-layouts"></div></details></section>)html"
              R"html(<section class="panel pi-sec"><details data-pi="your-pilots"><summary><h2>Your pilots</h2><span class="sub">each can run 1 + Interplanetary Consolidation planets; several pilots can share a planet</span></summary><p class="summary">Every planet slot on the best chain here: about <b class="good">4.50M</b> a day. <span class="muted">Pilots sharing one planet split its resources, so spread them over the 3 planets.</span></p><div class="scroll"><table><thead><tr><th>Pilot</th><th class="num" title="Command Center Upgrades: the highest command center level">CC level</th><th class="num">Colonies</th><th>Where</th><th class="num">If every slot ran the best chain</th></tr></thead><tbody>)html" +
                  pilot_rows(r, 1'500'000).rows +
                  R"html(</tbody></table></div></details></section>)html"
                  R"html(<section class="panel pi-sec"><details data-pi="every-chain-by-planet-type"><summary><h2>Every chain by planet type</h2><span class="sub">all profitable self-contained P2+ products and the layout that fits</span></summary><div class="scroll"><table class="sortable"><thead><tr><th>Planet type</th><th>Product</th><th class="num">Tier</th><th class="num">Units/day</th><th class="num">Jita &amp; Co price</th><th class="num">Sells for/day</th><th class="num">Export tax/day</th><th class="num">ISK/day</th><th class="num">Jita &amp; Co sold/day</th><th>Layout</th></tr></thead><tbody></tbody></table></div></details></section>)html");
    // Now no planet has a chain, so the value of a slot is zero and the sentence still prints,
    // with 0 as its amount.
    r.chains_by_planet.clear();
    EXPECT_NE(closing_sections(r, PiSettings{}).find(R"(about <b class="good">0</b> a day.)"), std::string::npos);
}

}  // namespace
}  // namespace vantrel::app
