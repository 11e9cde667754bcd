/*
 * Checks the advice on improving a fit: the tip on which module to leave off to save capacitor,
 * the quick list of swaps, and the full plan with its remembered limits. Requests go through
 * render_fit_upgrades as JSON and come back as HTML, built from fitting data made here, prices
 * from two fake servers and limits saved beforehand. The capacitor tip is also called directly
 * with an evaluation, so its thresholds can be tested without HTML. Saved limits outlast a call,
 * so a test that depends on them saves its own first.
 */
#include "app/fit_editor/upgrades_tab.hpp"

#include "app/fit_editor/figure_lines.hpp"
#include "app/fit_editor/upgrade_plan.hpp"
#include "app/pagekit/format.hpp"
#include "app/fittings/fitting_limits.hpp"
#include "app/readmodel/prices.hpp"
#include "domain/fitting/damage_profiles.hpp"
#include "tests/app/fit_editor/panel_fixture.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::app {
// GoogleTest finds this by argument-dependent lookup, so it must stand in the namespace of CapTip.
// Inside the unnamed namespace below it would not be found and failures would be harder to read.
inline void PrintTo(const CapTip& tip, std::ostream* os) { *os << tip.type_id << " " << testing::PrintToString(tip.text); }
}  // namespace vantrel::app

namespace vantrel::app::panels {
namespace {

namespace json = boost::json;
using domain::Doc;
using test::FakeReply;

constexpr int64_t kSensorBooster = 3910;   // runs on 4 GJ/s and gives nothing the tips weigh
constexpr int64_t kSensorTwin = 3911;      // the same module under a higher id
constexpr int64_t kBoosterLight = 3920;    // a shield booster alone stable at 33.5 %
constexpr int64_t kBoosterHeavy = 3921;    // one that runs the capacitor dry in 69 s
constexpr int64_t kPulseLaser = 3930;      // a turret that draws on the capacitor
constexpr int64_t kNeutII = 3940;          // "Medium Energy Neutralizer II", what the scene's "neut_m" is
constexpr int64_t kWeb = 3950;             // makes the fit look made for PvP
constexpr int64_t kExtenderEffect = 9100;
constexpr int64_t kActiveEffect = 9001;
constexpr int64_t kExtenderBase = 5000;    // Shield Extender parents 5000..5006, their versions 6000..6006

// Parent and better version are paired by index: extender 3 is 5003 and its version is 6003.
int64_t extender(int i) { return kExtenderBase + i; }
int64_t better_extender(int i) { return kExtenderBase + 1000 + i; }

// Builds on a copy of the panel fixture's data and adds the modules these tests need. Passing
// false leaves out the better extenders and all variant links, as in static data that has no
// module versions.
FittingDataHandle upgrades_data(bool with_versions = true) {
    test::FittingDataBuilder b;
    b.data() = *panel_data();
    b.effect(kActiveEffect, 1);
    // Carries the extender's attribute 72 over to the ship's 263. Attribute 72 is the one in which
    // an extender and its better version differ, so it alone decides how much a swap gains.
    b.effect(kExtenderEffect, 0, {test::item_modifier("shipID", 263, 72, 2)});
    // Room for seven extenders.
    b.type_attr(kRifter, 13, 8).type_attr(kRifter, 48, 1000).type_attr(kRifter, 11, 1000);
    // Both get the same attributes, so leaving either off gains the same and only the type id can
    // decide between them.
    for (int64_t id : {kSensorBooster, kSensorTwin})
        b.type(id, {.name = id == kSensorBooster ? "Sensor Booster I" : "Sensor Booster II", .group = 212,
                    .category = test::kModuleCategory, .attrs = {{73, 10000}, {6, 40}, {50, 10}, {30, 1}},
                    .effects = {13, kActiveEffect}});
    // The need is per cycle of 3,000 ms: 12 makes 4 GJ/s and 20 makes about 6.7 GJ/s. That
    // difference is what makes one stable alone and the other run dry.
    for (auto [id, need] : {std::pair{kBoosterLight, 12.0}, std::pair{kBoosterHeavy, 20.0}})
        b.type(id, {.name = id == kBoosterLight ? "Medium Shield Booster I" : "Medium Shield Booster II", .group = 40,
                    .category = test::kModuleCategory, .attrs = {{68, 30}, {73, 3000}, {6, need}, {50, 10}, {30, 5}},
                    .effects = {13, 4}});
    b.type(kPulseLaser, {.name = "Small Focused Pulse Laser I", .group = 53, .category = test::kModuleCategory,
                         .attrs = {{604, 83}, {128, 1}, {64, 2}, {51, 3000}, {54, 1200}, {158, 8000}, {160, 40},
                                   {620, 40000}, {50, 10}, {30, 6}, {6, 25}},
                         .effects = {12, 42, 10}});
    b.type(kNeutII, {.name = "Medium Energy Neutralizer II", .group = 71, .category = test::kModuleCategory,
                     .attrs = {{97, 100}, {73, 12000}}});
    b.type_attr(kRifter, 2045, 1);
    b.type(kWeb, {.name = "Stasis Webifier I", .group = 65, .category = test::kModuleCategory,
                  .attrs = {{20, -50}, {50, 10}, {30, 1}}, .effects = {13}});
    // A version raises attribute 72 from 100 to 200 + 50 * i, so extender 0 gains 100 and extender
    // 6 gains 400. This gives the swaps a clear order. Attributes 50 and 30 are equal in both, so
    // a swap takes no more room than the module it replaces.
    for (int i = 0; i < 7; ++i) {
        b.type(extender(i), {.name = fmt::format("Shield Extender {}", i), .group = 38,
                             .category = test::kModuleCategory, .meta_group = 1,
                             .attrs = {{72, 100}, {50, 10}, {30, 5}}, .effects = {13, kExtenderEffect}});
        if (with_versions)
            b.type(better_extender(i), {.name = fmt::format("Shield Extender {} II", i), .group = 38,
                                        .category = test::kModuleCategory, .meta_group = 2,
                                        .attrs = {{72, 200.0 + 50 * i}, {50, 10}, {30, 5}},
                                        .effects = {13, kExtenderEffect}, .variant_of = extender(i)});
    }
    // Clears both directions of the link, including what came with the copied panel data, so no
    // version can be found from either side.
    if (!with_versions) {
        b.data().variants.clear();
        b.data().variant_parent.clear();
    }
    return b.build();
}

// Middle slots come first in the parameters because most fits here use them, although they are
// rack 1 and the high slots are rack 0.
Doc fit_with(std::vector<domain::Slot> mids, std::vector<domain::Slot> highs = {}) {
    Doc doc = domain::new_fit_doc(kRifter);
    doc.racks[0] = std::move(highs);
    doc.racks[1] = std::move(mids);
    return doc;
}

// Online but not running: it counts as fitted, yet the capacitor tip must not offer it as
// something to turn off.
domain::Slot online(int64_t type) { return domain::Fitted{type, domain::kOnline, std::nullopt, {}}; }

bool holds(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

size_t count_of(const std::string& text, std::string_view part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class UpgradesTabTest : public PanelFixture {
protected:
    test::HttpFake fuzzwork;
    FittingDataHandle data = upgrades_data();

    // The base fixture is set up first, since the server address goes into its environment. Prices
    // are reset once the address is in place and again on the way out, so that one test's prices
    // don't reach the next.
    void SetUp() override {
        PanelFixture::SetUp();
        env.home().set_env(std::string(kFuzzworkBaseVar), fuzzwork.base_url());
        reset_prices_for_tests();
        // Only the first extender's better version is sold at the hub.
        fuzzwork.on("GET", "/aggregates/", [](const test::FakeRequest&) {
            return FakeReply::json(200, R"({"6000":{"sell":{"min":"1000000","orderCount":"4"}}})");
        });
        // The second price source answers with an empty list. Without this, better extenders other
        // than 6000 might get a price there, and the tests rely on them having none.
        esi.reply("GET", "/markets/prices", FakeReply::json(200, "[]"));
    }
    void TearDown() override {
        fuzzwork.stop();
        reset_prices_for_tests();
        PanelFixture::TearDown();
    }

    // Takes the other request members by value and adds the document, so a test can pass "full" or
    // "limits" and reuse its own object.
    json::object improve(const Doc& doc, json::object more = {}) {
        more["doc"] = domain::serialize_fit_doc(doc);
        return render_fit_upgrades(data, more);
    }
    static std::string html_of(const json::object& reply) { return std::string(reply.at("html").as_string()); }

    // A given time replaces only the starting figure, while the trials without a module are still
    // evaluated for real. The result has two layers: an error means a trial failed, and an empty
    // optional means there is nothing worth suggesting. The error text is read only when the
    // expectation fails.
    std::optional<CapTip> cap_tip(const Doc& doc, std::optional<double> lasts = std::nullopt) {
        domain::FitEvaluation e = evaluated_with(doc);
        if (lasts) e.capacitor.lasts_s = lasts;
        auto tip = cap_saving_suggestion(data, doc, e, {});
        EXPECT_TRUE(tip) << tip.error().text;
        return tip ? *tip : std::nullopt;
    }
    // After a failed evaluation the test is marked as failed but goes on with an empty one, so the
    // result must not be read as a real fit.
    domain::FitEvaluation evaluated_with(const Doc& doc) {
        auto e = evaluate_fit_in_scene(data, doc, {});
        EXPECT_TRUE(e);
        return e ? *e : domain::FitEvaluation{};
    }
};

TEST_F(UpgradesTabTest, TheCapacitorTipNamesTheModuleThatHelpsMost) {
    struct Case {
        std::string name;
        Doc doc;
        std::optional<double> lasts;   // in place of the fit's own time
        std::optional<CapTip> want;
    };
    // A tip needs a stable capacitor or more than 1.1 times the time. Going from 30 s to 69 s
    // passes; starting from 69 / 1.05, about 65.7 s, the same trial is only 5% longer and doesn't.
    // In the case of equal gains the twin with the higher id is fitted first, so simply keeping
    // the first find would give the wrong answer. Modules whose loss would take away the repairs
    // or the tank are passed over.
    const Case cases[] = {
        {"leaving it off makes the capacitor stable", fit_with({running(kBoosterLight), running(kSensorBooster)}),
         {}, CapTip{kSensorBooster, "capacitor becomes stable, never under 34%"}},
        {"or makes it last beyond 1.1 times as long", fit_with({running(kBoosterHeavy), running(kSensorBooster)}),
         {}, CapTip{kSensorBooster, "capacitor lasts 1m 09s instead of 30s"}},
        {"lasting 5 % longer is not enough", fit_with({running(kBoosterHeavy), running(kSensorBooster)}), 69 / 1.05,
         std::nullopt},
        {"a stable capacitor needs no tip", fit_with({running(kBoosterLight)}), {}, std::nullopt},
        {"equal gains: the lower type id",
         fit_with({running(kBoosterLight), running(kSensorTwin), running(kSensorBooster)}),
         {}, CapTip{kSensorBooster, "capacitor lasts 48s instead of 20s"}},
        {"never the only remote repairs", fit_with({}, {running(kRepairerI), running(kRepairerI), running(kRepairerI)}),
         {}, std::nullopt},
        {"nor the tank", fit_with({running(kBoosterHeavy)}), {}, std::nullopt},
        {"online modules are no candidates", fit_with({running(kBoosterHeavy), online(kSensorBooster)}), {},
         std::nullopt},
    };
    for (const Case& c : cases) {
        // A case that wants a tip must begin with a capacitor that runs dry, or it would not show
        // what its name says.
        EXPECT_TRUE(evaluated_with(c.doc).capacitor.lasts_s || !c.want) << c.name;
        EXPECT_EQ(cap_tip(c.doc, c.lasts), c.want) << c.name;
    }

    // Nor the guns, when the damage goes with them.
    const Doc lasers = fit_with({}, {running(kPulseLaser, kEmpS), running(kPulseLaser, kEmpS), running(kPulseLaser, kEmpS)});
    const domain::FitEvaluation e = evaluated_with(lasers);
    // These two checks make sure the missing tip comes from protecting the guns, and not from guns
    // that do no damage or a capacitor that is stable anyway.
    ASSERT_GT(domain::fit_damage_totals(e.weapons).turret_dps, 0);
    ASSERT_TRUE(e.capacitor.lasts_s);
    EXPECT_EQ(cap_tip(lasers), std::nullopt);
}

TEST_F(UpgradesTabTest, ATrialThatCantBeEvaluatedEndsTheTip) {
    Doc doc = fit_with({running(kBoosterHeavy), running(kSensorBooster)});
    domain::FitEvaluation e = evaluated_with(doc);
    // Set after the evaluation above, so the starting figures are sound and the trial evaluation
    // is what fails. The error must be passed on instead of being taken for "no tip".
    doc.scene.boosts = "ship:1";
    auto tip = cap_saving_suggestion(data, doc, e, {});
    ASSERT_FALSE(tip);
    EXPECT_EQ(tip.error().text, kBoostingShipGoneText);
}

TEST_F(UpgradesTabTest, QuickTipsOfferTheFiveBestSwapsAfterTheCapacitorTip) {
    std::vector<domain::Slot> mids;
    for (int i = 0; i < 7; ++i) mids.push_back(online(extender(i)));
    Doc doc = fit_with(mids);
    // Zero means no limit, both per module and in total, so the limits remove none of the seven
    // swaps.
    ASSERT_TRUE(fitting_limits_save("pvp", "0", "0"));
    const json::object got = improve(doc);
    EXPECT_EQ(got.at("ok"), true);
    const std::string html = html_of(got);
    EXPECT_EQ(count_of(html, "class=\"fe-tip\""), 5u) << html;
    // The one swap with a hub price leads by its score per ISK; unpriced ones
    // follow by score, the largest extenders first.
    size_t at = 0;
    // Each search starts where the last one ended, so the loop proves the order as well as the
    // presence. Extender 0 gains least but has a price; 6, 5, 4 and 3 follow by gain, which leaves
    // 2 and 1 out of the five.
    for (int i : {0, 6, 5, 4, 3}) {
        const size_t next = html.find(fmt::format("Shield Extender {} to Shield Extender {} II", i, i), at);
        ASSERT_NE(next, std::string::npos) << i;
        at = next;
    }
    EXPECT_FALSE(holds(html, "Shield Extender 2 to"));
    EXPECT_TRUE(holds(html, "<div class=\"muted small\">1.00M · <span class=\"good\">EHP +"));
    EXPECT_TRUE(holds(html, "no market price · <span class=\"good\">EHP +"));
    EXPECT_TRUE(holds(html, R"(data-op='{&quot;do&quot;:&quot;swap&quot;,&quot;from&quot;:5006,&quot;to&quot;:6006}')"))
        << "a quick swap carries no count";
    EXPECT_FALSE(holds(html, "Swaps are compared without"));
}

TEST_F(UpgradesTabTest, QuickAnswersWithoutSwaps) {
    const std::string none = "<p class=\"muted small\">No other version of these modules does better within your limits.</p>";
    const std::string without_events = "<p class=\"muted small\">Swaps are compared without the neuts and transfers on you.</p>";

    Doc quiet = fit_with({running(kBoosterLight)});
    quiet.scene.on_you = {{"neut_m", 1}};
    // The neutraliser on the fit drains a capacitor that was stable; no module off mends that.
    EXPECT_EQ(html_of(improve(quiet)), none);

    Doc tip = fit_with({running(kBoosterLight), running(kSensorBooster)});
    EXPECT_TRUE(html_of(improve(tip)).starts_with("<div class=\"fe-tip\"><div>Leave the Sensor Booster I off"))
        << html_of(improve(tip));
    EXPECT_FALSE(holds(html_of(improve(tip)), without_events));
    // The same fit with a neutraliser on it still gets its tip, and the note now has to close the
    // list.
    tip.scene.on_you = {{"neut_m", 1}};
    const std::string with_neuts = html_of(improve(tip));
    EXPECT_TRUE(with_neuts.ends_with(without_events)) << with_neuts;
    EXPECT_TRUE(holds(with_neuts, R"(data-op='{&quot;do&quot;:&quot;turn_off&quot;,&quot;t&quot;:3910}')"));
}

TEST_F(UpgradesTabTest, NoHullAndUnreadableRequests) {
    const json::value no_hull = json::parse(R"({"ok":true,"html":"<p class=\"muted\">Open a fit or pick a hull first.</p>"})");
    // A missing hull is a normal state and not an error, so both the quick and the full request
    // answer with "ok" true.
    for (bool full : {false, true}) {
        json::object more;
        if (full) more["full"] = true;
        EXPECT_EQ(json::value(improve(domain::new_fit_doc(0), more)), no_hull) << full;
    }
    const json::value unreadable =
        json::parse(R"({"ok":false,"html":"<p class=\"bad\">Couldn&#39;t read the fit. Reload the page.</p>"})");
    // No document, a document of the wrong type, a request that is no object at all, and a
    // document with a wrongly typed member all end in the same message and throw nothing.
    for (std::string_view body : {R"({})", R"({"doc":5})", R"([1])", R"({"doc":{"ship":"x"}})"})
        EXPECT_EQ(json::value(render_fit_upgrades(data, json::parse(body))), unreadable) << body;

    Doc doc = fit_with({});
    doc.pilot = "<nobody>";
    EXPECT_EQ(json::value(improve(doc)), json::parse(R"({"ok":false,"html":"<p class=\"bad\">Pick a pilot.</p>"})"));
    // A valid pilot is put back first; otherwise the pilot message would hide the one about the
    // boosting ship.
    doc.pilot = "all5";
    doc.scene.boosts = "ship:7";
    EXPECT_EQ(html_of(improve(doc)), "<p class=\"bad\">" + html_escape(kBoostingShipGoneText) + "</p>");

    // No static data can be loaded in this test, and the overload that loads it itself must show
    // that error as escaped text.
    auto loaded = load_fitting_data();
    ASSERT_FALSE(loaded);
    EXPECT_EQ(json::value(render_fit_upgrades(json::parse(R"({"doc":{}})"))),
              json::value(json::object{{"ok", false}, {"html", "<p class=\"bad\">" + html_escape(loaded.error().text) + "</p>"}}));
}

TEST_F(UpgradesTabTest, PostedLimitsAreRememberedBeforeTheyAreRead) {
    struct Case {
        std::string name;
        json::value limits;
        FittingLimits want;
    };
    const FittingLimits start{"pvp", 10'000'000, 50'000'000};
    // Limits arrive as texts and are judged one by one: a value that can't be read keeps the
    // stored one, a negative number becomes 0, and an activity must match its key exactly.
    // Infinity counts as unreadable, so a budget can't become endless by that route.
    const Case cases[] = {
        {"all three", json::parse(R"({"activity":"mining","max_each":"0","budget":"2.5e9"})"), {"mining", 0, 2.5e9}},
        {"unreadable numbers keep theirs", json::parse(R"({"max_each":"abc","budget":"inf"})"), start},
        {"below 0 stores 0", json::parse(R"({"max_each":"-5"})"), {"pvp", 0, 50'000'000}},
        {"another case is no activity", json::parse(R"({"activity":"PvE"})"), start},
        {"members that aren't texts change nothing", json::parse(R"({"activity":1,"max_each":7,"budget":null})"), start},
        {"nor limits that aren't an object", json::parse(R"("1000")"), start},
    };
    for (const Case& c : cases) {
        // Saved anew for each case, because a case may have changed the stored limits.
        ASSERT_TRUE(fitting_limits_save(start.activity, "10000000", "50000000"));
        const json::object got = improve(fit_with({online(extender(0))}), {{"full", true}, {"limits", c.limits}});
        EXPECT_EQ(got.at("ok"), true) << c.name;
        EXPECT_EQ(fitting_limits_load(), c.want) << c.name;
        // The form opens the answer and must show the new limits, which proves they are stored
        // before the page is built from them.
        EXPECT_TRUE(html_of(got).starts_with(render_planner_form(c.want))) << c.name << " is shown as remembered";
    }
    // Without "limits" nothing is written.
    ASSERT_TRUE(fitting_limits_save("pve", "1", "2"));
    improve(fit_with({online(extender(0))}), {{"full", true}});
    EXPECT_EQ(fitting_limits_load(), (FittingLimits{"pve", 1, 2}));
}

TEST_F(UpgradesTabTest, GoldenPlanOfThreeIdenticalModules) {
    // With "auto" the activity is guessed from the modules. The web fitted below points to PvP,
    // and the page says once, above the table, that it guessed.
    ASSERT_TRUE(fitting_limits_save("auto", "100000000", "1000000000"));
    const json::object got =
        improve(fit_with({online(extender(0)), online(extender(0)), online(extender(0)), online(kWeb)}),
                {{"full", true}});
    const std::string html = html_of(got);
    test::check_golden(golden_lines(html), "app/fit_editor/golden/upgrade_plan.html");
    EXPECT_TRUE(holds(html, "<p class=\"good\"><b>3 swaps for 3.00M make this fit "));
    // Three equal modules share one row with count, single price and sum: 3 times 1.00M is 3.00M.
    EXPECT_TRUE(holds(html, "<td class=\"num\">3</td><td class=\"num\">1.00M</td><td class=\"num\">3.00M</td>"));
    EXPECT_EQ(count_of(html, " (guessed from the fit)"), 1u);
    EXPECT_LT(html.find(" (guessed from the fit)"), html.find("<table>"));
}

TEST_F(UpgradesTabTest, PlanSummaries) {
    struct Case {
        std::string name;
        std::vector<domain::Slot> mids;
        FittingLimits limits;
        std::string summary;
    };
    // The one version on sale costs 1,000,000. A limit of 100,000 per module rules it out
    // altogether, while a total of 500,000 only keeps it out of the plan, so the text then points
    // to the single swaps.
    const Case cases[] = {
        {"one swap", {online(extender(0))}, {"pvp", 0, 0}, "<p class=\"good\"><b>1 swap for 1.00M make this fit "},
        {"nothing better within the limits", {online(extender(0))}, {"pve", 100'000, 0},
         "<p class=\"muted\">No other version of these modules makes this fit better for <b>PvE (missions, ratting, "
         "sites)</b> within 100.00K per module and no limit in total.</p>"},
        {"a swap over the total", {online(extender(0))}, {"pvp", 0, 500'000},
         "<p class=\"muted\">No other version of these modules makes this fit better for <b>PvP</b> within no limit "
         "per module and 500.00K in total (see the single swaps below: they cost more than the total).</p>"},
    };
    for (const Case& c : cases) {
        // Saving takes texts, as a form would send them, so the numbers are written as plain
        // decimals first.
        ASSERT_TRUE(fitting_limits_save(c.limits.activity, shortest_plain_decimal(c.limits.max_each),
                                        shortest_plain_decimal(c.limits.budget)));
        const std::string html = html_of(improve(fit_with(c.mids), {{"full", true}}));
        EXPECT_TRUE(holds(html, "<h3>Upgrades</h3>" + c.summary)) << c.name << "\n" << html;
    }
}

TEST_F(UpgradesTabTest, WithoutModuleVersionsThePlannerAsksForNewerData) {
    // Replaces the fixture's data for this test. The form must still be shown, so limits can be
    // edited even while no plan is possible.
    data = upgrades_data(false);
    ASSERT_TRUE(fitting_limits_save("pvp", "0", "0"));
    const std::string html = html_of(improve(fit_with({online(extender(0))}), {{"full", true}}));
    EXPECT_EQ(html, render_planner_form(fitting_limits_load()) +
                        "<h3>Upgrades</h3><p class=\"muted small\">Upgrade suggestions need the newer static data "
                        "(module versions). The app downloads it by itself; reopen this page in a few minutes.</p>");
}

TEST(UpgradePlan, FigureRowsAndPriceTexts) {
    // The capacitor time and the mining rate are the same before and after, and neither gets a row
    // in the expected text.
    const domain::FitStats before{.cap_lasts_s = 45, .dps = 100, .ehp = 5000, .speed = 300, .align_s = 5,
                                  .signature = 40, .mining_rate = 0};
    domain::FitStats after = before;
    // The EHP change of 0.1 in 5,000 is too small to show, so its last cell stays empty. Align
    // time rises by 10% like the damage, but a longer time is worse and is marked as bad.
    after.dps = 110, after.ehp = 5000.1, after.align_s = 5.5;
    EXPECT_EQ(render_figure_change_rows(before, after),
              "<tr><td>DPS</td><td class=\"num\">100</td><td class=\"num\">110</td><td class=\"num good\">+10.0%</td></tr>"
              "<tr><td>EHP</td><td class=\"num\">5,000</td><td class=\"num\">5,000</td><td class=\"num muted\"></td></tr>"
              "<tr><td>Speed</td><td class=\"num\">300 m/s</td><td class=\"num\">300 m/s</td><td class=\"num muted\"></td></tr>"
              "<tr><td>Align</td><td class=\"num\">5.0 s</td><td class=\"num\">5.5 s</td><td class=\"num bad\">+10.0%</td></tr>"
              "<tr><td>Signature</td><td class=\"num\">40 m</td><td class=\"num\">40 m</td><td class=\"num muted\"></td></tr>");

    // The flag marks an estimated price, shown with "~". The count is multiplied in before
    // shortening: 3 times 12,345,678 is 37,037,034, or 37.04M, where three times the shortened
    // 12.35M would give 37.05M.
    const std::unordered_map<int64_t, ItemPrice> prices = {{1, {12'345'678, false}}, {2, {2'500, true}}};
    EXPECT_EQ(price_text(prices, 1, 1), "12.35M");
    EXPECT_EQ(price_text(prices, 1, 3), "37.04M");
    EXPECT_EQ(price_text(prices, 2, 2), "~5.00K");
    EXPECT_EQ(price_text(prices, 3, 1), "no market price");
}

}  // namespace
}  // namespace vantrel::app::panels
