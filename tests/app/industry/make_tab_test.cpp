/*
 * Checks the Make tab from the rules that let an idea through to the HTML that shows it.
 * `good_idea` and `scan_of` build a scan that passes the default bar, and each test changes the
 * one thing it is about. Rendering also reads settings and archived jobs from the database and the
 * time from the page clock, so tests set those up before calling `render`. Most expectations look
 * for exact pieces of markup, so a change of wording, escaping or number format shows up here.
 */
#include "app/industry/make_tab.hpp"

#include "app/industry/project_store.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "tests/support/fake_page_clock.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::app {
namespace {

namespace json = boost::json;

constexpr int64_t kIndustry = 3380, kMass = 3387;
constexpr int64_t kStation = 60003760, kHub = 60008494;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// 2026-01-01T00:00:00Z
constexpr double kNow = 1'767'225'600;

// Passes the default bar: 50% margin, 100 a day sold, an original owned by Al.
MakeIdea good_idea(int64_t id, std::string name, double isk_per_day) {
    MakeIdea idea;
    idea.product_type_id = id;
    idea.name = std::move(name);
    idea.category_name = "Module";
    idea.group_name = "Shield Hardener";
    // With 10 units a run and 100 a day, the page speaks of 10 runs a day unless a copy holds
    // fewer.
    idea.units_per_run = 10;
    idea.batch_units = 10;
    idea.units_per_day = 100;
    idea.revenue = 1000;
    idea.material_cost = 500;
    idea.hub_daily_units = 100;
    idea.isk_per_day = isk_per_day;
    idea.builders = {"Al"};
    idea.owned_blueprints = {{.owner = "Al", .runs = -1}};
    // Each line is type, quantity and unit price. 10 × 25 plus 5 × 50 gives the material cost of
    // 500 set above.
    idea.materials = {{34, 10, 25}, {35, 5, 50}};
    return idea;
}

IndustryScan scan_of(std::vector<MakeIdea> ideas) {
    IndustryScan scan;
    scan.ideas = std::move(ideas);
    scan.sell_hub.name = "Jita";
    scan.build_station = kStation;
    scan.materials_hub = kHub;
    // The ampersand in the station name shows whether the page escapes names. Types left out of
    // this table are shown as "?".
    scan.names = {{kStation, "Home & Co"}, {kHub, "Amarr VIII"}, {34, "Tritanium"}, {35, "Pyerite"}};
    scan.skill_index = {{"Industry", kIndustry}, {"Mass Production", kMass}};
    ScanPilot al;
    al.name = "Al";
    al.character_id = 7;
    // One slot to begin with and one more for Mass Production 1 give Al the 2 slots that the slot
    // figures below count on.
    al.skills = {{kIndustry, 1}, {kMass, 1}};
    scan.pilots = {al};
    return scan;
}

std::string between(const std::string& html, std::string_view from, std::string_view to) {
    const size_t a = html.find(from);
    // A missing start gives an empty string, so a comparison fails cleanly instead of cutting from
    // a wrong place.
    if (a == std::string::npos) return "";
    const size_t b = html.find(to, a + from.size());
    // The result includes both markers. Without an end marker it runs to the end of the page,
    // which helps when it is printed in a failure message.
    return html.substr(a, b == std::string::npos ? std::string::npos : b + to.size() - a);
}

size_t count_of(const std::string& html, std::string_view what) {
    size_t n = 0;
    // Matches don't overlap, and `what` must not be empty, because the search moves on by its
    // length.
    for (size_t at = html.find(what); at != std::string::npos; at = html.find(what, at + what.size())) ++n;
    return n;
}

std::string render(const IndustryScan& scan, std::optional<int64_t> selected = std::nullopt) {
    std::string out;
    render_make_tab(out, scan, selected);
    return out;
}

TEST(MakeBar, KeepsIdeasByEachRuleInTurn) {
    struct Case {
        std::string what;
        std::function<void(MakeIdea&)> change;
        bool kept;
        // This comes last so that a case can leave it out and get the 10% bar. One case sets 0.
        double min_margin = 0.1;
    };
    // Margin is profit over revenue: 100 less 90 is exactly 10% and passes, while a cost of 90.01
    // falls just short. With a fee of 10 the profit is 0, which is refused even at a 0 bar, so an
    // idea must earn something. Infinite revenue makes the margin infinity over infinity, which is
    // not a number and must not pass.
    const Case cases[] = {
        {"as built", [](MakeIdea&) {}, true},
        {"margin exactly the bar", [](MakeIdea& i) { i.revenue = 100, i.material_cost = 90; }, true},
        {"margin just under", [](MakeIdea& i) { i.revenue = 100, i.material_cost = 90.01; }, false},
        {"sale equals cost at a 0 bar", [](MakeIdea& i) { i.revenue = 100, i.material_cost = 90, i.job_fee = 10; },
         false, 0},
        {"margin not a number", [](MakeIdea& i) { i.revenue = std::numeric_limits<double>::infinity(); }, false},
        {"a material without price", [](MakeIdea& i) { i.unpriced_materials = {36}; }, false},
        {"nobody can build it", [](MakeIdea& i) { i.builders.clear(); }, false},
        {"sells too little", [](MakeIdea& i) { i.hub_daily_units = 9.99; }, false},
        {"hidden kind", [](MakeIdea& i) { i.category_name = "Ship", i.group_name = "Frigate"; }, false},
        {"a copy owned", [](MakeIdea& i) { i.owned_blueprints = {{.owner = "Al", .runs = 3}}; }, true},
        {"no blueprint, no price", [](MakeIdea& i) { i.owned_blueprints.clear(); }, false},
        {"blueprint at the cap", [](MakeIdea& i) { i.owned_blueprints.clear(), i.bp_price = 5e7; }, true},
        {"blueprint over the cap", [](MakeIdea& i) { i.owned_blueprints.clear(), i.bp_price = 5.0001e7; }, false},
    };
    // The hidden list holds the kind's name, "Ships", and not the category "Ship" that the idea
    // carries.
    const std::set<std::string, std::less<>> hidden = {"Ships"};
    for (const Case& c : cases) {
        // A fresh idea for each case keeps one change from leaking into the next.
        std::vector<MakeIdea> ideas = {good_idea(1, "A", 1)};
        c.change(ideas[0]);
        // The last two arguments are the least daily sales, 10, and the highest blueprint price,
        // 50 million. Both limits are inclusive: 9.99 a day fails, and a price of exactly 5e7
        // passes.
        EXPECT_EQ(best_move_candidates(ideas, hidden, c.min_margin, 10, 5e7).size(), c.kept ? 1u : 0u) << c.what;
    }
}

TEST(MakeBar, RanksStablyWithNoNumberNeverAhead) {
    std::vector<MakeIdea> ideas = {good_idea(1, "A", 5), good_idea(2, "B", kNaN), good_idea(3, "C", 7),
                                   good_idea(4, "D", 5), good_idea(5, "E", -1)};
    std::vector<const MakeIdea*> ranked;
    // The pointers refer into `ideas`, so that vector must not grow while they are in use.
    for (const auto& i : ideas) ranked.push_back(&i);
    rank_by_isk_per_day(ranked);
    std::string order;
    for (const auto* i : ranked) order += i->name;
    // C earns 7, A and D tie at 5 and keep their order, and E loses 1. B has no number and goes
    // last, even behind a loss. A plain comparison with NaN would give the sort no consistent
    // order.
    EXPECT_EQ(order, "CADEB");
}

// Gives a test its own home and a fixed time, because the page reads settings, jobs and the clock
// while it renders.
class MakeTab : public ::testing::Test {
protected:
    test::TempHome home;
    test::FakePageClock clock{kNow};
    static void setting(std::string_view key, const json::value& value) {
        MUST(core::setting_set(core::db_path(), key, value));
    }
    // Takes several statements in one string and opens its own connection for each call, so the
    // rows are in place before the page is rendered.
    static void exec(const std::string& sql) {
        auto db = MUST(core::open_db(core::db_path()));
        MUST(db.exec(sql));
    }
};

TEST_F(MakeTab, NothingPassingIsOnePanel) {
    MakeIdea poor = good_idea(1, "A", 1);
    // One a day is below the default of 10, so the only idea fails and the empty page is drawn.
    poor.hub_daily_units = 1;
    const std::string html = render(scan_of({poor}));
    // 23 is the length of the opening tag, so this checks that the page starts with the panel.
    EXPECT_EQ(html.substr(0, 23), R"(<section class="panel">)");
    EXPECT_EQ(between(html, "<p class=\"body\">", "</p>"),
              "<p class=\"body\">Nothing passes the bar right now (8% margin, 10 a day in Jita, a blueprint you own "
              "or can buy). Lower the bar above, or add any item you want to a project on Projects.</p>");
    EXPECT_EQ(count_of(html, "<section"), 1u);
    // The filter bars must stay when nothing passes, since the text tells the player to lower the
    // bar there.
    EXPECT_EQ(count_of(html, R"(class="filterbar")"), 2u);
    EXPECT_EQ(html.find("all_pilots"), std::string::npos) << "no pilot skipped, no box";
}

TEST_F(MakeTab, ACopyWithThreeRunsShowsThreeRunsEverywhere) {
    MakeIdea copy = good_idea(1, "Copy <Hardener>", 1.5e6);
    copy.owned_blueprints = {{.owner = "Al", .runs = 3}};
    // The copy's 3 runs are fewer than the 10 the market would take, so 3 is the number to show.
    copy.copy_units = 30;   // 3 runs of 10; the market asks for 10 runs
    const std::string html = render(scan_of({copy}));
    // The heading counts units, 3 runs of 10, while the sentence below it counts runs. The angle
    // brackets in the name must come out escaped.
    EXPECT_EQ(between(html, "<h2>Build", "</h2>"), "<h2>Build 30 × Copy &lt;Hardener&gt;</h2>");
    EXPECT_EQ(between(html, "<p class=\"muted\">", "</p>"),
              "<p class=\"muted\">Home &amp; Co · 2 slots free · materials in Amarr</p>");
    EXPECT_EQ(between(html, "<p class=\"small\">", "</p>"),
              "<p class=\"small\">Al: build 3 runs of Copy &lt;Hardener&gt; a day, about 1.50M a day at 50% margin. "
              "Al has a 3-run copy; materials 5.00K a day. Jita sells 100/day.</p>");
    EXPECT_NE(html.find(R"(<td class="num">3</td>)"), std::string::npos) << "the row";
    EXPECT_NE(html.find("3 runs · buy in Amarr"), std::string::npos) << "the panel";
    EXPECT_NE(html.find("Free · start Copy &lt;Hardener&gt; ×3"), std::string::npos) << "the suggestion";
    // The project form asks for units as well, so it starts at 30 and not at 3.
    EXPECT_NE(html.find(R"(name="want" value="30")"), std::string::npos);
}

TEST_F(MakeTab, ShownLimitsOnlyTheRowsAndChipCounts) {
    setting("industry_make", json::object{{"shown", 5}});
    std::vector<MakeIdea> ideas;
    // Earnings fall from 1000 to 994, so the rank follows the number in the name, and I5 and I6
    // drop off a table of five rows.
    for (int i = 0; i < 7; ++i) ideas.push_back(good_idea(100 + i, fmt::format("I{}", i), 1000.0 - i));
    ideas[6].materials = {{34, 1, 25}};   // on hand below, but not shown
    IndustryScan scan = scan_of(ideas);
    // Five Tritanium cover the one that I6 needs. The other ideas need ten, and Pyerite too, so I6
    // alone is ready.
    scan.home_stock = {{34, 5}};
    const std::string html = render(scan, 106);
    EXPECT_EQ(count_of(html, "<tr class="), 5u);
    EXPECT_NE(html.find("All <b>5</b>"), std::string::npos);
    // The chips count the five rows shown, and none of those is ready. The figure further down
    // counts all seven passing ideas and finds I6.
    EXPECT_NE(html.find("Ready now <b>0</b>"), std::string::npos);
    EXPECT_NE(html.find("7 items pass the bar · one slot each at your 10% share of Jita"), std::string::npos);
    EXPECT_NE(html.find(R"(<h3>Ready to build</h3><div class="big">1</div>)"), std::string::npos);
    EXPECT_NE(html.find("<h2>I6</h2>"), std::string::npos) << "the panel picks among every passing idea";
    EXPECT_NE(html.find("Free · start I0 ×10"), std::string::npos);
    // Al has two free slots, so the two best ideas are suggested, one for each.
    EXPECT_NE(html.find("Free · start I1 ×10"), std::string::npos) << "two slots, two suggestions";
}

TEST_F(MakeTab, OnePassingIdeaIsCountedInTheSingular) {
    const std::pair<size_t, std::string_view> cases[] = {{1, "1 item passes the bar · "}, {2, "2 items pass the bar · "}};
    for (const auto& [n, want] : cases) {
        std::vector<MakeIdea> ideas;
        for (size_t i = 0; i < n; ++i) ideas.push_back(good_idea(int64_t(10 + i), fmt::format("I{}", i), 1e6));
        const std::string html = render(scan_of(ideas));
        // The opening tag is part of the search, so the count has to stand at the very start of
        // the line.
        EXPECT_NE(html.find(fmt::format(R"(<span class="sub">{})", want)), std::string::npos) << n << " passing";
    }
}

TEST_F(MakeTab, NoCountedPilotsGiveNoSlots) {
    IndustryScan scan = scan_of({good_idea(1, "A", 1e6)});
    // With no pilot there is no slot to count, but the page must still render, with zeros and a
    // board that has nothing in it.
    scan.pilots.clear();
    const std::string html = render(scan);
    EXPECT_NE(html.find(R"(<h3>Slots busy</h3><div class="big">0 / 0</div><p class="small muted">0 free now</p>)"),
              std::string::npos);
    EXPECT_NE(html.find(" · 0 slots free · "), std::string::npos);
    EXPECT_NE(html.find(R"(<section class="panel"></section>)"), std::string::npos) << "an empty board section";
}

TEST_F(MakeTab, OnlyTheHeroNamesAFourDayPayback) {
    MakeIdea bought = good_idea(1, "A", 1e6);
    bought.owned_blueprints.clear();
    // 4 million at a profit of 1 million a day gives the 4 days. The owned blueprints are cleared
    // because the price matters only to someone who has to buy.
    bought.bp_price = 4e6;
    const std::string html = render(scan_of({bought}));
    EXPECT_NE(html.find("Buy the blueprint for 4.00M (pays back in 4 days); "), std::string::npos);
    EXPECT_EQ(html.find("blueprint pays back"), std::string::npos);
}

TEST_F(MakeTab, CapitalInJobsCountsRunningCostsOnly) {
    // The clock stands at 2026-01-01 00:00. Job 1 ended twelve hours earlier, so neither its cost
    // nor its slot counts. Job 2 ends in exactly two days and supplies the 3 million. Job 3 is
    // paused and has a cost of -1, which is reported as no cost yet and isn't taken off the sum.
    exec("INSERT INTO industry_jobs VALUES (1, 7, 1, 1, 34, 1, 1, 0, 2e6, 0, '2025-12-31T00:00:00Z', "
         "'2025-12-31T12:00:00Z', 'active');"   // ended, still marked active
         "INSERT INTO industry_jobs VALUES (2, 7, 1, 1, 34, 1, 1, 0, 3e6, 0, '2025-12-31T00:00:00Z', "
         "'2026-01-03T00:00:00Z', 'active');"
         "INSERT INTO industry_jobs VALUES (3, 7, 1, 1, 34, 1, 1, 0, -1, 0, '2025-12-31T00:00:00Z', "
         "'2026-01-01T05:00:00Z', 'paused');");
    const std::string html = render(scan_of({good_idea(1, "A", 1e6)}));
    EXPECT_NE(html.find(R"(<h3>Capital in jobs</h3><div class="big">3.00M</div><p class="small muted">all delivered )"
                        R"(within 2 days · 1 without a cost yet</p>)"),
              std::string::npos)
        << between(html, "<h3>Capital", "</p>");
    // Jobs 2 and 3 fill both slots, so a paused job still holds one.
    EXPECT_NE(html.find(R"(<h3>Slots busy</h3><div class="big">2 / 2</div><p class="small muted">0 free now</p>)"),
              std::string::npos);
}

// The scan counts jobs running in game before the job sync has archived them:
// they hold slots, so the figures don't call them "no jobs running".
TEST_F(MakeTab, JobsNotArchivedYetAreRunningWithoutACost) {
    IndustryScan scan = scan_of({good_idea(1, "A", 1e6)});
    // The scan reports two running jobs while the job table is still empty, so both count as
    // running without a cost.
    scan.pilots[0].running_mfg_jobs = 2;
    std::string html = render(scan);
    EXPECT_NE(html.find(R"(<h3>Capital in jobs</h3><div class="big">0</div><p class="small muted">2 without a cost )"
                        R"(yet</p>)"),
              std::string::npos)
        << between(html, "<h3>Capital", "</p>");
    EXPECT_NE(html.find(R"(<h3>Slots busy</h3><div class="big">2 / 2</div>)"), std::string::npos);

    // One of the two now has a row with a cost. The archived job must be matched against the
    // scan's count and not added to it, so one is left without a cost, not two.
    exec("INSERT INTO industry_jobs VALUES (2, 7, 1, 1, 34, 1, 1, 0, 3e6, 0, '2025-12-31T00:00:00Z', "
         "'2026-01-03T00:00:00Z', 'active');");
    // The same scan is rendered again. Only the database has changed, so the new figures show that
    // jobs are read on each render.
    html = render(scan);
    EXPECT_NE(html.find(R"(<h3>Capital in jobs</h3><div class="big">3.00M</div><p class="small muted">all delivered )"
                        R"(within 2 days · 1 without a cost yet</p>)"),
              std::string::npos)
        << between(html, "<h3>Capital", "</p>");
}

TEST_F(MakeTab, FiguresWithoutJobsOrFinances) {
    const std::string html = render(scan_of({good_idea(1, "A", 1e6)}));
    EXPECT_NE(html.find(R"(<h3>Capital in jobs</h3><div class="big">0</div><p class="small muted">no jobs running</p>)"),
              std::string::npos);
    EXPECT_NE(html.find(R"(<h3>Industry profit · 30 days</h3><div class="big">0</div><p class="small good">sales of )"
                        R"(what you built, minus build cost</p>)"),
              std::string::npos);
    // Free slots get the warning colour, while the tests with none free expect muted text.
    EXPECT_NE(html.find(R"(<h3>Slots busy</h3><div class="big">0 / 2</div><p class="small warnc">2 free now</p>)"),
              std::string::npos);
}

TEST_F(MakeTab, SkippedPilotsGetTheCountAgainBox) {
    // Neither name belongs to a pilot in the scan, so the box takes its names from the setting and
    // has to escape them itself.
    setting("industry_slots", json::object{{"skip", json::array{"Bo <x>", "Cy"}}});
    const std::string html = render(scan_of({good_idea(1, "A", 1e6)}));
    EXPECT_NE(html.find(R"(<label title="These pilots' slots aren't counted on this page"><input type="checkbox" )"
                        R"(name="all_pilots" value="1"> Count Bo &lt;x&gt;, Cy again</label>)"),
              std::string::npos);
}

TEST_F(MakeTab, PanelFoldsMaterialsPastTheFifth) {
    for (size_t lines : {5u, 6u}) {
        MakeIdea idea = good_idea(1, "A", 1e6);
        // The scan has no ideas and is passed for its names. The panel gets its idea directly, so
        // the bar and the ranking play no part.
        IndustryScan scan = scan_of({});
        idea.materials.clear();
        for (size_t i = 0; i < lines; ++i) {
            // Unit prices rise with the index, which makes M0 the cheapest line and the first to
            // be folded.
            idea.materials.push_back({static_cast<int64_t>(500 + i), 1, 100.0 * static_cast<double>(i + 1)});
            scan.names[static_cast<int64_t>(500 + i)] = fmt::format("M{}", i);
        }
        const std::string html = render_make_panel(idea, scan, "Amarr");
        EXPECT_EQ(count_of(html, R"(<div class="cb")"), lines == 6 ? 6u : 5u) << lines;
        // With six lines the five dearest keep their own bar and M0 goes into "Other materials".
        // Its 100 spread over 10 units is 10 a unit. Five lines fit without folding.
        EXPECT_EQ(html.find("Other materials: 10 a unit") != std::string::npos, lines == 6) << lines;
        EXPECT_EQ(html.find("M0:") == std::string::npos, lines == 6) << lines << ": the smallest folds";
    }
}

TEST_F(MakeTab, PanelShoppingListAndProfit) {
    MakeIdea idea = good_idea(1, "A", 1e6);
    // 500.04 less 500 is 0.04 for the run, or 0.004 for each of its 10 units, which rounds to 0
    // and still shows a plus sign.
    idea.revenue = 500.04;   // 0.004 a unit of profit
    idea.units_per_day = 10;   // 1 run
    // The lines are given out of name order, and type 36 has no name in the scan, so the list has
    // to sort them and show "?".
    idea.materials = {{35, 5, 50}, {36, 2, 10}, {34, 10, 25}};
    const std::string html = render_make_panel(idea, scan_of({}), "Amarr");
    EXPECT_NE(html.find(R"(<span class="muted small">Profit after fees</span><b>+0</b>)"), std::string::npos);
    EXPECT_NE(html.find("1 run · buy in Amarr"), std::string::npos);
    // The copied text has one line for each material, with a tab between name and quantity. "?"
    // sorts ahead of the letters.
    EXPECT_NE(html.find(R"(data-copy="?	2)"
                        "\n"
                        R"(Pyerite	5)"
                        "\n"
                        R"(Tritanium	10")"),
              std::string::npos);
    EXPECT_NE(html.find(R"(<tr><td>?</td><td class="num">2</td></tr><tr><td>Pyerite</td>)"), std::string::npos);
}

TEST_F(MakeTab, AddToProjectListsOpenProjects) {
    // A wanted quantity of 0 is raised to 1, the least the field accepts. With no stored book, a
    // new project is the only choice.
    EXPECT_EQ(render_add_to_project(34, 0, ""),
              R"(<form method="post" action="/industry/project" class="ip-addto"><input type="hidden" name="do" )"
              R"(value="add_to"><input type="hidden" name="type" value="34"><select name="p" aria-label="Project">)"
              R"(<option value="new">New project</option></select><input type="number" name="want" value="1" min="1" )"
              R"(class="ip-want" aria-label="Units"><button class="btn sm primary">Add to project</button></form>)");
    domain::Book book;
    book.next_id = 3;
    book.projects = {{.id = 1, .name = "Old", .archived = true}, {.id = 2, .name = "<New>"}};
    MUST(save_project_book(book));
    const std::string html = render_add_to_project(34, 5, "hero-act");
    EXPECT_NE(html.find(R"(class="hero-act ip-addto")"), std::string::npos);
    // Open projects come first and "New project" closes the list. The name is escaped because the
    // player typed it.
    EXPECT_NE(html.find(R"(<option value="2">&lt;New&gt;</option><option value="new">)"), std::string::npos);
    EXPECT_EQ(html.find("Old"), std::string::npos);
    // A stored value that can't be read as a book must not break the form, which falls back to
    // offering a new project.
    setting(kProjectBookKey, json::string("not a book"));
    EXPECT_NE(render_add_to_project(34, 5, "").find(R"(aria-label="Project"><option value="new">)"), std::string::npos);
}

}  // namespace
}  // namespace vantrel::app
