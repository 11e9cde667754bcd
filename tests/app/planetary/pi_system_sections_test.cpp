/*
 * Pins the wording and markup of the planetary page's text sections by comparing them with
 * complete expected strings. A shared report is built from a fixture, given two systems, taxes,
 * chains and warnings with awkward characters, and then altered by single tests before it goes to
 * a section builder. The numbers are picked so that rounding, tax arithmetic and ranking show in
 * the text. The planet guide also looks at the disk, so its tests run with a template folder under
 * a temporary home.
 */
#include "app/planetary/pi_system_sections.hpp"

#include "app/planetary/pi_templates.hpp"
#include "domain/planetary/customs_tax.hpp"
#include "tests/support/pi_report_fixture.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace vantrel::app {
namespace {

// Rates are fractions: a tax of 0.1 prints as 10.0%. The flag own decides whether the sentence
// calls the tax "your figure" (1) or "default" (0), apart from source, which picks the words about
// where the yield comes from.
SystemYield yield_of(std::string name, double security, double tax, RateSource source, uint8_t own = 0) {
    SystemYield y;
    y.row.system = std::move(name);
    y.row.security = security;
    y.row.tax = tax;
    y.row.rate = 2170;
    y.row.source = source;
    y.row.tax_flag = own;
    y.row.measured_extractors = 4;
    y.row.measured_days = 3.25;
    return y;
}

// isk is the income before customs tax, and tax is kept beside the option, so the sections have to
// subtract it themselves: 2,000,000 less 500,000 is shown as 1.50M.
ChainCandidate chain(std::string product, double isk, double tax) {
    ChainCandidate c;
    c.option.name = std::move(product);
    c.option.tier = 2;
    c.option.units_a_day = 1234.56;
    c.option.isk_a_day = isk;
    c.customs_tax = tax;
    // The 12 and 11 heads differ by one on purpose: the planet guide names the resource with the
    // extra head.
    c.option.figures.layout.extractors = {{test::kAqueous, 12}, {test::kMicroorganisms, 11}};
    return c;
}

// One high-sec and one null-sec system; Jita II carries an override of 0 and
// four chains, Amarr III none.
PiReport sections_report() {
    PiReport r = test::pi_fixture_report();
    r.systems_label = "Jita & O'Rin";
    r.systems = {{"Jita", 0.946}, {"O'Rin", -0.2}};
    r.system_yields = {yield_of("Jita", 0.946, 0.1, RateSource::SystemTerm, 1),
                       yield_of("O'Rin", -0.2, 0.05, RateSource::SecurityDefault)};
    // An override of zero is a real rate and must not be taken for "no override": the form shows
    // 0.0 in this planet's field, while planets without an override get an empty field with the
    // system's rate as placeholder.
    r.planets[1].own_tax = 0.0;
    r.pilots[0].command_center_level = 5;
    r.pilots[0].customs_level = 4;
    r.hub_name = "Jita";
    r.fee_rate = 0.0512;
    // Apostrophe and ampersand are here to show that report text is escaped on its way into the
    // page.
    r.scan_warnings = {"No k-space system with planets called O'Rin & Co."};
    r.chains_by_planet[test::kJitaI] = {chain("Bacteria", 2'000'000, 500'000)};
    // The table has room for the best chain and three more. Water leads with 900,000 - 100,000 =
    // 800,000, Coolant, Oxygen and Biofuels follow under "Next best", and Silicon, the fifth, is
    // left out.
    r.chains_by_planet[test::kJitaII] = {chain("Water", 900'000, 100'000), chain("Coolant", 800'000, 0),
                                         chain("Oxygen", 700'000, 0), chain("Biofuels", 600'000, 0),
                                         chain("Silicon", 500'000, 0)};
    return r;
}

TEST(ShownSecurity, RoundsToOneDecimalWithTheLowSecFloor) {
    struct Case { double security; double shown; domain::SecurityClass cls; };
    const Case cases[] = {{0.04, 0.1, domain::SecurityClass::Low},   {0.44, 0.4, domain::SecurityClass::Low},
                          {0.45, 0.5, domain::SecurityClass::High},  {1.0, 1.0, domain::SecurityClass::High},
                          {0.0, 0.0, domain::SecurityClass::Null},   {-0.25, -0.3, domain::SecurityClass::Null}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(domain::shown_security(c.security), c.shown) << c.security;
        EXPECT_EQ(domain::security_class(c.security), c.cls) << c.security;
    }
}

// In high-sec the export tax is the owner's rate plus an NPC part of 10% that loses one point per
// level of Customs Code Expertise: level 5 gives 10 + 5 = 15.0%, level 0 gives 10 + 10 = 20.0%.
// Elsewhere the owner's rate stands alone and the level plays no part.
TEST(YieldSentence, SourceTaxOriginAndTheNpcPartByCustomsLevel) {
    struct Case { SystemYield yield; int64_t level; std::string want; };
    const Case cases[] = {
        {yield_of("Jita", 0.9, 0.1, RateSource::SystemTerm, 1), 5,
         "Jita: 2,170 raw units per head an hour on a 7-day program (your survey, scaled from 7 days), export tax "
         "15.0% (owner 10.0%, your figure + high-sec NPC 10% less Customs Code Expertise 5)."},
        {yield_of("Jita", 0.45, 0.1, RateSource::Measured), 0,
         "Jita: 2,170 raw units per head an hour on a 7-day program (measured from your 4 extractors here on "
         "3.2-day programs, scaled), export tax 20.0% (owner 10.0%, default + high-sec NPC 10% less Customs Code "
         "Expertise 0)."},
        {yield_of("Hek", 0.44, -0.02, RateSource::SecurityDefault), 5,
         "Hek: 2,170 raw units per head an hour on a 7-day program (a guess, not a reading: type your survey under "
         "Settings, or it corrects itself once extractors run there), export tax 0.0% (owner's rate, default, no "
         "NPC tax outside high-sec)."},
        {yield_of("Ami", 0.04, 0.05, RateSource::SecurityDefault, 1), 5,
         "Ami: 2,170 raw units per head an hour on a 7-day program (a guess, not a reading: type your survey under "
         "Settings, or it corrects itself once extractors run there), export tax 5.0% (owner's rate, your figure, "
         "no NPC tax outside high-sec)."},
    };
    for (const auto& c : cases) EXPECT_EQ(yield_sentence(c.yield, 7, c.level), c.want) << c.yield.row.system;
}

TEST(PiInSection, HighAndNullSecSystemsWithTheirOfficeTaxRows) {
    // The whole section is compared, so any change to markup or wording has to be made here too.
    // Text from the report appears escaped (O&#39;Rin), while the fixed wording in the title
    // attributes keeps its plain apostrophes. With customs level 4 Jita's tax comes to 10 + 6 =
    // 16.0%, and a planet without chains still gets a row and a tax field.
    EXPECT_EQ(pi_in_section(sections_report(), PiSettings{}),
              R"html(<section class="panel pi-sec"><details data-pi="pi-in-system"><summary><h2>PI in Jita &amp; O&#39;Rin</h2><span class="sub">Jita 0.9 · O&#39;Rin -0.2 · 3 planets · self-contained chains, P2 and up, one planet each</span></summary><p class="summary"><span class="muted">Layouts use a level-5 command center (your best Command Center Upgrades), one extractor control unit per raw resource, averaged over a 7-day extractor program. Jita: 2,170 raw units per head an hour on a 7-day program (your survey, scaled from 7 days), export tax 16.0% (owner 10.0%, your figure + high-sec NPC 10% less Customs Code Expertise 4). O&#39;Rin: 2,170 raw units per head an hour on a 7-day program (a guess, not a reading: type your survey under Settings, or it corrects itself once extractors run there), export tax 5.0% (owner&#39;s rate, default, no NPC tax outside high-sec). Jita fees 5.12%. Prices never above the 30-day average.</span></p><p class="summary warnc">No k-space system with planets called O&#39;Rin &amp; Co.</p><form method="post" action="/pi/planet-tax"><div class="scroll"><table><thead><tr><th>Planet</th><th>Type</th><th title="each planet has its own customs office; enter its owner's rate where it differs from the system's">Office tax %</th><th>Best on its own</th><th class="num">Units/day</th><th class="num">ISK/day</th><th>Next best</th></tr></thead><tbody><tr><td><b>Jita I</b></td><td>Barren</td><td><input type="hidden" name="pt_id" value="101"><input type="number" name="pt_tax" value="" placeholder="10.0" min="0" step="0.5" style="width:4.5em" title="this planet's customs office owner's tax %; empty = the system's 10.0%"></td><td>Bacteria <span class="muted small">P2</span></td><td class="num">1,234.6</td><td class="num"><b class="good">1.50M</b></td><td class="muted small"></td></tr><tr><td><b>Jita II</b></td><td>Oceanic</td><td><input type="hidden" name="pt_id" value="102"><input type="number" name="pt_tax" value="0.0" placeholder="10.0" min="0" step="0.5" style="width:4.5em" title="this planet's customs office owner's tax %; empty = the system's 10.0%"></td><td>Water <span class="muted small">P2</span></td><td class="num">1,234.6</td><td class="num"><b class="good">800.00K</b></td><td class="muted small">Coolant 800.00K · Oxygen 700.00K · Biofuels 600.00K</td></tr><tr><td><b>Amarr III</b></td><td>Barren</td><td><input type="hidden" name="pt_id" value="201"><input type="number" name="pt_tax" value="" placeholder="5.0" min="0" step="0.5" style="width:4.5em" title="this planet's customs office owner's tax %; empty = the system's 5.0%"></td><td><span class="muted">nothing profitable on its own</span></td><td class="num">-</td><td class="num">-</td><td class="muted small"></td></tr></tbody></table></div><p class="summary"><button class="btn sm primary">Save office taxes and rescan</button> <span class="muted small">Empty uses the system's rate (Settings). High-sec adds the 10% NPC tax on top.</span></p></form></details></section>)html");
}

TEST(PiInSection, NoPilotWithACommandCenterLevelCountsTheFullNpcPart) {
    PiReport r = sections_report();
    // customs_level stays at 4, yet the sentence counts level 0: a pilot with no command center
    // level doesn't lend the customs skill either, so the tax is 10 + 10 = 20.0%.
    r.pilots[0].command_center_level = 0;
    EXPECT_NE(pi_in_section(r, PiSettings{}).find("export tax 20.0% (owner 10.0%, your figure + high-sec NPC 10% less "
                                                  "Customs Code Expertise 0)."),
              std::string::npos);
}

TEST(WarningsParagraph, EmptyWithoutWarningsAndEscapedOnce) {
    PiReport r = sections_report();
    // This text already looks escaped. It has to come out as &amp;amp;, which shows that warnings
    // are taken as plain text and escaped exactly once, after being joined with a space.
    r.scan_warnings.push_back("Second &amp; last.");
    EXPECT_EQ(warnings_paragraph(r), "<p class=\"summary warnc\">No k-space system with planets called O&#39;Rin "
                                     "&amp; Co. Second &amp;amp; last.</p>");
    r.scan_warnings.clear();
    EXPECT_EQ(warnings_paragraph(r), "");
}

// The summary is plain text: <R&D> comes back unescaped, and escaping is left to the caller.
// best_move_text() does that when it puts the same summary into its sentence.
TEST(LayoutSummary, PlainNamesWithAnUnknownSchematicAsItsId) {
    const PiReport r = sections_report();
    ChainCandidate c = chain("Bacteria", 1, 0);
    // 999 has no name in the report, so the id itself is printed instead of the factory being
    // dropped.
    c.option.figures.layout.factories = {{test::kBacteriaSchematic, 6}, {999, 1}};
    EXPECT_EQ(layout_summary(c, r), "Extractors: Aqueous Liquids (12 heads), Microorganisms (11 heads). Factories: "
                                    "Bacteria <R&D> × 6, 999 × 1. Plus 1 launchpad.");
}

// plan is an index into factory_system_plans, not into systems; the plan's own system_index leads
// on to the system.
PlannedChain factory_chain(size_t plan, std::string product, double revenue) {
    PlannedChain c;
    c.factory_system = plan;
    c.value.name = std::move(product);
    c.value.revenue = revenue;
    c.value.product_tax = 100'000;
    c.value.inputs_m3_per_day = 40.4;
    return c;
}

// Covers the two halves of the text alone, joined, and both absent. The reports are built as a
// chain of copies, so a change made to single before factory is copied from it reaches the factory
// cases as well.
TEST(BestMoveText, SinglePlanetFactorySentencesAndTheirJoin) {
    PiReport single = sections_report();
    single.planets[1].name = "Jita's & II";
    single.chains_by_planet[test::kJitaII][0].option.isk_a_day = 2'100'000;
    single.chains_by_planet[test::kJitaII][0].customs_tax = 600'000;   // equal net: report order keeps Jita I
    // The monthly volume is units a day × volume × 30 days: 1,234.56 × 0.75 × 30 = 27,777.6, shown
    // as 27,778 m³. Income follows the same 30 days, 1.50M to 45.00M.
    single.chains_by_planet[test::kJitaI][0].option.volume = 0.75;
    single.chains_by_planet[test::kJitaI][0].option.figures.layout.factories = {{test::kBacteriaSchematic, 6}};
    const std::string single_text =
        "Jita I (Barren): make Bacteria (P2), about 1,234.6 a day worth 1.50M a day after export tax and Jita fees. "
        "Extractors: Aqueous Liquids (12 heads), Microorganisms (11 heads). Factories: Bacteria &lt;R&amp;D&gt; × 6. "
        "Plus 1 launchpad. Restart the extractors every 7 days (remotely); export whenever you like: a month makes "
        "about 27,778 m³ (45.00M).";

    PiReport factory = single;
    factory.factory_system_plans.resize(2);
    // The plans point at the systems in reverse, so mixing up plan index and system index would
    // swap the two names in the text.
    factory.factory_system_plans[0].system_index = 1;
    factory.factory_system_plans[1].system_index = 0;
    // Chains are grouped by plan and summed after product tax. For Jita that is 500,000 + 900,000
    // + 400,000 = 1.80M a day and 3 × 40.4 = 121.2, shown as 121 m³. Products are listed by name
    // with their number of pilots, though Robotics comes first in this list; the lone chain in
    // O'Rin gets no count.
    factory.planned_chains = {factory_chain(0, "Robotics", 1'100'000), factory_chain(1, "Robotics", 600'000),
                              factory_chain(1, "Coolant & Co", 1'000'000), factory_chain(1, "Robotics", 500'000)};
    const std::string factory_text =
        "Factory planets in O&#39;Rin: 1 pilot make Robotics, about 1.00M a day after customs tax and fees (30.00M a "
        "month). Each pilot&#39;s feeder planets make P2 on their own and feed that pilot&#39;s factory planet; about "
        "40 m³ of P2 to carry a day. Factory planets in Jita: 3 pilots make Coolant &amp; Co (1), Robotics (2), about "
        "1.80M a day after customs tax and fees (54.00M a month). Each pilot&#39;s feeder planets make P2 on their own "
        "and feed that pilot&#39;s factory planet; about 121 m³ of P2 to carry a day.";
    // Without planned colonies the single-planet half disappears, even though chains_by_planet is
    // still filled.
    PiReport factory_only = factory;
    factory_only.planned_colonies.clear();
    PiReport nothing = single;
    nothing.chains_by_planet.clear();

    // The cases hold references, so every report must be a named local that lives until the loop
    // ends.
    struct Case { const char* what; const PiReport& report; std::string want; };
    const Case cases[] = {
        {"single planet", single, single_text},
        {"factory and single", factory, factory_text + " Single-planet chains: " + single_text},
        {"factory alone", factory_only, factory_text},
        {"no chain", nothing, "No profitable self-contained P2+ chain found in Jita &amp; O&#39;Rin."},
    };
    for (const auto& c : cases) EXPECT_EQ(best_move_text(c.report, PiSettings{}), c.want) << c.what;
}

class PlanetGuide : public ::testing::Test {
protected:
    void SetUp() override {
        // HOME has to be set before pi_templates_folder() is asked, since the folder is found from
        // it.
        home.set_env("HOME", (home.root() / "user").string());
        const auto folder = pi_templates_folder();
        ASSERT_TRUE(folder);
        std::filesystem::create_directories(*folder);
        // Just the Water template exists on disk, which leaves Bacteria to be marked "(file
        // missing)". The name goes through pi_template_file_name() because < and > are not kept in
        // file names.
        test::write_file(*folder / pi_template_file_name("Jita Oceanic - Water <best> (CC5, 12+11)"), "{}");
    }
    PiReport guide_report() const {
        PiReport r = sections_report();
        r.planned_colonies[0].template_name = "Jita Barren - Bacteria (CC5)";
        // Colonies 1 and 2 share a template, so the guide joins their pilots in one row: "Ava,
        // Bo".
        r.planned_colonies[1].template_name = "Jita Oceanic - Water <best> (CC5, 12+11)";
        r.planned_colonies[2].template_name = "Jita Oceanic - Water <best> (CC5, 12+11)";
        r.templates_written = {"Jita Barren - Bacteria (CC5)", "A & B"};
        return r;
    }
    test::TempHome home;
};

TEST_F(PlanetGuide, GroupsByTemplateWithTheWrittenNames) {
    // The missing mark comes from a look at the folder, not from templates_written: Bacteria is
    // listed as written by the last scan and still marked missing. The extra head goes to Aqueous
    // Liquids, which has 12 heads against 11.
    EXPECT_EQ(planet_guide_section(guide_report()),
              R"html(<section class="panel pi-sec"><details data-pi="planet-guide"><summary><h2>Planet guide</h2><span class="sub">what to scan for on each planet, and which template each pilot plants</span></summary><p class="summary">Plant the command center, upgrade it, scan the two resources, then place the template where both are bright and drag the extractor heads onto the hotspots. <span class="muted">Head counts use all the command center's power grid (links budgeted at 300 km each); where they differ by one, the extra head is the template's first resource: if your scan shows that one is the stronger, move it to the other, since the weaker resource limits the product. Room left on the power bar after placing? Add another head. Pilots sharing a planet: put each colony on its own hotspots. Templates live in Documents\EVE\PlanetaryInteractionTemplates: each scan writes any the plan needs that aren't there yet (it never overwrites one). They carry every factory and launchpad route; set the two extractor → launchpad routes by hand after installing the programs. <b>Written by the last scan: Jita Barren - Bacteria (CC5), A &amp; B.</b></span></p><form method="post" action="/pi/templates" style="margin:0 12px 8px"><button class="btn sm" title="For the plan on this page, also when it shows one system. Never replaces a file you have.">Write missing templates</button></form><div class="scroll"><table><thead><tr><th>Planet</th><th>Type</th><th>Makes</th><th>Scan for</th><th title="where the head counts differ by one, the extra head starts here">Extra head on</th><th>Pilots → template</th></tr></thead><tbody><tr><td><b>Jita I</b></td><td>Barren</td><td>Bacteria <span class="muted small">P2</span></td><td><b>Aqueous Liquids + Microorganisms</b></td><td>Aqueous Liquids</td><td class="small">Ava <span class="muted">→ Jita Barren - Bacteria (CC5) <span class="warn" title="not in Documents\EVE\PlanetaryInteractionTemplates">(file missing)</span> · heads: Microorganisms 10</span></td></tr><tr><td><b>Jita II</b></td><td>Oceanic</td><td>Water <span class="muted small">P2</span></td><td><b>Aqueous Liquids + Microorganisms</b></td><td>Aqueous Liquids</td><td class="small">Ava, Bo <span class="muted">→ Jita Oceanic - Water &lt;best&gt; (CC5, 12+11) · heads: Aqueous Liquids 10</span></td></tr></tbody></table></div></details></section>)html");
}

TEST_F(PlanetGuide, TemplateErrorNoteAndNoRowLeavesTheSectionOut) {
    PiReport r = guide_report();
    r.template_error = "disk <full>";
    EXPECT_NE(planet_guide_section(r).find(" <b class=\"warn\">Couldn't write templates: disk &lt;full&gt;</b></span>"),
              std::string::npos);
    // With no chains no planet makes a row, and the section is left out whole instead of showing
    // an empty table.
    r.chains_by_planet.clear();
    EXPECT_EQ(planet_guide_section(r), "");
}

}  // namespace
}  // namespace vantrel::app
