/*
 * Checks the HTML of the statistics panel, from resource meters and headline damage to capacitor,
 * repairs, targeting and the damage curve. One test evaluates a real fit and compares the whole
 * panel with a golden file. The others mostly fill in a FitEvaluation by hand, render it with a
 * new Rifter document and look for a fragment, which pins rounding and thresholds without
 * depending on the evaluation. Figures about the target, such as distance and signature, come from
 * the document and not from the evaluation.
 */
#include "app/fit_editor/stats_panel.hpp"

#include "app/fit_editor/panel_text.hpp"
#include "tests/app/fit_editor/panel_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vantrel::app::panels {
namespace {

using domain::CurvePoint;
using domain::FitEvaluation;

// Comparisons with NaN are false, so it slips through a check written as "skip if zero or less".
// The curve and the list of given repairs are both tried with it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Looks for a fragment, so a case stays valid when unrelated rows of the panel change.
bool holds(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// A turret for the headline: 100 damage a second, 80 with reloads.
domain::WeaponProfile turret() {
    domain::WeaponProfile p;
    p.damage_kinetic = 100;
    p.cycle_s = 1;
    p.reload_factor = 0.8;
    return p;
}

class StatsPanelTest : public PanelFixture {};

TEST_F(StatsPanelTest, GoldenFrigateWithGunsDronesAShieldBoosterAndRepsOnIt) {
    domain::Doc doc = domain::new_fit_doc(kRifter);
    doc.racks[0] = {running(kAutocannon, kEmpS), running(kAutocannon, kEmpS), running(kRepairerII)};
    doc.racks[1] = {running(kBoosterII)};
    doc.drones = {{kWarrior, 2, true}};
    doc.scene.on_you = {{"rep_s", 1}};
    doc.scene.incoming = "sansha";
    const FitEvaluation e = evaluated(doc);
    // Stops before the golden comparison if the evaluation gives no curve, because the golden
    // panel is meant to cover the curve as well.
    ASSERT_FALSE(e.curve.empty());
    test::check_golden(golden_lines(render_stats_panel(doc, e)), "app/fit_editor/golden/stats_panel.html");
}

TEST(StatsPanel, ResourceMetersShowUseOverOutput) {
    struct Case {
        std::string name;
        double used, total;
        std::string want;
    };
    // The total decides the decimals for both numbers: one below 1,000 and none from there on. The
    // bar is the share used, 1,250 / 1,500 = 83%, and is held to 100%. Being over means strictly
    // more than the total, so 350 of 350 is fine. A total of 0 can't be divided by: it shows a
    // full bar if something is used and an empty one if not.
    const Case cases[] = {
        {"over by a fraction: one decimal, a full red bar", 351.2, 350,
         R"(<div><div class="fe-row"><span>CPU</span><span class="bad">351.2 / 350.0 tf</span></div>)"
         R"(<div class="fe-meter over"><i style="width:100%"></i></div></div>)"},
        {"a total from 1000 on: no decimals", 1250, 1500,
         R"(<div><div class="fe-row"><span>CPU</span><span class="">1,250 / 1,500 tf</span></div>)"
         R"(<div class="fe-meter"><i style="width:83%"></i></div></div>)"},
        {"exactly the output is not over", 350, 350,
         R"(<div><div class="fe-row"><span>CPU</span><span class="">350.0 / 350.0 tf</span></div>)"
         R"(<div class="fe-meter"><i style="width:100%"></i></div></div>)"},
        {"no output but some use: full and bad", 5, 0,
         R"(<div><div class="fe-row"><span>CPU</span><span class="bad">5.0 / 0.0 tf</span></div>)"
         R"(<div class="fe-meter over"><i style="width:100%"></i></div></div>)"},
        {"no output, nothing used: empty", 0, 0,
         R"(<div><div class="fe-row"><span>CPU</span><span class="">0.0 / 0.0 tf</span></div>)"
         R"(<div class="fe-meter"><i style="width:0%"></i></div></div>)"},
    };
    for (const Case& c : cases) EXPECT_EQ(render_resource_meter("CPU", c.used, c.total, "tf"), c.want) << c.name;
}

TEST(StatsPanel, HeadlineWarnsWhenLittleOfTheDamageLands) {
    struct Case {
        std::string name;
        std::vector<domain::WeaponProfile> weapons;
        double landed;
        std::string want;
    };
    // The share is taken from the damage with reloads, 80 and not 100: 32 / 80 = 40% warns, while
    // 40 / 80 = 50% does not, since the warning starts below half. Without weapons the share reads
    // 0% and carries no warning, although nothing lands.
    const Case cases[] = {
        {"40 % lands", {turret()}, 32,
         R"(<div><span>Lands on target</span><b class="warnc">32</b><small>40% at 20 km</small></div>)"},
        {"exactly half lands", {turret()}, 40,
         R"(<div><span>Lands on target</span><b class="">40</b><small>50% at 20 km</small></div>)"},
        {"no weapons", {}, 0, R"(<div><span>Lands on target</span><b class="">0</b><small>0% at 20 km</small></div>)"},
    };
    for (const Case& c : cases) {
        FitEvaluation e;
        e.weapons = c.weapons;
        e.applied_dps = c.landed;
        const std::string html = render_stats_panel(domain::new_fit_doc(kRifter), e);
        EXPECT_TRUE(holds(html, c.want)) << c.name << "\n" << html;
        EXPECT_EQ(holds(html, "Damage that lands, by distance"), false) << c.name << ": no curve without points";
    }
    // An untouched evaluation must still render, with zeros in the headline.
    FitEvaluation none;
    EXPECT_TRUE(render_stats_panel(domain::new_fit_doc(kRifter), none)
                    .starts_with(R"(<div class="fe-big"><div><span>Damage</span><b>0</b><small>0 with reloads</small></div>)"));
}

TEST(StatsPanel, NumbersInTheShortFormAndTheEhpCaption) {
    struct Case {
        double hp;
        std::string incoming, want;
    };
    // A layer that takes no damage keeps its hit points as its EHP.
    const Case cases[] = {
        {12345, "", "<b>12.3k</b><small>even damage</small>"},
        {123456, "unknown", "<b>123k</b><small>even damage</small>"},
        {9999, "Sansha", "<b>9,999</b><small>even damage</small>"},
        {100000, "sansha", "<b>100k</b><small>against Sansha&#39;s Nation</small>"},
    };
    for (const Case& c : cases) {
        FitEvaluation e;
        e.resources.shield.hp = c.hp;
        domain::Doc doc = domain::new_fit_doc(kRifter);
        doc.scene.incoming = c.incoming;
        EXPECT_TRUE(holds(render_stats_panel(doc, e), c.want)) << c.hp << " " << c.incoming;
    }
}

TEST(StatsPanel, CapacitorRowsAndRepairs) {
    struct Case {
        std::string name;
        domain::CapSummary cap;
        std::string want;
    };
    // Times are rounded to whole seconds before they are split into minutes, so 59.7 gives "1m
    // 00s" and not "60s". The rate 3.25 lies exactly between two decimals and is printed as 3.2.
    // With neither a stable level nor a time, the row stays but its value is empty.
    const Case cases[] = {
        {"stable", {.stable_pct = 34.6, .capacity = 1250, .use_rate = 3.25, .peak_recharge = 12.04},
         R"(<div class="fe-row"><span>Everything running</span><span><b class="good">Stable, never under 35%</b></span></div>)"
         R"(<div class="fe-row"><span>Uses / recharges at best</span><span>3.2 / 12.0 GJ/s of 1,250</span></div>)"},
        {"lasts 45 s", {.lasts_s = 45}, "<b class=\"bad\">Lasts 45s</b>"},
        {"lasts 125 s", {.lasts_s = 125}, "<b class=\"bad\">Lasts 2m 05s</b>"},
        {"lasts 59.7 s: a whole minute", {.lasts_s = 59.7}, "<b class=\"bad\">Lasts 1m 00s</b>"},
        {"neither", {}, R"(<span>Everything running</span><span></span>)"},
    };
    for (const Case& c : cases) {
        FitEvaluation e;
        e.capacitor = c.cap;
        EXPECT_TRUE(holds(render_stats_panel(domain::new_fit_doc(kRifter), e), c.want)) << c.name;
    }

    struct Repair {
        std::string name;
        domain::RepairRates rates;
        double shield_in, armor_in;
        std::vector<std::string> want;
        std::vector<std::string> never;
    };
    // The part about reloads appears when more than 0.5 HP/s is lost: 40 against 39.4 shows it, 40
    // against 39.5 does not. Repairs received from others are added to both figures, so 20 own and
    // 30 received give 50, and 10 sustained give 40 with reloads. These layers take no damage,
    // which is why EHP equals HP throughout.
    const Repair repairs[] = {
        {"0.6 HP/s lost to reloads", {.shield_boost = 40, .shield_boost_sustained = 39.4}, 0, 0,
         {"<span>Shield boost</span><span>40 HP/s = <b>40 EHP/s</b>; 39 HP/s with reloads</span>"}, {}},
        {"0.5 HP/s lost to reloads", {.shield_boost = 40, .shield_boost_sustained = 39.5}, 0, 0,
         {"<span>Shield boost</span><span>40 HP/s = <b>40 EHP/s</b></span>"}, {}},
        {"received from others", {.armor_repair = 20, .armor_repair_sustained = 10}, 0, 30,
         {"<span>Armor repair</span><span>50 HP/s = <b>50 EHP/s</b> (30 from others); 40 HP/s with reloads</span>"},
         {"Shield boost", "Hull repair"}},
        {"only received", {}, 25, 0, {"<span>Shield boost</span><span>25 HP/s = <b>25 EHP/s</b> (25 from others)</span>"},
         {"Armor repair"}},
        {"hull", {.hull_repair = 7, .hull_repair_sustained = 7}, 0, 0,
         {"<span>Hull repair</span><span>7 HP/s = <b>7 EHP/s</b></span>"}, {"from others"}},
        {"gives others and neutralises",
         {.remote_armor = 10.4, .remote_cap = 3, .neut = 12.5}, 0, 0,
         {"<span>Gives others</span><span>10 armor HP/s, 3 GJ/s capacitor</span>",
          "<span>Neutralizes</span><span>12 GJ/s</span>"},
         {"shield HP/s", "hull HP/s"}},
    };
    for (const Repair& r : repairs) {
        FitEvaluation e;
        e.repairs = r.rates;
        // Incoming repairs belong to the scene result, apart from the ship's own rates, and a row
        // has to appear even when only the incoming part is there.
        e.scene.incoming_shield_rep = r.shield_in;
        e.scene.incoming_armor_rep = r.armor_in;
        const std::string html = render_stats_panel(domain::new_fit_doc(kRifter), e);
        for (const std::string& want : r.want) EXPECT_TRUE(holds(html, want)) << r.name << ": " << want << "\n" << html;
        // Rows and parts with nothing to report must be left out, not printed with a zero.
        for (const std::string& never : r.never) EXPECT_FALSE(holds(html, never)) << r.name << ": " << never;
    }
}

TEST(StatsPanel, TargetingRows) {
    struct Case {
        std::string name;
        domain::TargetingFigures t;
        double signature;
        std::string want;
        bool lock_row;
    };
    // Kinds without a name of their own, like 7 here, read as gravimetric. The lock time needs
    // both a scan resolution and a target signature above zero; if either is zero the row is
    // dropped, while the sensor row stays.
    const Case cases[] = {
        {"sensor kind 7 reads gravimetric", {.target_range = 22500, .scan_resolution = 660, .max_locked = 4,
                                             .sensor_strength = 8.04, .sensor_kind = 7, .warp_speed = 5},
         400, "<span>Sensors</span><span>8.0 gravimetric, 660 mm</span>", true},
        {"radar", {.scan_resolution = 400, .sensor_kind = domain::kRadarSensor}, 400,
         "<span>Sensors</span><span>0.0 radar, 400 mm</span>", true},
        {"no scan resolution, no lock time", {.scan_resolution = 0, .sensor_kind = 1}, 400,
         "<span>Sensors</span><span>0.0 ladar, 0 mm</span>", false},
        {"no signature, no lock time", {.scan_resolution = 500, .sensor_kind = 2}, 0,
         "<span>Sensors</span><span>0.0 magnetometric, 500 mm</span>", false},
    };
    for (const Case& c : cases) {
        FitEvaluation e;
        e.targeting = c.t;
        domain::Doc doc = domain::new_fit_doc(kRifter);
        // The target's signature is set on the document, because the lock time is worked out for
        // the chosen target.
        doc.aim.signature = c.signature;
        const std::string html = render_stats_panel(doc, e);
        EXPECT_TRUE(holds(html, c.want)) << c.name << "\n" << html;
        EXPECT_EQ(holds(html, "Locks this target in"), c.lock_row) << c.name;
    }
    // Checks the rounding of each row: 1,365.4 m/s loses its decimal, 4.26 s becomes 4.3 s, and
    // warp speed has two decimals. The range of 22,500 m lies halfway between two kilometres and
    // is printed as 22, while the signature of 35.5 m is printed as 36.
    FitEvaluation e;
    e.targeting = {.target_range = 22500, .scan_resolution = 660, .max_locked = 4, .warp_speed = 5.5};
    e.stats.speed = 1365.4;
    e.stats.align_s = 4.26;
    e.stats.signature = 35.5;
    const std::string html = render_stats_panel(domain::new_fit_doc(kRifter), e);
    EXPECT_TRUE(holds(html, "<span>Speed, align</span><span>1,365 m/s, 4.3 s</span>"));
    EXPECT_TRUE(holds(html, "<span>Signature, warp</span><span>36 m, 5.50 AU/s</span>"));
    EXPECT_TRUE(holds(html, "<span>Locks</span><span>4 targets to 22 km</span>"));
    // The expected time comes from lock_time itself, so this checks which inputs the panel uses
    // and not the formula. The 400 is the signature that a new document aims at.
    EXPECT_TRUE(holds(html, "<span>Locks this target in</span><span>" +
                                plain_number(*domain::lock_time(660, 400), 1) + " s</span>"));
    EXPECT_FALSE(holds(html, "Mining"));
    // The rate is per second and the row is per hour: 1.5 * 3,600 = 5,400. At zero the row is
    // missing, as the check just before shows.
    e.stats.mining_rate = 1.5;
    EXPECT_TRUE(holds(render_stats_panel(domain::new_fit_doc(kRifter), e),
                      "<span>Mining</span><span>5,400 m³ an hour</span>"));
}

TEST(StatsPanel, TheCurveSpansItsLastDistanceAndItsLargestDamage) {
    // The drawing is 320 wide and 96 high with 8 left free above the peak, so x = 320 * distance /
    // last distance and y = 96 - 88 * damage / largest damage. At 5,000 m and 50 damage that is
    // 160 and 96 - 44 = 52.
    const std::vector<CurvePoint> points = {{0, 100}, {5000, 50}, {10000, 0}};
    EXPECT_EQ(damage_curve_path(points, 10000, 100), "M0.0 8.0L160.0 52.0L320.0 96.0");

    struct Case {
        std::string name;
        std::vector<CurvePoint> curve;
        double distance;
        std::string want;
    };
    // The marker uses the same scale as the path: 2,500 of 10,000 m is x = 80, and a target at
    // 9,000 m on a 4,000 m curve stays at 320. Both scales have a floor of 1, so nothing is
    // divided by zero or NaN; a damage of 0.5 is then drawn at 96 - 44 = 52.
    const Case cases[] = {
        {"the marker at the target", {{0, 100}, {5000, 50}, {10000, 0}}, 2500,
         R"(<svg class="fe-curve" viewBox="0 0 320 96" role="img" aria-label="Damage that lands, from 0 to 10 km; most 100">)"
         R"(<path class="area" d="M0.0 8.0L160.0 52.0L320.0 96.0L320 96L0 96Z"/><path class="line" d="M0.0 8.0L160.0 52.0L320.0 96.0"/>)"
         R"(<line x1="80.0" x2="80.0" y1="0" y2="96"/></svg><div class="fe-axis"><span>0 km</span><span>most 100</span>)"
         R"(<span>10 km</span></div>)"},
        {"a target beyond the curve: the marker at its end; a NaN damage skipped", {{0, kNaN}, {4000, 20}}, 9000,
         R"(aria-label="Damage that lands, from 0 to 4 km; most 20">)"},
        {"the marker beyond the end is held to it", {{0, kNaN}, {4000, 20}}, 9000, R"(<line x1="320.0" x2="320.0")"},
        {"a last distance that is not a number counts 1 m; damage below 1 counts 1", {{0, 0.5}, {kNaN, 0.25}}, 0,
         R"(aria-label="Damage that lands, from 0 to 0 km; most 1"><path class="area" d="M0.0 52.0L)"},
    };
    for (const Case& c : cases) {
        FitEvaluation e;
        e.curve = c.curve;
        domain::Doc doc = domain::new_fit_doc(kRifter);
        // The distance is chosen on the document and moves only the marker. The span of the curve
        // comes from its own points.
        doc.aim.distance = c.distance;
        const std::string html = render_stats_panel(doc, e);
        EXPECT_TRUE(holds(html, "<h3>Damage that lands, by distance</h3><svg")) << c.name;
        EXPECT_TRUE(holds(html, c.want)) << c.name << "\n" << html;
    }
}

TEST(StatsPanel, GivenToOthersKeepsThePositiveOnesInOrder) {
    // Zero, negative and NaN entries all fail the test for being above zero. The rest keep their
    // order and are rounded to whole numbers, 12.6 to 13.
    const std::pair<double, std::string_view> parts[] = {{0, "shield HP/s"}, {12.6, "armor HP/s"}, {-1, "hull HP/s"},
                                                         {kNaN, "x"}, {2, "GJ/s capacitor"}};
    EXPECT_EQ(given_to_others_parts(parts), (std::vector<std::string>{"13 armor HP/s", "2 GJ/s capacitor"}));
}

}  // namespace
}  // namespace vantrel::app::panels
