/*
 * Checks the project panel of the industry page, mostly by cutting one section out of the rendered
 * page and comparing it exactly. Fixture supplies static tables and a scan, while ship_plan and
 * ship_project supply a plan and a project that fit them; a test changes the one thing it is about
 * and renders through panel. The plan is written by hand, not computed, so its numbers and the
 * expected texts must be changed together. Some inner pieces, such as hidden fields, icons and job
 * widgets, come from the same helpers the page's other code offers, so the checks concern how they
 * are placed.
 */
#include "app/industry/project_panel.hpp"

#include "app/industry/idea_rows.hpp"
#include "app/industry/project_job_widgets.hpp"
#include "app/industry/project_pieces.hpp"
#include "app/pagekit/format.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {
namespace {

using domain::PlanStep;
using domain::ProjectStatus;

constexpr std::string_view kNasty = R"(<b>&"')";
constexpr std::string_view kNastyEscaped = "&lt;b&gt;&amp;&quot;&#39;";
// The fixture gives kUnpriced no name, blueprint or price, so it shows as "Type 600" and adds
// nothing to the cost of what is left to buy.
constexpr int64_t kShip = 100, kAlpha = 200, kBeta = 300, kGamma = 400, kTrit = 500, kUnpriced = 600;
constexpr int64_t kHome = 60003760, kOther = 60008494;
// A fixed time, handed both to the panel and to job_when_text, so that the When column doesn't
// depend on the clock.
constexpr double kNow = 1'800'000'000;

std::string nasty(std::string_view prefix) { return std::string(prefix) + std::string(kNasty); }
std::string nasty_escaped(std::string_view prefix) { return std::string(prefix) + std::string(kNastyEscaped); }

// A ship made of two modules and a mineral; both modules use the same part.
struct Fixture {
    // The context shares this object, so a test can still add assets through scan after
    // construction and the panel will see them. The pilots in ctx are taken once, in the
    // constructor.
    std::shared_ptr<IndustryScan> scan = std::make_shared<IndustryScan>();
    ProjectContext ctx;

    explicit Fixture(bool with_scan = true) {
        auto t = std::make_shared<ProjectStaticTables>();
        t->types = {{kShip, {.name = nasty("Ship ")}}, {kAlpha, {.name = "Alpha"}}, {kBeta, {.name = "Beta"}},
                    {kGamma, {.name = "Gamma"}},        {kTrit, {.name = "Tritanium"}}};
        t->by_product = {{kShip, BlueprintMake{.bp_id = 101, .product_id = kShip}},
                         {kAlpha, BlueprintMake{.bp_id = 201, .product_id = kAlpha}},
                         {kBeta, BlueprintMake{.bp_id = 301, .product_id = kBeta}}};
        // The ship needs Alpha, Beta and Tritanium, Alpha needs Gamma and Tritanium, and Beta
        // needs Gamma. Gamma and Tritanium therefore each have two parents, which the tree test
        // relies on, and they have no recipe of their own, so the tree ends there.
        t->plan_blueprints = {{kShip, {.materials = {{kAlpha, 1}, {kBeta, 1}, {kTrit, 100}}}},
                              {kAlpha, {.materials = {{kGamma, 2}, {kTrit, 10}}}},
                              {kBeta, {.materials = {{kGamma, 1}}}}};
        // Derived from by_product, so it has to come after that table is filled.
        t->product_by_blueprint = product_by_blueprint(t->by_product);
        ctx.tables = t;
        // This limit appears in the plan button's title as "at most 36 h"; the two must agree.
        ctx.settings.job_hours = 36;
        // Without a scan the tables and settings are still there, but ctx.scan and ctx.pilots stay
        // at their defaults. The panel then has no build station to name.
        if (!with_scan) return;
        // Runs of -1 mean an original, shown as BPO. Nobody in the scan owns blueprint 301, so
        // Beta's row has to warn that there is no blueprint.
        scan->pilots.push_back(ScanPilot{.name = nasty("Ann "),
                                         .character_id = 11,
                                         .blueprints = {{.type_id = 101, .owner = "x", .runs = -1, .me = 10}}});
        // Two copies of the same blueprint with equal ME are shown as one entry with their runs
        // added: 3 + 4 = 7.
        scan->pilots.push_back(ScanPilot{.name = "Bo",
                                         .character_id = 12,
                                         .blueprints = {{.type_id = 201, .runs = 3, .me = 8},
                                                        {.type_id = 201, .runs = 4, .me = 8}}});
        scan->build_station = kHome;
        scan->names = {{kHome, nasty("Home ")}, {kOther, "Other place"}};
        ctx.scan = scan;
        ctx.pilots = context_pilots(*scan);
    }
};

domain::BuildPlan ship_plan() {
    domain::BuildPlan plan;
    // The ship has more runs planned than it needs, 5 against 3. The tree must show 3 planned, not
    // 5, and the plan button must count 0 open runs for it, not -2. Of the made parts, Beta is
    // done because it has 0 runs left; of the bought ones, Gamma is done because 5 of 5 are
    // covered.
    plan.steps = {
        {.type_id = kShip, .need = 10, .covered = 4, .in_progress = 3, .runs = 3, .planned_runs = 5, .me = 10,
         .is_target = true, .make = true, .chosen = true},
        {.type_id = kAlpha, .need = 2, .runs = 1, .me = 8, .make = true},
        {.type_id = kBeta, .need = 2, .covered = 2, .runs = 0, .me = 10, .make = true},
        {.type_id = kGamma, .need = 5, .covered = 5},
        {.type_id = kTrit, .need = 1000, .covered = 250},
        {.type_id = kUnpriced, .need = 0},
    };
    // What is left to buy is the quantity less both stocks: 1000 - 200 - 50 = 750 Tritanium, at
    // 1000 each 750.00K. kUnpriced has no price, and Gamma has 9 in stock for a quantity of 5, so
    // neither may change that sum.
    plan.buys = {{.type_id = kTrit, .quantity = 1000, .from_here = 200, .from_elsewhere = 50},
                 {.type_id = kUnpriced, .quantity = 10},
                 {.type_id = kGamma, .quantity = 5, .from_here = 9}};
    // Only the ship has units left. A target without an entry here, such as Alpha, counts as
    // having nothing left.
    plan.target_left = {{kShip, 3}};
    return plan;
}

// The id must stay 7, because fields and target_form write that number into the expected forms.
domain::Project ship_project() {
    return {.id = 7, .name = nasty("Fleet "), .targets = {{.type_id = kShip, .want = 10}}};
}

const domain::ProjectPrices kPrices{.prices = {{kTrit, 1000}}, .target_prices = {{kShip, 1'500'000}}};
// Spent and to spend make 1'500'000, which over 10 units gives the 150.00K per unit expected in
// the key figures.
const domain::ProjectTotals kTotals{.spent = 1'000'000, .to_spend = 500'000, .revenue = 0, .units = 10};

std::string panel(const Fixture& f, const domain::Project& p, const domain::BuildPlan& plan,
                  const domain::ProjectPrices& prices = kPrices, const domain::ProjectTotals& totals = kTotals,
                  const domain::TradeHub& hub = domain::kDefaultTradeHub) {
    return render_project_panel(f.ctx, p, plan, prices, totals, hub, kNow);
}

// Returns the text between the first from and the next to after it. A missing from gives a marker
// instead of an empty string, so an expected "" also proves that the section's start is there. If
// to is missing, the rest of the page comes back, which makes the comparison fail with the text in
// view.
std::string between(const std::string& html, std::string_view from, std::string_view to) {
    const size_t a = html.find(from);
    if (a == std::string::npos) return "<missing>";
    const size_t b = html.find(to, a + from.size());
    return html.substr(a + from.size(), b == std::string::npos ? std::string::npos : b - a - from.size());
}

std::string fields(std::string_view action) { return project_action_fields(7, action); }

std::string icon(int64_t type) { return type_icon_html(type); }

TEST(ProjectPanel, AnEmptyProjectWithoutAScanIsTheWholeStartPanel) {
    const Fixture f(false);
    const domain::Project p{.id = 7, .name = "Empty"};
    // Compares the entire panel, so a wording or markup change anywhere in it has to be repeated
    // here. The empty braces replace the default prices and totals, and the figures fall to 0. The
    // delete form needs two presses: the first finds no data-ok mark, sets it, changes the
    // button's text and returns false, which stops the submit; the second finds the mark and goes
    // through. The strings with ~ in their delimiter contain a bracket followed by a quote, which
    // would end a plain raw string early.
    EXPECT_EQ(panel(f, p, {}, {}, {}),
              R"(<section class="panel ip-main"><header><h2>Empty</h2><span class="sub">The build station shows )"
              R"(after the first scan</span><span class="ip-acts"><form method="post" action="/industry/project" )"
              R"(class="inline">)" + fields("archive") +
                  R"(<button class="btn sm">Archive</button></form><form method="post" action="/industry/project" )"
                  R"~(class="inline" onsubmit="return this.dataset.ok === '1' || (this.dataset.ok = '1', )~"
                  R"~(this.querySelector('button').textContent = 'Press again to delete', false)">)~" +
                  fields("delete") +
                  R"~(<button class="btn sm" title="Delete this project (the game's jobs keep running)">Delete)~"
                  R"(</button></form></span></header><div class="scroll body"><p class="ip-summary">Add what you )"
                  R"(want built below.</p><div class="kpis ip-kpis"><div class="kpi"><h3>Spent</h3><div )"
                  R"(class="big">0</div><p>started jobs + other costs</p></div><div class="kpi"><h3>To spend</h3>)"
                  R"(<div class="big">0</div><p>to buy + job fees</p></div><div class="kpi"><h3>Targets</h3><div )"
                  R"(class="big">0</div><p>kinds of item</p></div><div class="kpi"><h3>Sold</h3><div )"
                  R"(class="big">0</div><p>after fees</p></div><div class="kpi"><h3>Done</h3><div class="big">0 / )"
                  R"(0</div><p>units of the targets</p></div></div><h3 class="ip-h">Targets <span>want = how many )"
                  R"(you want to have (Keep) or to make and sell (Sell)</span></h3><form method="post" )"
                  R"(action="/industry/project" class="ip-add">)" +
                  fields("add") +
                  R"(<input name="items" list="ip-types" placeholder="Add an item by name, or paste lines like )"
                  R"('Hammerhead II x10' or a fit" aria-label="Add items" autocomplete="off"><button class="btn )"
                  R"(sm">Add</button></form><details class="ip-paste"><summary class="muted small">Paste a list or )"
                  R"(a fit</summary><form method="post" action="/industry/project">)" +
                  fields("add") +
                  R"(<textarea name="items" rows="6" placeholder="One item per line: 'Name x10', '10 Name', an )"
                  R"(inventory copy, or an EFT fit"></textarea><button class="btn sm">Add them</button></form>)"
                  R"(</details><table><thead><tr><th>Item</th><th class="num">Want</th><th class="num">Have</th>)"
                  R"(<th class="num">Making</th><th class="num">Left</th><th>For</th><th></th></tr></thead><tbody>)"
                  R"(<tr><td colspan="7" class="muted">Nothing yet: add an item above.</td></tr></tbody></table>)"
                  R"(<h3 class="ip-h">Build steps <span>each part under what it's for; what you own and what's )"
                  R"(building is taken off</span></h3><table class="ip-tree" id="ipTree"><thead><tr><th>Part</th>)"
                  R"(<th>Have / need</th><th>Still to do</th><th>Make or buy</th><th>Blueprint</th></tr></thead>)"
                  R"(<tbody><tr><td colspan="5" class="muted">Add an item with a blueprint to see its steps.</td>)"
                  R"(</tr></tbody></table><h3 class="ip-h">Jobs <span>the game moves them to Building and Done; )"
                  R"(sales move them to Selling and Sold</span></h3><div class="ip-pipe">)" +
                  render_status_counts(domain::kProjectStatuses, p) +
                  R"(</div><table><thead><tr><th>Job</th><th>Pilot</th><th class="num">Runs</th><th>Status</th>)"
                  R"(<th>When</th><th></th></tr></thead><tbody><tr><td colspan="6" class="muted">No jobs yet. Plan )"
                  R"(them from the steps above, or just start a job in game: it joins this project by itself.</td>)"
                  R"(</tr></tbody></table><h3 class="ip-h">Project</h3><form method="post" )"
                  R"(action="/industry/project" class="ip-form">)" +
                  fields("edit") +
                  R"(<label>Name <input name="name" value="Empty" maxlength="80"></label><label>Build at <select )"
                  R"(name="build_at"><option value="0">Industry setting (station 0)</option></select></label>)"
                  R"(<button class="btn sm">Save</button></form></div></section>)");
}

TEST(ProjectPanel, HeaderNamesThePlaceAndOffersArchiveOrReopen) {
    const Fixture f;
    struct Case {
        bool archived;
        int64_t build_at;
        std::string place, action, label;
    };
    // A build_at of 0 means the project has no place of its own, so the scan's build station is
    // named. A station the scan has no name for falls back to its number. Archiving only swaps the
    // action and label of the first form.
    const Case cases[] = {
        {false, 0, "Build at " + nasty_escaped("Home "), "archive", "Archive"},
        {true, kOther, "Build at Other place", "unarchive", "Reopen"},
        {false, 61000001, "Build at station 61000001", "archive", "Archive"},
    };
    for (const Case& c : cases) {
        domain::Project p = ship_project();
        p.archived = c.archived;
        p.build_at = c.build_at;
        // The cut ends at the delete form, recognised by its onsubmit attribute; the archive form
        // before it has the same start but no such attribute.
        EXPECT_EQ(between(panel(f, p, ship_plan()), "<header>", "<form method=\"post\" action=\"/industry/project\" "
                                                                 "class=\"inline\" onsubmit"),
                  "<h2>" + nasty_escaped("Fleet ") + R"(</h2><span class="sub">)" + c.place +
                      R"(</span><span class="ip-acts"><form method="post" action="/industry/project" class="inline">)" +
                      fields(c.action) + R"(<button class="btn sm">)" + c.label + "</button></form>")
            << c.label << " " << c.build_at;
    }
}

TEST(ProjectPanel, SummaryCountsTreeRowsRunsAndWhatIsLeftToBuy) {
    const Fixture f;
    domain::Project two = ship_project();
    two.targets.push_back({.type_id = kUnpriced, .want = 1});
    domain::BuildPlan nothing_to_make = ship_plan();
    // With no runs left, each made part counts as done, the ship too although only 4 of 10 are
    // covered. With Gamma that makes 4 of 5, and Tritanium stays open because it is bought and 750
    // are missing.
    for (PlanStep& s : nothing_to_make.steps) s.runs = 0;
    struct Case {
        domain::Project project;
        domain::BuildPlan plan;
        std::string want;
    };
    // The five parts are the rows of the tree, so the second target, with a need of 0, adds its
    // name but no part. The runs are the ship's 3 and Alpha's 1.
    const Case cases[] = {
        {ship_project(), ship_plan(),
         "<b>" + nasty_escaped("Ship ") + "</b>: 2 of 5 parts done · 4 runs to build · 750.00K to buy"},
        {two, nothing_to_make,
         "<b>" + nasty_escaped("Ship ") + ", Type 600</b>: 4 of 5 parts done · nothing left to build · 750.00K to buy"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(between(panel(f, c.project, c.plan), R"(<p class="ip-summary">)", "</p>"), c.want);
}

TEST(ProjectPanel, KeyFiguresFollowKindsPurposesAndUnits) {
    const Fixture f;
    const domain::TradeHub odd_hub{.name = kNasty};
    struct Case {
        std::string label;
        std::vector<domain::Target> targets;
        domain::ProjectTotals totals;
        const domain::TradeHub* hub;
        std::string third, fourth, done;
    };
    const auto figure = [](std::string_view title, std::string_view value, std::string_view note) {
        return std::string(R"(<div class="kpi"><h3>)") + std::string(title) + R"(</h3><div class="big">)" +
               std::string(value) + "</div><p>" + std::string(note) + "</p></div>";
    };
    // The third figure is the cost per unit when there is one distinct type, even if it is listed
    // twice, and otherwise the number of kinds. The fourth turns into "Sells for" once a target is
    // for sale, and counts just those: 2 x 1'500'000 = 3.00M, without the kept Alpha. Done is the
    // units less what the project's own targets have left: 10 - 3 = 7, but 3 of 3 when the ship is
    // no target. In the last case 1 - 3 must show as 0, not -2.
    const Case cases[] = {
        {"one kept kind", {{.type_id = kShip, .want = 10}}, kTotals, &domain::kDefaultTradeHub,
         figure("Per unit", "150.00K", "all costs / units wanted"), figure("Sold", "0", "after fees"), "7 / 10"},
        {"same type twice, no units",
         {{.type_id = kAlpha, .want = 0}, {.type_id = kAlpha, .want = 0}},
         {.spent = 5, .units = 0}, &domain::kDefaultTradeHub,
         figure("Per unit", "–", "all costs / units wanted"), figure("Sold", "0", "after fees"), "0 / 0"},
        {"three kinds, nothing to sell",
         {{.type_id = kAlpha, .want = 1}, {.type_id = kBeta, .want = 1}, {.type_id = kGamma, .want = 1}},
         {.revenue = 2'500'000, .units = 3}, &domain::kDefaultTradeHub,
         figure("Targets", "3", "kinds of item"), figure("Sold", "2.50M", "after fees"), "3 / 3"},
        {"a priced sell target",
         {{.type_id = kShip, .want = 2, .purpose = domain::Purpose::sell}, {.type_id = kAlpha, .want = 1}},
         {.units = 3}, &domain::kDefaultTradeHub,
         figure("Targets", "2", "kinds of item"), figure("Sells for", "3.00M", "at Jita lowest ask"), "0 / 3"},
        {"the hub's name is escaped",
         {{.type_id = kShip, .want = 1, .purpose = domain::Purpose::sell}},
         {.units = 1}, &odd_hub,
         figure("Per unit", "0", "all costs / units wanted"),
         figure("Sells for", "1.50M", "at " + std::string(kNastyEscaped) + " lowest ask"), "0 / 1"},
    };
    for (const Case& c : cases) {
        domain::Project p = ship_project();
        p.targets = c.targets;
        EXPECT_EQ(between(panel(f, p, ship_plan(), kPrices, c.totals, *c.hub), R"(<div class="kpis ip-kpis">)",
                          R"(<h3 class="ip-h">Targets)"),
                  figure("Spent", format_short_amount(c.totals.spent), "started jobs + other costs") +
                      figure("To spend", format_short_amount(c.totals.to_spend), "to buy + job fees") + c.third +
                      c.fourth + figure("Done", c.done, "units of the targets") + "</div>")
            << c.label;
    }
}

// Leaves the form open, so the caller adds the control and the closing tag. Both the position and
// the type are posted, because the same type can be a target twice and the type alone wouldn't
// tell the rows apart.
std::string target_form(std::string_view action, size_t i, int64_t type) {
    return R"(<form method="post" action="/industry/project" class="inline">)" + fields(action) +
           R"(<input type="hidden" name="i" value=")" + std::to_string(i) +
           R"("><input type="hidden" name="type" value=")" + std::to_string(type) + R"(">)";
}

TEST(ProjectPanel, TargetRowsTakeMakingAndLeftOffWhatIsWanted) {
    const Fixture f;
    domain::Project p = ship_project();
    p.targets = {{.type_id = kShip, .want = 10},
                 {.type_id = kAlpha, .want = 2, .purpose = domain::Purpose::sell},
                 {.type_id = kShip, .want = 5}};
    struct Case {
        int64_t type, want;
        std::string name, have, making, left;
        bool sell;
    };
    // Have is the wanted number less making and left: 10 - 3 - 3 = 4 for the first ship row.
    // Making and left are looked up by type, so the second ship row repeats them, and 5 - 3 - 3 =
    // -1 has to show as 0. Alpha has nothing left or building, so its 2 count as had and a tick
    // replaces the number.
    const Case cases[] = {
        {kShip, 10, nasty_escaped("Ship "), "4", "3", "<b>3</b>", false},
        {kAlpha, 2, "Alpha", "2", "0", R"(<span class="good">✓</span>)", true},
        {kShip, 5, nasty_escaped("Ship "), "0", "3", "<b>3</b>", false},
    };
    std::string want;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        want += "<tr><td>" + icon(c.type) + " " + c.name + R"(</td><td class="num">)" + target_form("want", i, c.type) +
                R"(<input type="number" name="want" value=")" + std::to_string(c.want) +
                R"~(" min="0" class="ip-want" onchange="this.form.requestSubmit()" aria-label="Want"></form></td>)~"
                R"(<td class="num">)" + c.have + R"(</td><td class="num">)" + c.making + R"(</td><td class="num">)" +
                c.left + "</td><td>" + target_form("purpose", i, c.type) +
                R"~(<select name="purpose" onchange="this.form.requestSubmit()" aria-label="For"><option value="keep")~" +
                (c.sell ? "" : " selected") + R"(>Keep</option><option value="sell")" + (c.sell ? " selected" : "") +
                R"(>Sell</option></select></form></td><td class="num">)" + target_form("remove_target", i, c.type) +
                R"(<button class="mini" title="Remove from the project">×</button></form></td></tr>)";
    }
    EXPECT_EQ(between(panel(f, p, ship_plan()), "<th>For</th><th></th></tr></thead><tbody>", "</tbody>"), want);
}

// Builds one expected row of the build steps. The depth goes into the style variable --d, make
// decides which of the two buttons is marked on, and reset adds the button that returns to the
// rule in Settings, expected only where the step's chosen flag is set.
std::string tree_row(std::string_view cls, int depth, int64_t type, std::string_view name, std::string_view for_text,
                     std::string_view pct, std::string_view have, std::string_view to_do, bool make, bool reset,
                     std::string_view blueprint) {
    std::string out = R"(<tr class=")" + std::string(cls) + R"(" style="--d:)" + std::to_string(depth) +
                      R"("><td class="ip-step">)" + icon(type) + " " + std::string(name) + std::string(for_text) +
                      R"(</td><td><div class="ip-prog"><span style="width:)" + std::string(pct) +
                      R"(%"></span></div><span class="small">)" + std::string(have) + "</span></td><td>" +
                      std::string(to_do) +
                      R"(</td><td><form method="post" action="/industry/project" class="inline ip-seg">)" +
                      fields("choose") + R"(<input type="hidden" name="type" value=")" + std::to_string(type) +
                      R"("><button name="make" value="1" class=")" + (make ? "on" : "") +
                      R"(">Make</button><button name="make" value="0" class=")" + (make ? "" : "on") +
                      R"(">Buy</button>)";
    if (reset) out += R"(<button name="make" value="" title="Back to the rule in Settings" class="ip-reset">↺</button>)";
    return out + R"(</form></td><td class="small">)" + std::string(blueprint) + "</td></tr>";
}

TEST(ProjectPanel, TreeListsEachPartOnceUnderItsFirstParent) {
    const Fixture f;
    const std::string html = panel(f, ship_project(), ship_plan());
    const std::string done = R"(<span class="good">✓ done</span>)";
    // Rows run depth first in recipe order, and a part appears once, where it is first reached.
    // Tritanium therefore stands at depth 2 under Alpha although the ship uses it directly, and
    // its "for" line names both parents; a part with one parent gets no such line. The bar counts
    // what is building as well: (4 + 3) / 10 = 70 %, and 250 of 1,000 give 25 %. Bought parts
    // leave the blueprint cell empty.
    EXPECT_EQ(between(html, "<th>Blueprint</th></tr></thead><tbody>", "</tbody>"),
              tree_row("", 0, kShip, "<b>" + nasty_escaped("Ship ") + "</b>", "", "70", "4 + 3 building / 10",
                       R"(build <b>3</b> runs <span class="muted small">(3 planned)</span>)", true, true,
                       "ME 10 BPO · " + nasty_escaped("Ann ")) +
                  tree_row("", 1, kAlpha, "Alpha", "", "0", "0 / 2", "build <b>1</b> run", true, false,
                           "ME 8 BPC, 7 runs · Bo") +
                  tree_row("ip-done", 2, kGamma, "Gamma", R"(<div class="muted small">for Alpha, Beta</div>)", "100",
                           "5 / 5", done, false, false, "") +
                  tree_row("", 2, kTrit, "Tritanium",
                           R"(<div class="muted small">for )" + nasty_escaped("Ship ") + ", Alpha</div>", "25",
                           "250 / 1,000", R"(buy 750 <span class="muted small">at 1.00K</span>)", false, false, "") +
                  tree_row("ip-done", 1, kBeta, "Beta", "", "100", "2 / 2", done, true, false,
                           R"(<span class="warnc">no blueprint · ME 10</span>)"));
    // The 2 is the number of done rows, Gamma and Beta. It stands in the script as well as in the
    // label, because the script writes the text back when the rows are hidden again.
    EXPECT_EQ(between(html, "building is taken off</span>", "</h3>"),
              R"(<button type="button" class="btn sm ip-donebtn" onclick="var t=document.getElementById('ipTree');)"
              R"(t.classList.toggle('show-done');this.textContent=t.classList.contains('show-done')?'Hide done':)"
              R"('Show done (2)'">Show done (2)</button>)");
}

TEST(ProjectPanel, DeepTreesIndentLikeTheSixthLevelAndNoDoneButtonWithoutDoneRows) {
    Fixture f;
    // Works on a copy of the fixture's tables, which then replaces the one in the context; this
    // has to happen before the panel is rendered.
    auto tables = std::make_shared<ProjectStaticTables>(*f.ctx.tables);
    domain::BuildPlan plan;
    // Builds a chain of nine types, each made from the next. The last, 1008, has no recipe and is
    // bought. Nothing is covered, so no row is done.
    for (int64_t level = 0; level < 9; ++level) {
        const int64_t type = 1000 + level;
        if (level < 8) tables->plan_blueprints[type] = {.materials = {{type + 1, 1}}};
        plan.steps.push_back({.type_id = type, .need = 2, .runs = 2, .make = level < 8});
    }
    f.ctx.tables = tables;
    const domain::Project p{.id = 7, .name = "Deep", .targets = {{.type_id = 1000, .want = 2}}};
    const std::string html = panel(f, p, plan);
    std::vector<std::string> depths;
    // Reads a single digit after each --d:, which is enough because the depth stops at 6.
    for (size_t at = html.find("--d:"); at != std::string::npos; at = html.find("--d:", at + 1))
        depths.push_back(html.substr(at + 4, 1));
    // Levels 7 and 8 still get their rows but share the indent of depth 6.
    EXPECT_EQ(depths, (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "6", "6"}));
    EXPECT_EQ(between(html, "building is taken off</span>", "</h3>"), "");
}

TEST(ProjectPanel, PlanButtonSumsTheRunsNoJobCoversYet) {
    const Fixture f;
    const auto button = [](std::string_view runs) {
        return R"(<form method="post" action="/industry/project" class="inline">)" + fields("plan_jobs") +
               R"(<button class="btn sm primary" title="Split what's left into jobs of at most 36 h and give them )"
               R"(to pilots with free slots">Plan )" + std::string(runs) + " into jobs</button></form>";
    };
    domain::BuildPlan more = ship_plan();
    // Open runs are counted for each step as runs less planned runs, never below 0: 3 - 1 = 2 for
    // the ship and 1 for Alpha make 3. In the unchanged plan the ship's surplus of 2 planned runs
    // must not cancel Alpha's open one, so the button says 1 run.
    more.steps[0].planned_runs = 1;   // 2 of the ship's 3 runs unplanned, plus the module's 1
    domain::BuildPlan covered = ship_plan();
    // Now neither step has an open run, and the button must disappear instead of offering 0 runs.
    covered.steps[1].planned_runs = 1;
    struct Case {
        domain::BuildPlan plan;
        std::string want;
    };
    const Case cases[] = {{ship_plan(), button("1 run")}, {more, button("3 runs")}, {covered, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(between(panel(f, ship_project(), c.plan), "move them to Selling and Sold</span>", "</h3>"), c.want);
}

TEST(ProjectPanel, JobsListOpenOnesByStatusThenIdAndSoldLast) {
    const Fixture f;
    domain::Project p = ship_project();
    // The amount shown after the name is runs times per_run: 3 x 4 = 12.
    const auto job = [](uint64_t id, ProjectStatus s) {
        return domain::Job{.id = id, .type_id = kAlpha, .runs = 3, .status = s, .per_run = 4};
    };
    p.jobs = {job(5, ProjectStatus::sold), job(9, ProjectStatus::planned), job(2, ProjectStatus::done),
              job(3, ProjectStatus::planned)};
    std::string want;
    // Positions in p.jobs in the order the rows must appear: planned 3 and planned 9 by id, then
    // done 2, then sold 5. Job 2 has the lowest id, so sorting by id alone would fail here.
    for (const size_t i : {3u, 1u, 2u, 0u}) {
        const domain::Job& j = p.jobs[i];
        want += "<tr><td>" + icon(kAlpha) + R"( Alpha <span class="muted">x12</span></td><td>)" +
                render_job_pilot_picker(f.ctx, 7, j, "") + R"(</td><td class="num">3</td><td>)" +
                render_job_status_form(7, j, "") + R"(</td><td class="small muted">)" +
                html_escape(job_when_text(f.ctx, j, kNow)) +
                R"(</td><td class="num"><form method="post" action="/industry/project" class="inline">)" +
                fields("job_remove") + R"(<input type="hidden" name="job" value=")" + std::to_string(j.id) +
                R"("><button class="mini" title="Remove this job from the project">×</button></form></td></tr>)";
    }
    const std::string html = panel(f, p, ship_plan());
    EXPECT_EQ(between(html, "<th>When</th><th></th></tr></thead><tbody>", "</tbody>"), want);
    EXPECT_EQ(between(html, R"(<div class="ip-pipe">)", "</div><table>"),
              render_status_counts(domain::kProjectStatuses, p));
}

TEST(ProjectPanel, BuildAtListsAtMostFifteenStockPlacesAndTheProjectsOwn) {
    Fixture f;
    // Place 60000000 + k holds k types; the system and the ship in space are never places.
    for (int64_t k = 1; k <= 17; ++k)
        for (int64_t t = 0; t < k; ++t) f.scan->assets[60'000'000 + k][t + 1] = 1;
    // With 18 types the system holds more than any station in the list, so it would come first if
    // it were let in.
    f.scan->assets[30000142] = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1},
                                {11, 1}, {12, 1}, {13, 1}, {14, 1}, {15, 1}, {16, 1}, {17, 1}, {18, 1}};
    f.scan->assets[kHome] = {{1, 1}};

    std::vector<std::pair<int64_t, int64_t>> choices;
    // Places are ordered by how many types they hold, most first. kHome and 60000001 both hold one
    // type, and the lower id goes first.
    for (int64_t k = 17; k >= 1; --k) choices.emplace_back(60'000'000 + k, k);
    choices.emplace_back(kHome, 1);   // equal counts by id
    EXPECT_EQ(build_place_choices(f.ctx), choices);
    // Without a scan there are no assets to read, so the list is empty.
    EXPECT_EQ(build_place_choices(Fixture(false).ctx), (std::vector<std::pair<int64_t, int64_t>>{}));

    // The 0 option comes first in each case and names the scan's build station, but it is never
    // the one expected to be selected.
    const auto options = [&](int64_t selected, std::vector<int64_t> ids) {
        std::string out = R"(<option value="0">Industry setting ()" + nasty_escaped("Home ") + ")</option>";
        for (int64_t id : ids)
            out += R"(<option value=")" + std::to_string(id) + '"' + (id == selected ? " selected" : "") + ">" +
                   html_escape(station_name_or_id(f.ctx, id)) + "</option>";
        return out;
    };
    std::vector<int64_t> stock;
    // Counting down from 17 to 3 gives the fifteen fullest places; the two that hold fewer types,
    // and kHome, fall outside the limit.
    for (int64_t k = 17; k >= 3; --k) stock.push_back(60'000'000 + k);
    struct Case {
        int64_t build_at;
        std::vector<int64_t> ids;
        int64_t selected;
    };
    // kOther holds no stock and kHome holds too few types, so each can get into the list just by
    // being the place the project builds at.
    std::vector<int64_t> with_own = stock, with_home = stock;
    with_own.push_back(kOther);
    with_home.push_back(kHome);
    const Case cases[] = {
        {kOther, with_own, kOther},           // the own place after the fifteen
        {60'000'010, stock, 60'000'010},      // already listed: marked, not repeated
        {0, with_home, kHome},                // no own place: the build station by id, never the 0 option
    };
    for (const Case& c : cases) {
        domain::Project p = ship_project();
        p.build_at = c.build_at;
        EXPECT_EQ(between(panel(f, p, ship_plan()), R"(<select name="build_at">)", "</select>"),
                  options(c.selected, c.ids))
            << c.build_at;
    }
}

TEST(ProjectPanel, EveryNameFromTheBookScanAndStaticDataIsEscaped) {
    Fixture f;
    domain::Project p = ship_project();
    // A building job tied to a game job shows its pilot as plain text, not as a picker, so this
    // puts Ann's name straight into a table cell.
    p.jobs = {{.id = 1, .type_id = kShip, .runs = 1, .pilot = 11, .status = ProjectStatus::building, .esi_job = 5}};
    // A target for sale brings the "Sells for" figure into the page, and with it the hub's name.
    p.targets.push_back({.type_id = kShip, .want = 1, .purpose = domain::Purpose::sell});
    const domain::TradeHub odd_hub{.name = kNasty};
    const std::string html = panel(f, p, ship_plan(), kPrices, kTotals, odd_hub);
    // Searches the whole page for the raw string, whatever section it might come from. The two
    // checks after it make sure that the names really were printed, since a page that left them
    // out would pass this one as well.
    EXPECT_EQ(html.find(kNasty), std::string::npos);
    EXPECT_NE(html.find(R"(<input name="name" value=")" + nasty_escaped("Fleet ") + R"(" maxlength="80">)"),
              std::string::npos);
    EXPECT_NE(html.find("<td>" + nasty_escaped("Ann ") + "</td>"), std::string::npos) << "the linked job's pilot";
}

}  // namespace
}  // namespace vantrel::app
