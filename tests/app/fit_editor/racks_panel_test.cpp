/*
 * Renders the racks panel to HTML and compares it with a golden file or with literal fragments
 * that must or must not appear. A test builds a Doc, evaluates it, and hands the document, the
 * evaluation, the pilot's label and the lacking skills to render_racks_panel. Where a limit has to
 * be crossed alone, the test overwrites totals in the evaluation or gives the hull other
 * attributes through with_hull. Data from with_hull has to serve both the evaluation and the
 * rendering of a fit.
 */
#include "app/fit_editor/racks_panel.hpp"

#include "tests/app/fit_editor/panel_fixture.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vantrel::app::panels {
namespace {

using domain::Doc;
using domain::FitEvaluation;

constexpr int64_t kLauncher = 3001;

bool holds(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// Counts matches that don't overlap, because the search resumes after the whole match: "aa" is
// found once in "aaa". The part must not be empty, or the position would stop advancing and the
// loop would not end.
size_t count_of(const std::string& text, std::string_view part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

class RacksPanelTest : public PanelFixture {
protected:
    // The stance destroyer over its CPU by 5 tf: two guns (one without a charge),
    // an empty high slot, a remote repairer, a shield booster, a rig too large
    // for it, five drones out where three fit, a booster, an implant and cargo.
    Doc over_cpu_fit() const {
        Doc doc = domain::new_fit_doc(kConfessor);
        doc.name = "Test";
        doc.pilot = std::to_string(kAna);
        doc.stance = kDefenseMode;
        // The outer index is the rack: 0 is high, 2 low and 3 rigs. A nullopt holds an empty slot
        // open, so the repairer after it stays at position 3.
        doc.racks[0] = {running(kAutocannon, kEmpS), domain::Fitted{kAutocannon, domain::kOnline, std::nullopt, {}},
                        std::nullopt, running(kRepairerII)};
        doc.racks[1] = {running(kBoosterII)};
        doc.racks[3] = {domain::Fitted{kRig, domain::kOnline, std::nullopt, {}}};
        doc.drones = {{kWarrior, 5, true}};
        doc.implants = {kRogue};
        doc.boosters = {{kBluePill, {kSpeedSide}}};
        // The same type twice with different counts, so the golden page also covers repeated cargo
        // stacks.
        doc.cargo = {{kEmpS, 200, false}, {kEmpS, 100, false}};
        return doc;
    }

    // The pilot argument is the label as typed, not yet escaped. The lacking map goes from skill
    // id to the level needed: {kGunnery, 5} is shown as "Gunnery 5".
    std::string render(const Doc& doc, const FitEvaluation& e, std::string_view pilot = "Ana Pilot",
                       const std::map<int64_t, int32_t>& lacking = {}) {
        return render_racks_panel(panels, doc, e, pilot, lacking);
    }
    std::string render(const Doc& doc) { return render(doc, evaluated(doc)); }

    // The panel data with the hull's slots and hardpoints as given, and a launcher.
    FittingDataHandle with_hull(std::vector<std::pair<int64_t, double>> attrs) const {
        // The fixture's data is assigned into a fresh builder and changed there, so panels stays
        // as it was for other renders. The given attributes replace the hull's own: {14, 3} turns
        // the Rifter's four high slots into three.
        test::FittingDataBuilder b;
        b.data() = *panels;
        for (auto [attr, value] : attrs) b.type_attr(kRifter, attr, value);
        b.effect(40, 0);
        b.type(kLauncher, {.name = "Light Missile Launcher II", .group = 507, .category = test::kModuleCategory,
                           .effects = {12, 40}});
        b.type(kTemplar, {.name = "Templar I", .group = 1652, .category = test::kFighterCategory,
                          .attrs = {{161, 2500}, {domain::kSquadronSizeAttr, 9}}});
        return b.build();
    }
};

TEST_F(RacksPanelTest, GoldenStanceDestroyerOverItsCpu) {
    serve_attributes(kAna, R"({"charisma":19,"intelligence":24,"memory":20,"perception":27,"willpower":17})");
    const Doc doc = over_cpu_fit();
    const FitEvaluation e = evaluated(doc, {{kGunnery, 2}});
    // Guards the premise of the golden page. If the fixture's numbers changed and the fit came
    // within its CPU, the page would no longer show the overload help.
    ASSERT_GT(e.resources.cpu_used, e.resources.cpu_output);
    const std::string html = render(doc, e, "Ana Pilot", {{kGunnery, 4}, {kSpaceshipCommand, 3}});
    test::check_golden(golden_lines(html), "app/fit_editor/golden/racks_panel.html");
    EXPECT_EQ(esi.count("GET", attributes_path(kAna)), 2u) << "the overload plan and the lacking skills";

    EXPECT_EQ(count_of(html, kRogueEscaped), 2u) << "the implant's name and its remove label, escaped once";
    EXPECT_FALSE(holds(html, kRogueName));
    // Escaping an ampersand that is already escaped leaves this doubled sequence, so finding it
    // would mean the text went through escaping twice.
    EXPECT_FALSE(holds(html, "&amp;amp;"));
}

// The document stays the same throughout. The totals are set by hand in the evaluation, which lets
// one resource go over without looking for modules that do just that.
TEST_F(RacksPanelTest, OverloadHelpOpensOnlyForCpuOrPowerGrid) {
    Doc doc = domain::new_fit_doc(kRifter);
    doc.racks[0] = {running(kAutocannon, kEmpS)};
    FitEvaluation e = evaluated(doc);
    EXPECT_FALSE(holds(render(doc, e), "how to make it fit")) << "within everything";

    e.resources.calibration_used = e.resources.calibration_output + 50;
    EXPECT_FALSE(holds(render(doc, e), "how to make it fit")) << "over on calibration alone";

    // Excess is shown to one decimal: 12.34 over prints as 12.3 and 5 as 5.0. Calibration is still
    // 50 over from the step above, yet the sentence expected below names only CPU and power grid.
    // The pilot's label carries characters that HTML must escape.
    e.resources.cpu_used = e.resources.cpu_output + 12.34;
    e.resources.power_used = e.resources.power_output + 5;
    EXPECT_TRUE(holds(render(doc, e, "Ana <&> O'Neil"),
                      R"(<details class="fe-skills" open><summary class="bad">Ana &lt;&amp;&gt; O&#39;Neil is over on CPU )"
                      R"(by 12.3 and power grid by 5.0: how to make it fit</summary>)"));
    // Usage exactly equal to the output counts as fitting, so CPU drops out of the sentence and
    // only power grid is left.
    e.resources.cpu_used = e.resources.cpu_output;
    EXPECT_TRUE(holds(render(doc, e), "is over on power grid by 5.0: how to make it fit"));
}

TEST_F(RacksPanelTest, RacksShowTheHullsSlotsAndWhatIsBeyondThem) {
    struct Case {
        std::string name;
        // Attribute id and value pairs for with_hull. An empty list keeps the fixture's Rifter,
        // with four high slots, three rig slots and 400 calibration.
        std::vector<std::pair<int64_t, double>> hull;
        domain::Racks racks;
        std::vector<std::string> want;
        // Fragments that must be absent, which pin the edge of a rule. With four guns in three
        // slots, position 3 is marked as over and position 2 must not be, since positions count
        // from 0.
        std::vector<std::string> never;
    };
    const domain::Fitted gun = running(kAutocannon, kEmpS);
    const domain::Fitted rig{kRig, domain::kOnline, std::nullopt, {}};
    const domain::Fitted launcher{kLauncher, domain::kOnline, std::nullopt, {}};
    // The last rows use odd slot counts. 2.5 rounds up to 3, and -2 counts as none, so the Mid
    // heading disappears. 1e30 shows the largest unsigned 64-bit number in the heading, while the
    // slots drawn stop at position 99, which keeps the page finite. In the empty slot row the hull
    // has four highs, so positions 0 to 3 appear and 4 must not.
    const Case cases[] = {
        {"no subsystem slots, none fitted", {}, {}, {"<h3>Rigs<span>0 / 400 calibration · 0 / 3</span></h3>"},
         {"Subsystems"}},
        {"a rig where the hull has no rig slots", {{1137, 0}}, {{{}, {}, {}, {rig}, {}}},
         {R"(<h3>Rigs<span>100 / 400 calibration · 1 / 0</span></h3><div class="fe-slot over" draggable="true" )"
          R"(tabindex="0" data-rack="3" data-pos="0" data-t="3401">)",
          R"(<span class="c"></span><span></span><button class="x")"},
         {}},
        {"four guns in three high slots", {{14, 3}}, {{{gun, gun, gun, gun}, {}, {}, {}, {}}},
         {"<h3>High<span>4 / 3 turrets · 0 / 2 launchers · 4 / 3</span></h3>",
          R"(<div class="fe-slot over" draggable="true" tabindex="0" data-rack="0" data-pos="3" data-t="3101">)"},
         {R"(<div class="fe-slot over" draggable="true" tabindex="0" data-rack="0" data-pos="2")"}},
        {"no launcher hardpoints and none fitted", {{101, 0}}, {}, {"<h3>High<span>0 / 3 turrets · 0 / 4</span></h3>"},
         {"launchers"}},
        {"a launcher fitted anyway", {{101, 0}}, {{{launcher}, {}, {}, {}, {}}},
         {"<h3>High<span>0 / 3 turrets · 1 / 0 launchers · 1 / 4</span></h3>"}, {}},
        {"an empty slot keeps its position", {}, {{{gun, std::nullopt, gun}, {}, {}, {}, {}}},
         {R"(<button class="fe-slot empty" data-rack="0" data-pos="1" data-show="high"><span></span><span class="n">)"
          R"(Empty: drop a part here</span></button><div class="fe-slot" draggable="true" tabindex="0" data-rack="0" )"
          R"(data-pos="2")",
          R"(<button class="fe-slot empty" data-rack="0" data-pos="3" data-show="high">)"},
         {R"(data-pos="4")"}},
        {"half a slot rounds up", {{13, 2.5}}, {}, {"<h3>Mid<span>0 / 3</span></h3>"}, {}},
        {"slots below 0 count none", {{13, -2}}, {}, {"<h3>Low"}, {"<h3>Mid"}},
        {"slots a hull can't have are not all offered", {{12, 1e30}}, {},
         {R"(<h3>Low<span>0 / 18446744073709551615</span></h3>)", R"(data-rack="2" data-pos="99" data-show="low")"},
         {R"(data-rack="2" data-pos="100")"}},
    };
    for (const Case& c : cases) {
        Doc doc = domain::new_fit_doc(kRifter);
        doc.racks = c.racks;
        // A fresh data set for each row, used for evaluating and for rendering, because a row may
        // fit the launcher that with_hull adds.
        auto data = with_hull(c.hull);
        auto e = evaluate_fit_in_scene(data, doc, {});
        ASSERT_TRUE(e) << c.name;
        const std::string html = render_racks_panel(data, doc, *e, "Ana Pilot", {});
        for (const std::string& want : c.want) EXPECT_TRUE(holds(html, want)) << c.name << ": " << want << "\n" << html;
        for (const std::string& never : c.never) EXPECT_FALSE(holds(html, never)) << c.name << ": " << never;
    }
}

TEST_F(RacksPanelTest, ModulesShowTheirChargeStateAndRolledValues) {
    Doc doc = domain::new_fit_doc(kRifter);
    // The second value is the module's state: 7 gives the Overheated button and 0 the off button.
    // The attribute override {54, 1300} is what earns the first gun its "rolled" mark.
    doc.racks[0] = {domain::Fitted{kAutocannon, 7, std::nullopt, {{54, 1300}}}, domain::Fitted{kRepairerII, 0, kEmpS, {}}};
    const std::string html = render(doc);
    EXPECT_TRUE(holds(html, R"(<span class="n">200mm AutoCannon II <span class="muted small">rolled</span></span>)"
                            R"(<span class="c"><span class="muted">no charge</span></span><button class="st hot" data-state )"));
    EXPECT_TRUE(holds(html, R"(>Overheated</button>)"));
    EXPECT_TRUE(holds(html, R"(<span class="n">Small Remote Armor Repairer II</span><span class="c">EMP S <button class="x" )"
                            R"(data-op='{"do":"unload","rack":0,"pos":1}' aria-label="Unload" title="Unload">×</button></span>)"
                            R"(<button class="st off" data-state )"))
        << "a charge loaded anyway shows, though the module takes none";
    // With nothing loaded, a module that takes no charge gets an empty cell, unlike the autocannon
    // above, which says "no charge".
    doc.racks[0] = {running(kRepairerII)};
    EXPECT_TRUE(holds(render(doc), R"(<span class="n">Small Remote Armor Repairer II</span><span class="c"></span>)"));
}

TEST_F(RacksPanelTest, DronesWarnOnlyWhenMoreAreOutThanCanBe) {
    struct Case {
        std::string name;
        std::vector<domain::Stack> drones;
        std::string want;
    };
    // The bay's volume counts drones both out and in. Five Warriors take 25 m³ as one stack of
    // five out, and also as three out with two in, but only the first goes past the three that can
    // be out.
    const Case cases[] = {
        {"five out, three fit", {{kWarrior, 5, true}},
         R"(<h3>Drones<span><b class="warnc">only 3 can be out</b> · 25 / 50 m³</span></h3>)"},
        {"three out", {{kWarrior, 3, true}, {kWarrior, 2, false}}, "<h3>Drones<span>25 / 50 m³</span></h3>"},
        {"an empty bay", {}, R"(<h3>Drones<span>0 / 50 m³</span></h3><button class="fe-slot empty" data-show="drone">)"
                             R"(<span></span><span class="n">Empty: drop drones here</span></button>)"},
    };
    for (const Case& c : cases) {
        Doc doc = domain::new_fit_doc(kConfessor);
        doc.drones = c.drones;
        EXPECT_TRUE(holds(render(doc), c.want)) << c.name << "\n" << render(doc);
    }
    Doc rifter = domain::new_fit_doc(kRifter);
    rifter.drones = {{kWarrior, 6, true}};
    // Gives the Rifter 50 of both bandwidth and bay. Six Warriors need 30 m³ and fit within both,
    // which leaves the pilot's own limit of five as the cause of the warning.
    auto roomy = with_hull({{1271, 50}, {283, 50}});
    auto six_out = evaluate_fit_in_scene(roomy, rifter, {});
    ASSERT_TRUE(six_out);
    EXPECT_TRUE(holds(render_racks_panel(roomy, rifter, *six_out, "Ana Pilot", {}),
                      R"(<h3>Drones<span><b class="warnc">only 5 can be out</b> · 30 / 50 m³</span></h3>)"))
        << "bandwidth for all six, but the pilot flies five";
    rifter.drones = {{kWarrior, 1, false}};
    // Rendered with the fixture's own data again, not with roomy, so the hull has its original
    // attributes here and in the next check.
    EXPECT_TRUE(holds(render(rifter),
                      R"(<span class="c"><input type="number" min="1" value="1" data-count="drones" data-index="0" )"
                      R"(aria-label="How many Warrior II"></span><button class="st on" data-op='{"do":"launch","index":0}' )"
                      R"(title="Click to launch or recall">In bay</button>)"));
    EXPECT_FALSE(holds(render(rifter), "Fighters")) << "no fighter bay, no fighters";
}

TEST_F(RacksPanelTest, FightersHaveTheirBayAndNoLaunchButton) {
    auto data = with_hull({{2055, 50000}});
    Doc doc = domain::new_fit_doc(kRifter);
    // Captures the document by reference and evaluates it on each call, so the second call sees
    // the fighters added in between.
    auto render_with = [&] {
        auto e = evaluate_fit_in_scene(data, doc, {});
        // ASSERT_TRUE won't compile here: it leaves the function with a plain return, and this
        // lambda has to return the page.
        EXPECT_TRUE(e);
        return render_racks_panel(data, doc, *e, "Ana Pilot", {});
    };
    EXPECT_TRUE(holds(render_with(), R"(<h3>Fighters<span>0 / 50000 m³</span></h3><button class="fe-slot empty" )"
                                     R"(data-show="fighter"><span></span><span class="n">Empty: drop fighters here</span></button>)"));
    // Twelve at 2500 m³ each, the volume with_hull gives the Templar, make the 30000 m³ in the
    // heading.
    doc.fighters = {{kTemplar, 12, true}};
    const std::string html = render_with();
    EXPECT_TRUE(holds(html, R"(<h3>Fighters<span>30000 / 50000 m³</span></h3><div class="fe-slot">)"));
    // The fragment runs from the count field through the remove button straight into the next
    // heading. An offer of an empty bay or a launch button in between would break the match.
    EXPECT_TRUE(holds(html, R"(data-count="fighters" data-index="0" aria-label="How many Templar I"></span><span></span>)"
                            R"(<button class="x" data-op='{"do":"drop","list":"fighters","index":0}' aria-label="Remove )"
                            R"(Templar I" title="Remove">×</button></div><h3>Implants and boosters)"))
        << "no bay button once a squadron is in";
}

TEST_F(RacksPanelTest, ThePresetPilotHasNoImplantsButtonAndNoTrainingTime) {
    Doc doc = domain::new_fit_doc(kRifter);
    const FitEvaluation e = evaluated(doc);
    const std::string html = render(doc, e, "All skills V", {{kGunnery, 5}});
    EXPECT_TRUE(holds(html, "<h3>Implants and boosters<span></span></h3>"));
    EXPECT_TRUE(holds(html, R"(<details class="fe-skills"><summary>Skills All skills V needs (1)</summary><p class="small">)"
                            R"(Gunnery 5. 256,000 skill points. The numbers use the skills trained now.</p></details>)"));
    // Has to come before the real pilot is set below. The preset has no character whose attributes
    // could be read, so the text gives skill points and no time.
    EXPECT_TRUE(esi.requests().empty());

    // The evaluation is reused unchanged, so the implants button comes from the change of pilot
    // and not from different fit numbers.
    doc.pilot = std::to_string(kAna);
    EXPECT_TRUE(holds(render(doc, e),
                      R"(<h3>Implants and boosters<span><button class="btn sm" data-implants title="Replace these with )"
                      R"(what the pilot has plugged in">Use the pilot's implants</button></span></h3>)"));
    EXPECT_FALSE(holds(render(doc, e), "fe-cargo")) << "no cargo, no cargo section";
}

}  // namespace
}  // namespace vantrel::app::panels
