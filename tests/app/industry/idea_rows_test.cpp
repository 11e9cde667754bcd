/*
 * Checks the pieces of HTML and text that the industry ideas page is put together from: the
 * reasons for an idea, the number of runs, table rows, cost bars, the kind filter and the research
 * lists. Most tests start from a quiet idea that gives no reason, change a few fields and compare
 * the complete output. The cases sit on both sides of each threshold and include NaN, infinity and
 * zero, which must still give a readable page. Names with markup in them run through the renderers
 * to show that text is escaped.
 */
#include "app/industry/idea_rows.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

using namespace std::string_literals;

// Holds the five characters that matter in HTML text and in quoted attributes, both kinds of
// quotes included.
constexpr std::string_view kHostile = R"(<b>&"')";
constexpr std::string_view kEscaped = "&lt;b&gt;&amp;&quot;&#39;";

// An idea that gives no reason at all: four materials, no blueprint, no sale
// value, a quiet market and costly materials.
MakeIdea quiet_idea() {
    MakeIdea idea;
    idea.product_type_id = 34;
    idea.name = std::string(kHostile);
    // At 250 units a day and 100 a run, this idea needs 2.5 runs, which the rows show as 3.
    idea.units_per_run = 100;
    idea.units_per_day = 250;
    idea.batch_units = 1;
    // With a batch of one unit and 250 units a day, the materials come to 250 billion a day, far
    // above the 20 million up to which they count as a reason.
    idea.material_cost = 1e9;
    // The second figure is the quantity one run needs. Four materials is the smallest number that
    // gives no "only N materials" reason.
    idea.materials = {{1000, 10, 1}, {1001, 5, 1}, {1002, 1, 1}, {1003, 1, 1}};
    return idea;
}

TEST(IdeaReasons, EachReasonHoldsFromItsThresholdOn) {
    const std::string owner(kHostile);
    struct Case {
        std::string what;
        std::function<void(MakeIdea&)> change;
        std::vector<std::string> want;
    };
    // Payback is the blueprint's price divided by the daily profit: 1.25e6 / 1e6 is 1.25 days, or
    // 30 h, and 1e5 / 4.8e6 is half an hour. Exactly 3 days still counts, 3.01 doesn't, and a
    // missing price or no profit gives no payback at all. For ore, the flag alone decides the word
    // "all": a share of 0.995 without it reads 99%.
    const Case cases[] = {
        {"nothing", [](MakeIdea&) {}, {}},
        {"original", [&](MakeIdea& i) { i.owned_blueprints = {{.owner = owner, .runs = -1}}; }, {owner + " owns the BPO"}},
        {"1-run copy", [&](MakeIdea& i) { i.owned_blueprints = {{.owner = owner, .runs = 1}}; },
         {owner + " has a 1-run copy"}},
        {"owned beats payback",
         [&](MakeIdea& i) {
             // This price would pay back in a tenth of a day, but an owned blueprint makes that
             // pointless, so only the copy is named.
             i.owned_blueprints = {{.owner = owner, .runs = 7}};
             i.isk_per_day = 1e6;
             i.bp_price = 1e5;
         },
         {owner + " has a 7-run copy"}},
        {"12 h", [](MakeIdea& i) { i.isk_per_day = 1e6, i.bp_price = 0.5e6; }, {"blueprint pays back in 12 h"}},
        {"30 h", [](MakeIdea& i) { i.isk_per_day = 1e6, i.bp_price = 1.25e6; }, {"blueprint pays back in 30 h"}},
        {"2 days", [](MakeIdea& i) { i.isk_per_day = 1e6, i.bp_price = 2e6; }, {"blueprint pays back in 2 days"}},
        {"3 days", [](MakeIdea& i) { i.isk_per_day = 1e6, i.bp_price = 3e6; }, {"blueprint pays back in 3 days"}},
        {"30 min", [](MakeIdea& i) { i.isk_per_day = 4.8e6, i.bp_price = 1e5; }, {"blueprint pays back in 30 min"}},
        {"above 3 days", [](MakeIdea& i) { i.isk_per_day = 1e6, i.bp_price = 3.01e6; }, {}},
        {"no profit", [](MakeIdea& i) { i.isk_per_day = 0, i.bp_price = 1; }, {}},
        {"no price", [](MakeIdea& i) { i.isk_per_day = 1e6; }, {}},
        {"all own ore", [](MakeIdea& i) { i.all_own_ore = true, i.own_ore_share = 0.995; }, {"all from your own ore"}},
        {"share 0.995", [](MakeIdea& i) { i.own_ore_share = 0.995; }, {"99% from your own ore"}},
        {"share 0.75", [](MakeIdea& i) { i.own_ore_share = 0.75; }, {"75% from your own ore"}},
        {"share 0.749", [](MakeIdea& i) { i.own_ore_share = 0.749; }, {}},
        {"3 materials", [](MakeIdea& i) { i.materials.pop_back(); }, {"only 3 materials"}},
        {"margin 0.2",
         [](MakeIdea& i) {
             // (100 - 80) / 100 is exactly the 0.2 that counts. A million units a day puts
             // materials at 80 million, which keeps the reason about cheap materials out of this
             // case.
             i.revenue = 100, i.material_cost = 80;
             i.units_per_day = 1e6;
         },
         {"20% margin"}},
        {"margin 0.199",
         [](MakeIdea& i) {
             // (1000 - 801) / 1000 is 0.199, just under the limit, and the materials again cost
             // far too much a day to be named.
             i.revenue = 1000, i.material_cost = 801;
             i.units_per_day = 1e6;
         },
         {}},
        {"sells 200", [](MakeIdea& i) { i.hub_daily_units = 200; }, {"sells 200/day"}},
        {"sells 1,500", [](MakeIdea& i) { i.hub_daily_units = 1500; }, {"sells 1,500/day"}},
        {"sells 199.9", [](MakeIdea& i) { i.hub_daily_units = 199.9; }, {}},
        {"20,000,000 of materials",
         [](MakeIdea& i) {
             // The daily figure is the material cost divided by the units it covers, times the
             // units a day: 20,000,000 / 1 * 1. The limit itself still counts.
             i.material_cost = 20'000'000;
             i.units_per_day = 1;
         },
         {"20.00M of materials a day"}},
        {"a unit more",
         [](MakeIdea& i) {
             // One more than the limit is enough to lose the reason.
             i.material_cost = 20'000'001;
             i.units_per_day = 1;
         },
         {}},
        {"no units covered counts as one",
         [](MakeIdea& i) {
             // A batch of 0 units is taken as 1, which avoids a division by zero: 8e6 / 1 * 2 is
             // 16 million.
             i.material_cost = 8e6, i.batch_units = 0;
             i.units_per_day = 2;
         },
         {"16.00M of materials a day"}},
        {"NaN figures give no reason",
         [](MakeIdea& i) {
             // Comparisons such as >= and <= are false for NaN. A reason therefore has to be given
             // when its test holds; one that is skipped when the opposite test holds would let NaN
             // through.
             i.isk_per_day = NAN, i.bp_price = 1, i.revenue = NAN, i.hub_daily_units = NAN, i.own_ore_share = NAN;
             i.material_cost = NAN;
         },
         {}},
        {"every reason, in order",
         [&](MakeIdea& i) {
             // Stock of 25 against 10 a run covers 2 runs, and 100 against 5 covers 20, so the
             // smaller counts. The margin is (1000 - 500) / 1000, and materials cost 500 * 250 =
             // 125,000 a day. Payback is absent because the blueprint is owned.
             i.owned_blueprints = {{.owner = owner, .runs = -1}};
             i.materials = {{1000, 10, 1}, {1001, 5, 1}};
             i.own_ore_share = 0.8;
             i.revenue = 1000, i.material_cost = 500;
             i.hub_daily_units = 300;
         },
         {owner + " owns the BPO", "materials on hand for 2 runs", "80% from your own ore", "only 2 materials",
          "50% margin", "sells 300/day", "125.00K of materials a day"}},
    };
    const domain::StockMap stock{{1000, 25}, {1001, 100}};
    for (const Case& c : cases) {
        // A new idea for each case, so that one change can't leak into the next.
        MakeIdea idea = quiet_idea();
        c.change(idea);
        // The quiet idea's stock covers no run: its third material is never held.
        EXPECT_EQ(make_reasons(idea, stock), c.want) << c.what;
    }
}

TEST(IdeaReasons, MaterialsOnHandCountWholeRunsOfTheScarcestMaterial) {
    MakeIdea idea = quiet_idea();
    // Material 1001 needs 0 units. It must neither limit the runs nor be divided by, and none of
    // the stocks below holds it.
    idea.materials = {{1000, 10, 1}, {1001, 0, 1}, {1002, 3, 1}, {1003, 1, 1}};
    struct Case {
        domain::StockMap stock;
        std::vector<std::string> want;
    };
    // In the first case 25 / 10 gives 2 whole runs while the others would allow 3 and 9, so the
    // answer is 2. With 9 of the 10 units needed, not one run is covered and no reason is given,
    // however much there is of the rest.
    const Case cases[] = {
        {{{1000, 25}, {1002, 9}, {1003, 9}}, {"materials on hand for 2 runs"}},
        {{{1000, 10}, {1002, 3}, {1003, 1}}, {"materials on hand for 1 run"}},
        {{{1000, 9}, {1002, 30}, {1003, 30}}, {}},
        {{}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(make_reasons(idea, c.stock), c.want) << c.stock.size();
}

TEST(IdeaRows, RunsAreAtLeastOneAndWithinACopysUnits) {
    struct Case {
        double per_day;
        int64_t per_run;
        std::optional<int64_t> limit;
        int64_t want;
    };
    // 250 / 100 rounds up to 3 runs. A copy good for 150 units holds one whole run, and one good
    // for 50 still gives 1, since the result never drops below that. A run of 0 units is taken as
    // 1 unit, hence 250. NaN gives 1, and infinity gives the largest int64_t, because converting
    // it directly would be undefined behaviour.
    const Case cases[] = {
        {250, 100, {}, 3},
        {250, 100, 150, 1},
        {250, 100, 50, 1},
        {250, 100, 1000, 3},
        {0, 100, {}, 1},
        {250, 0, {}, 250},
        {NAN, 100, {}, 1},
        {INFINITY, 100, {}, std::numeric_limits<int64_t>::max()},
    };
    for (const Case& c : cases) {
        MakeIdea idea = quiet_idea();
        idea.units_per_day = c.per_day;
        idea.units_per_run = c.per_run;
        idea.copy_units = c.limit;
        EXPECT_EQ(idea_runs(idea), c.want) << c.per_day << " a day, " << c.per_run << " a run";
    }
}

TEST(IdeaRows, ARowCarriesItsFlagsCellsAndMeter) {
    MakeIdea featured = quiet_idea();
    featured.owned_blueprints = {{.owner = std::string(kHostile), .runs = -1}};
    featured.materials = {{1000, 10, 1}, {1001, 5, 1}};
    featured.own_ore_share = 0.8;
    // All costs come off here: 1000 - 500 - 50 - 25 - 25 - 100 leaves 300, a margin of 30%.
    featured.revenue = 1000, featured.material_cost = 500, featured.job_fee = 50, featured.haul_cost = 25,
    featured.courier_cost = 25, featured.sales_fees = 100;
    // Below the 200 a day that would be a reason, so 150 shows in its own cell and not in the
    // title.
    featured.hub_daily_units = 150;
    featured.isk_per_day = 2.5e6;
    MakeIdea other = quiet_idea();
    other.product_type_id = 35;
    other.name = "Plain";
    other.isk_per_day = 5e6;
    const std::vector<MakeIdea> ideas{featured, other};
    const domain::StockMap stock{{1000, 25}, {1001, 100}};

    // Text that is already there must survive, as rows are appended to the string.
    std::string out = "<tbody>";
    // The 10 is how many rows come before these, so numbering starts at 11. Type 34 is the
    // featured one and gets the "rec" class, and 5e6 is the value of a full meter, which makes
    // 2.5e6 half of it.
    render_make_rows(out, ideas, 10, 34, stock, 5e6);
    const std::string title = std::string(kEscaped) +
                              " owns the BPO · materials on hand for 2 runs · 80% from your own ore · only 2 materials"
                              " · 30% margin · 125.00K of materials a day";
    // The chip shows just the first reason, while its title lists them all. The second idea has no
    // reasons and no revenue: it keeps an empty chip, so the columns still line up, and its margin
    // reads 0.0% instead of dividing by zero.
    EXPECT_EQ(out,
              "<tbody>"
              R"(<tr class="rec" data-key="34" data-ready="1" data-ore="1" data-simple="1">)"
              R"(<td class="num muted">11</td>)"
              R"(<td><img src="https://images.evetech.net/types/34/icon?size=32" width="20" height="20" alt="" loading="lazy"> )"
              R"(<a href="/industry?tab=make&amp;type_id=34">)" +
                  std::string(kEscaped) + "</a></td>" + R"(<td><span class="chip" title=")" + title + R"(">)" +
                  std::string(kEscaped) + " owns the BPO</span></td>" +
                  R"(<td class="num">3</td><td class="num">30.0%</td><td class="num">150</td>)"
                  R"(<td class="num"><b>2.50M</b><span class="meter" aria-hidden="true"><i style="width:50.00%"></i></span></td></tr>)"
                  R"(<tr class="" data-key="35" data-ready="0" data-ore="0" data-simple="0">)"
                  R"(<td class="num muted">12</td>)"
                  R"(<td><img src="https://images.evetech.net/types/35/icon?size=32" width="20" height="20" alt="" loading="lazy"> )"
                  R"(<a href="/industry?tab=make&amp;type_id=35">Plain</a></td>)"
                  R"(<td><span class="chip" title=""></span></td>)"
                  R"(<td class="num">3</td><td class="num">0.0%</td><td class="num">0</td>)"
                  R"(<td class="num"><b>5.00M</b><span class="meter" aria-hidden="true"><i style="width:100.00%"></i></span></td></tr>)");
}

TEST(IdeaRows, NonFiniteFiguresStillGiveARow) {
    MakeIdea idea = quiet_idea();
    idea.name = "Odd";
    idea.isk_per_day = NAN;
    idea.units_per_day = INFINITY;
    // Infinite revenue less the costs, divided by infinite revenue, is NaN, which is why the
    // margin cell reads "n/a%".
    idea.revenue = INFINITY;
    idea.hub_daily_units = NAN;
    struct Case {
        double isk;
        double top;
        std::string isk_cell;
    };
    // None of these pairs gives a usable meter width: NaN over a number, a number over 0, and
    // infinity over infinity. The meter is left out each time, and the figure still shows.
    const Case cases[] = {
        {NAN, 5e6, "<b>n/a</b>"},
        {1e6, 0, "<b>1.00M</b>"},
        {INFINITY, INFINITY, "<b>∞</b>"},
    };
    for (const Case& c : cases) {
        idea.isk_per_day = c.isk;
        std::string out;
        // The span views the single idea in place. No type is featured and the stock is empty, so
        // the class is blank and the flags are 0.
        render_make_rows(out, std::span(&idea, 1), 0, std::nullopt, {}, c.top);
        EXPECT_EQ(out,
                  R"(<tr class="" data-key="34" data-ready="0" data-ore="0" data-simple="0"><td class="num muted">1</td>)"
                  R"(<td><img src="https://images.evetech.net/types/34/icon?size=32" width="20" height="20" alt="" loading="lazy"> )"
                  R"(<a href="/industry?tab=make&amp;type_id=34">Odd</a></td><td><span class="chip" title=""></span></td>)"
                  R"(<td class="num">9,223,372,036,854,775,807</td><td class="num">n/a%</td><td class="num">n/a</td>)"
                  R"(<td class="num">)" +
                      c.isk_cell + "</td></tr>")
            << c.isk << " against " << c.top;
    }
}

TEST(IdeaRows, DurationsReadInDaysHoursOrMinutes) {
    struct Case {
        double hours;
        std::string want;
    };
    // Days begin at 48 hours, and 47.9 stays in hours even though it rounds to 48. Anything under
    // 1 hour reads in minutes. NaN fails each comparison and so ends up with the minutes.
    const Case cases[] = {
        {12, "12 h"},   {30, "30 h"},   {48, "2 days"},    {47.9, "48 h"},
        {0.5, "30 min"}, {1, "1 h"},    {INFINITY, "∞ days"}, {NAN, "n/a min"},
    };
    for (const Case& c : cases) EXPECT_EQ(industry_duration_text(c.hours), c.want) << c.hours;
}

TEST(IdeaDetail, CostBarsSkipEmptyPartsAndNeverGoThinnerThanOnePointFive) {
    // The label appears twice in a bar, in the title attribute and in the text, and has to be
    // escaped in both.
    const std::string label = "Materials "s + std::string(kHostile);
    struct Case {
        std::string what;
        std::vector<CostPart> parts;
        double total;
        double largest;
        std::string want;
    };
    // Width is the part over the largest part: 20 / 80 is 25%, and 0.001 / 80 is raised to 1.5% so
    // that it stays visible. Parts that aren't above 0 are skipped, NaN among them. A total of 0
    // is taken as 1e-9, so 5 becomes 500,000,000,000%, while the width stops at 100%. If the
    // largest is NaN, the bar falls back to the thinnest width.
    const Case cases[] = {
        {"parts",
         {{label, 80}, {"Job fee", 0}, {"Haul", 20}, {"Fees", 0.001}},
         100.001,
         80,
         R"(<div class="cb" title="Materials )" + std::string(kEscaped) +
             R"(: 80 a unit, 80% of the cost"><span>Materials )" + std::string(kEscaped) +
             R"(</span><i><b style="width:100.0%"></b></i><span class="num">80</span></div>)"
             R"(<div class="cb" title="Haul: 20 a unit, 20% of the cost"><span>Haul</span>)"
             R"(<i><b style="width:25.0%"></b></i><span class="num">20</span></div>)"
             R"(<div class="cb" title="Fees: 0 a unit, 0% of the cost"><span>Fees</span>)"
             R"(<i><b style="width:1.5%"></b></i><span class="num">0</span></div>)"},
        {"nothing above 0", {{"Job fee", 0}, {"Haul", -5}, {"Odd", NAN}}, 0, 1e-9, ""},
        {"a page that passes no total or largest",
         {{"Haul", 5}},
         0,
         0,
         R"(<div class="cb" title="Haul: 5 a unit, 500,000,000,000% of the cost"><span>Haul</span>)"
         R"(<i><b style="width:100.0%"></b></i><span class="num">5</span></div>)"},
        {"NaN largest",
         {{"Haul", 5}},
         5,
         NAN,
         R"(<div class="cb" title="Haul: 5 a unit, 100% of the cost"><span>Haul</span>)"
         R"(<i><b style="width:1.5%"></b></i><span class="num">5</span></div>)"},
    };
    for (const Case& c : cases) EXPECT_EQ(render_cost_bars(c.parts, c.total, c.largest), c.want) << c.what;
}

TEST(IdeaDetail, MaterialRowsEscapeTheNameAndRoundTheQuantity) {
    const std::vector<MaterialRow> rows{{std::string(kHostile), 1234.6}, {"Tritanium", 2}};
    // 1234.6 is rounded to a whole number, then grouped by thousands.
    EXPECT_EQ(render_material_rows(rows), R"(<tr><td>)" + std::string(kEscaped) +
                                              R"(</td><td class="num">1,235</td></tr>)"
                                              R"(<tr><td>Tritanium</td><td class="num">2</td></tr>)");
    EXPECT_EQ(render_material_rows({}), "");
}

TEST(KindFilter, ListsCountedKindsTickedUnlessHidden) {
    const std::string_view kinds[] = {"Ships", kHostile, "Rigs"};
    // The list of kinds sets the order and the counts decide what appears. "Rigs" has no count and
    // "Other" isn't among the kinds, so neither is listed.
    const KindCounts counts{{"Ships", 3}, {std::string(kHostile), 1}, {"Other", 4}};
    const std::set<std::string, std::less<>> hidden{std::string(kHostile), "Rigs"};
    const std::string e(kEscaped);
    // Browsers send a checkbox only when it is ticked. The hidden "all" field beside each box
    // names the kind either way, so a form handler can tell an unticked kind from one that wasn't
    // on the page.
    EXPECT_EQ(render_kind_filter(kinds, counts, hidden),
              R"(<label title="3 items"><input type="hidden" name="all" value="Ships">)"
              R"~(<input type="checkbox" name="show" value="Ships" checked onchange="this.form.requestSubmit()"> Ships</label>)~"
              R"(<label title="1 items"><input type="hidden" name="all" value=")" +
                  e + R"("><input type="checkbox" name="show" value=")" + e +
                  R"~(" onchange="this.form.requestSubmit()"> )~" + e + "</label>");
}

TEST(Researchers, RowsShowScienceLevelsAndBusyOfTotalSlots) {
    const domain::SkillIndex index{{"Science", 1},  {"Research", 2},
                                   {"Metallurgy", 3}, {"Laboratory Operation", 4},
                                   {"Advanced Laboratory Operation", 5}};
    std::vector<ScanPilot> pilots(2);
    pilots[0].name = std::string(kHostile);
    // Slots are 1 plus the levels of the two laboratory skills: 1 + 5 + 2 = 8. The advanced skill
    // has no column of its own and shows only in that total.
    pilots[0].skills = {{1, 5}, {2, 4}, {3, 3}, {4, 5}, {5, 2}};
    pilots[0].running_other_jobs = 3;
    // With no levels at all, the pilot still has the one basic slot, hence 0 / 1.
    pilots[1].name = "Unread";   // skills that could not be read count as untrained
    EXPECT_EQ(render_researcher_rows(pilots, index),
              "<tr><td>" + std::string(kEscaped) +
                  R"(</td><td class="num">5</td><td class="num">4</td><td class="num">3</td>)"
                  R"(<td class="num">5</td><td class="num">3 / 8</td></tr>)"
                  R"(<tr><td>Unread</td><td class="num">0</td><td class="num">0</td><td class="num">0</td>)"
                  R"(<td class="num">0</td><td class="num">0 / 1</td></tr>)");
}

TEST(Researchers, StructuresUsedForResearchAreNamedInBold) {
    // The id is too large for 32 bits, so it needs int64_t. It doesn't appear in the output, which
    // names the structure by its escaped name alone.
    const std::vector<std::pair<int64_t, std::string>> structures{{1021000000001, std::string(kHostile)}};
    EXPECT_EQ(render_research_structures(structures),
              "<dt><b>" + std::string(kEscaped) +
                  R"(</b><br><span class="muted small">you researched or copied here</span></dt><dd>structure</dd>)");
}

}  // namespace
}  // namespace vantrel::app
