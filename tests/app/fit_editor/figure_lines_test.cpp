/*
 * Checks how fit figures become text and how the search for better modules is prepared. The first
 * tests feed hand-made FitStats to figure_lines and figure_changes and compare labels, rounding
 * and good or bad colouring. The form tests compare the rendered options with remembered limits.
 * The last part builds a small Rifter fit, serves prices from two loopback fakes and checks that
 * prepare_upgrade_search asks for prices once, then offers only swaps that the limits and the
 * pilot's skill allow. Prices outlive a single call, so they are reset around those tests and
 * before each case.
 */
#include "app/fit_editor/figure_lines.hpp"

#include "app/fittings/fitting_limits.hpp"
#include "domain/fitting/engine_input.hpp"
#include "tests/app/fit_editor/panel_fixture.hpp"
#include "tests/support/market_replies.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <string>

namespace vantrel::app::panels {
namespace {

namespace json = boost::json;
using domain::FitStats;

TEST(FigureLines, EightLinesInOrder) {
    // The values are picked so that line i must show i + 1, which turns a wrong order into a wrong
    // number. tank_rate is 2 and ehp 3 because Repairs comes before EHP in the output.
    // weapon_range is 7000 because that line is in km: 7000 m must come out as 7.
    const FitStats f{.dps = 1, .ehp = 3, .tank_rate = 2, .speed = 4, .align_s = 5, .signature = 6,
                     .weapon_range = 7000, .mining_rate = 8};
    const auto lines = figure_lines(f);
    const std::string_view labels[] = {"DPS", "Repairs", "EHP", "Speed", "Align", "Signature", "Weapon range", "Mining"};
    const std::string_view units[] = {"", " EHP/s", "", " m/s", " s", " m", " km", " m3/s"};
    const int decimals[] = {0, 1, 0, 0, 1, 0, 1, 2};
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].label, labels[i]);
        EXPECT_EQ(lines[i].value, i + 1.0) << labels[i];
        EXPECT_EQ(lines[i].decimals, decimals[i]) << labels[i];
        EXPECT_EQ(lines[i].unit, units[i]) << labels[i];
        // Align and Signature are the two lines where a smaller number is the better one;
        // figure_changes has to colour a drop in them as good.
        EXPECT_EQ(lines[i].lower_is_better, labels[i] == "Align" || labels[i] == "Signature") << labels[i];
    }
}

TEST(FigureLines, ChangeLinesColourWhatMovedEnough) {
    // weapon_range and mining_rate are left at their defaults here on purpose: the case without a
    // base relies on there being nothing to compare with.
    const FitStats base{.cap_lasts_s = 100, .dps = 400, .ehp = 5000, .cap_score = 0.7, .speed = 300, .align_s = 5,
                        .signature = 100};
    // The table holds what each case changes, and the loop makes the changed copy:
    // g++ 12's early inliner fails an internal check when a call that returns a
    // changed copy of the base initialises the table's elements in place (-O3).
    struct Case {
        std::string name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*change)(FitStats&);
        std::string want;
    };
    // Percentages are taken against the base: DPS 430 from 400 is +7.5%, signature 105 from 100 is
    // +5.0% and bad, speed 301.2 from 300 is 0.4% and dropped, EHP 5025 from 5000 is exactly 0.5%
    // and shown. The capacitor goes by its score instead: 0.705 against 0.7 moves 0.005 and stays
    // silent, while 0.75 and 0.5 move enough and print the state after the change, 65 seconds as
    // 1m 5s.
    const Case cases[] = {
        {"nothing moved", [](FitStats&) {}, ""},
        {"DPS up, signature up", [](FitStats& f) { f.dps = 430, f.signature = 105; },
         R"(<span class="good">DPS +7.5%</span> · <span class="bad">Signature +5.0%</span>)"},
        {"0.4 % is left out, 0.5 % shows", [](FitStats& f) { f.speed = 301.2, f.ehp = 5025; },
         R"(<span class="good">EHP +0.5%</span>)"},
        {"a shorter align is good", [](FitStats& f) { f.align_s = 4.5; }, R"(<span class="good">Align -10.0%</span>)"},
        {"no base gives no piece", [](FitStats& f) { f.mining_rate = 5, f.weapon_range = 20000; }, ""},
        {"a capacitor score within 0.01", [](FitStats& f) { f.cap_score = 0.705; }, ""},
        {"the capacitor becomes stable",
         [](FitStats& f) { f.cap_score = 0.75, f.cap_lasts_s.reset(), f.cap_stable_pct = 50; },
         R"(<span class="good">cap stable 50%</span>)"},
        {"the capacitor runs out sooner", [](FitStats& f) { f.cap_score = 0.5, f.cap_lasts_s = 65; },
         R"(<span class="bad">cap lasts 1m 5s</span>)"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so one case's changes never reach the next.
        FitStats after = base;
        c.change(after);
        EXPECT_EQ(figure_changes(base, after), c.want) << c.name;
    }
    // A base of zero DPS has no percentage, so even a rise to 1000 gives no text.
    EXPECT_EQ(figure_changes(FitStats{}, FitStats{.dps = 1000}), "") << "from no weapons";
}

TEST(FigureLines, PlannerFormSelectsTheRememberedLimits) {
    EXPECT_EQ(render_value_options(kMaxEachOptions, 100'000'000),
              R"(<option value="10000000">10M</option><option value="100000000" selected>100M</option>)"
              R"(<option value="1000000000">1B</option><option value="10000000000">10B</option>)"
              R"(<option value="0">No limit</option>)");
    // 100,000 is not one of the budget choices, and no nearest choice is marked in its place.
    EXPECT_EQ(render_value_options(kBudgetOptions, 100'000'000).find("selected"), std::string::npos);
    // The fraction is dropped before comparing: 0.5 becomes 0 and marks No limit, and 50,000,000.9
    // below still marks 50M.
    EXPECT_NE(render_value_options(kBudgetOptions, 0.5).find(R"(<option value="0" selected>No limit</option>)"),
              std::string::npos);
    EXPECT_NE(render_value_options(kBudgetOptions, 50'000'000.9).find(R"(value="50000000" selected)"), std::string::npos);

    // The whole form is compared, line breaks and indentation between the labels included, so a
    // change of layout alone fails here. A limit of 0 selects No limit, the option with value 0.
    EXPECT_EQ(render_planner_form({"pvp", 0, 25'000'000'000}),
              "<div class=\"fe-form\"><label>For<select name=\"activity\"><option value=\"auto\">Guess from the fit</option>"
              "<option value=\"pve\">PvE (missions, ratting, sites)</option><option value=\"pvp\" selected>PvP</option>"
              "<option value=\"mining\">Mining</option></select></label>\n          <label>Most per module<select "
              "name=\"max_each\"><option value=\"10000000\">10M</option><option value=\"100000000\">100M</option>"
              "<option value=\"1000000000\">1B</option><option value=\"10000000000\">10B</option><option value=\"0\" "
              "selected>No limit</option></select></label>\n          <label>Total<select name=\"budget\"><option "
              "value=\"50000000\">50M</option><option value=\"250000000\">250M</option><option value=\"1000000000\">1B"
              "</option><option value=\"5000000000\">5B</option><option value=\"25000000000\" selected>25B</option>"
              "<option value=\"0\">No limit</option></select></label></div>");
    for (std::string_view activity : {"PVE", "", "guess"}) {
        // Activities match by exact text, so PVE in capitals marks nothing. The search stops at
        // the end of the first select because the two limit selects after it may carry a selected
        // mark of their own.
        const std::string form = render_planner_form({std::string(activity)});
        EXPECT_EQ(form.substr(0, form.find("</select>")).find("selected"), std::string::npos) << activity;
    }
    EXPECT_NE(render_planner_form({"auto"}).find(R"(<option value="auto" selected>)"), std::string::npos);
}

constexpr int64_t kScout = 3104;   // 'Scout' 200mm AutoCannon I: more damage, needs Gunnery V

// Adds one more autocannon version to the panels' fitting data and serves prices for it, so that
// the fit below has exactly one swap worth offering.
class UpgradeSearchTest : public PanelFixture {
protected:
    test::HttpFake fuzzwork;
    FittingDataHandle data;

    void SetUp() override {
        PanelFixture::SetUp();
        env.home().set_env(std::string(kFuzzworkBaseVar), fuzzwork.base_url());
        reset_prices_for_tests();
        auto b = test::FittingDataBuilder();
        // Starting from a copy of the panels' data keeps the Rifter, its guns and boosters; the
        // new gun is only added beside them. variant_of ties it to the family of the fitted gun,
        // and its Gunnery 5 requirement is what the case with level 4 trips over.
        b.data() = *panels;
        b.type(kScout, {.name = "'Scout' 200mm AutoCannon I", .group = 55, .category = test::kModuleCategory,
                        .attrs = {{604, 83}, {128, 1}, {64, 3.5}, {51, 3000}, {54, 1200}, {158, 8000}, {160, 40},
                                  {620, 40000}, {50, 30}, {30, 6}, {182, kGunnery}, {277, 5}},
                        .effects = {12, 42, 10}, .variant_of = kAutocannonOne});
        data = b.build();
        // The two entries cover two forms of the same answer: 3104 has its numbers as strings,
        // 3600 as plain numbers. 3600 has a minimum of 1000 but no orders behind it, so that price
        // must not count and the average of 900 from the ESI market prices takes its place. 3100
        // is in neither reply and stays without a price.
        fuzzwork.on("GET", "/aggregates/", [](const test::FakeRequest&) {
            return test::FakeReply::json(
                200, R"({"3104":{"sell":{"min":"50000000","orderCount":"3"}},"3600":{"sell":{"min":1000,"orderCount":0}}})");
        });
        esi.reply("GET", "/markets/prices", test::FakeReply::json(200, R"([{"type_id":3600,"average_price":900}])"));
    }
    void TearDown() override {
        fuzzwork.stop();
        reset_prices_for_tests();
        PanelFixture::TearDown();
    }

    // Gunnery is the only skill passed in, so its level alone decides whether the pilot can use
    // the new gun.
    domain::EngineFit fit(int32_t gunnery) const {
        domain::Doc doc = domain::new_fit_doc(kRifter);
        doc.racks[0] = {running(kAutocannon, kEmpS), running(kAutocannon, kEmpS)};
        doc.racks[1] = {running(kBoosterII)};
        return domain::fit_engine_input(doc, *data, {{kGunnery, gunnery}});
    }
};

TEST_F(UpgradeSearchTest, PricesEveryOtherVersionOnceAndSearchesWithinTheLimits) {
    struct Case {
        std::string name;
        FittingLimits limits;
        int32_t gunnery;
        bool swap;
        uint8_t activity;
        bool guessed;
    };
    // The new gun costs 50M: it passes a limit of 100M, fails one of 10M, and 0 means no limit. An
    // activity that is not known exactly, such as auto or PVE in capitals, is guessed from the
    // fit, and guessed tells that apart from a chosen pve.
    const Case cases[] = {
        {"within 100M per module", {"pvp", 100'000'000, 0}, 5, true, domain::kPvpActivity, false},
        {"no limit", {"pve", 0, 0}, 5, true, domain::kPveActivity, false},
        {"over 10M per module", {"pvp", 10'000'000, 0}, 5, false, domain::kPvpActivity, false},
        {"a pilot who can't use it", {"pvp", 0, 0}, 4, false, domain::kPvpActivity, false},
        {"auto guesses", {"auto", 0, 0}, 5, true, domain::kPveActivity, true},
        {"capitals guess", {"PVE", 0, 0}, 5, true, domain::kPveActivity, true},
    };
    for (const Case& c : cases) {
        // Log and prices are both cleared, so every case has to ask again and the count of one
        // request belongs to that case alone.
        fuzzwork.clear_log();
        reset_prices_for_tests();
        const domain::EngineFit f = fit(c.gunnery);
        const UpgradeSearch got = prepare_upgrade_search(data, f, f.skills, c.limits);
        ASSERT_EQ(fuzzwork.requests().size(), 1u) << c.name;
        // One request carries all the other versions of the gun and the booster, in rising order;
        // the fitted types themselves are not asked for. The commas are compared in their encoded
        // form.
        EXPECT_EQ(test::query_value(fuzzwork.requests()[0], "types"), "3100%2C3104%2C3600") << c.name;
        // The flag beside the price is false for a sell order and true for the average that stood
        // in for one.
        EXPECT_EQ(got.prices, (std::unordered_map<int64_t, ItemPrice>{{kScout, {50'000'000, false}}, {kBoosterI, {900, true}}}))
            << c.name;
        EXPECT_EQ(got.activity, c.activity) << c.name;
        EXPECT_EQ(got.guessed, c.guessed) << c.name;
        EXPECT_EQ(got.singles.base, domain::compute_fit_stats(data, f)) << c.name;
        // Two equal guns give one swap, not two, and the priced booster gives none. The size is
        // asserted first because the checks below index the list.
        ASSERT_EQ(got.singles.swaps.size(), c.swap ? 1u : 0u) << c.name;
        if (c.swap) {
            EXPECT_EQ(got.singles.swaps[0].from, kAutocannon) << c.name;
            EXPECT_EQ(got.singles.swaps[0].to, kScout) << c.name;
            EXPECT_TRUE(got.singles.swaps[0].has_price) << c.name;
        }
    }
}

}  // namespace
}  // namespace vantrel::app::panels
