/*
 * Checks the HTML of the projects tab at two levels. The first group of tests calls the renderer
 * directly with hand-built blueprint tables, an optional scan and a price stub that records what
 * it was asked. The second group requests whole pages from a router that reads a small static-data
 * file and a saved book, with prices coming from a fake HTTP server. In both, string helpers cut
 * out one panel, row block or copy text, so that a test compares only the part it is about. The
 * expected markup is mostly written out exactly, so a deliberate change to the page's HTML has to
 * be repeated here.
 */
#include "app/industry/projects_tab.hpp"

#include "app/bin/wiring.hpp"
#include "app/industry/idea_rows.hpp"
#include "app/industry/industry_settings.hpp"
#include "app/industry/project_pieces.hpp"
#include "app/industry/project_pilots.hpp"
#include "app/industry/project_store.hpp"
#include "app/market/trade_hub_choice.hpp"
#include "app/pagekit/format.hpp"
#include "app/readmodel/prices.hpp"
#include "app/server/workers.hpp"
#include "app/records/settings_values.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/installed_universe.hpp"
#include "tests/support/served_router.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json/parse.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;
using enum domain::ProjectStatus;

// The served tests repeat some of these ids as plain numbers in their SQL and in the fake's
// replies, so changing one here means changing it there too.
constexpr int64_t kRifter = 587, kRifterBp = 691, kHull = 11399, kHullBp = 11398, kTritanium = 34,
                  kCoolant = 9832, kOdd = 9000, kIndustry = 3380, kMassProduction = 3387;
// The price fake further down matches the first two as literal text in the query string. The third
// is the station the scan names as its build station.
constexpr int64_t kBuyHub = 60008494, kMarketHub = 60003760, kBuildStation = 60000004;
// Holds the characters that matter in element text and in quoted attributes. The constant below is
// the same text after escaping, and the two must change together.
constexpr std::string_view kHostile = R"(<b>&"')";
constexpr std::string_view kHostileShown = "&lt;b&gt;&amp;&quot;&#39;";
// Unix seconds, falling on 2027-01-15 in UTC. The scan note test expects exactly that date,
// because the scan is stamped with this value.
constexpr double kNow = 1'800'000'000;

// A Rifter from a hull part and Tritanium, both made when nothing says otherwise;
// one Tritanium-only odd item named to break markup.
struct Fixture {
    // Kept as a pointer to a mutable scan so a test can adjust it after construction. With a scan
    // attached, the context shares this object and sees such changes at render time.
    std::shared_ptr<IndustryScan> scan = std::make_shared<IndustryScan>();
    ProjectContext ctx;

    explicit Fixture(bool with_scan = false) {
        auto t = std::make_shared<ProjectStaticTables>();
        t->types = {{kRifter, {.name = "Rifter", .group_name = "Frigate", .category_name = "Ship"}},
                    {kHull, {.name = "Hull", .group_name = "Construction Components", .category_name = "Commodity"}},
                    {kTritanium, {.name = "Tritanium", .group_name = "Mineral", .category_name = "Material"}},
                    {kCoolant, {.name = "Coolant", .group_name = "Refined", .category_name = "Planetary Commodities"}},
                    {kOdd, {.name = std::string(kHostile), .group_name = "Misc", .category_name = "Commodity"}}};
        // These quantities are the base of most expected figures: one Rifter takes 2 Hull, 12,345
        // Tritanium and 3 odd items, and one Hull takes 10 Tritanium and 4 Coolant. The odd item,
        // Tritanium and Coolant have no blueprint here, so they can only be bought.
        const std::vector<domain::MaterialLine> rifter = {{kHull, 2}, {kTritanium, 12'345}, {kOdd, 3}};
        const std::vector<domain::MaterialLine> hull = {{kTritanium, 10}, {kCoolant, 4}};
        t->by_product = {
            {kRifter, BlueprintMake{.bp_id = kRifterBp, .product_id = kRifter, .materials = rifter}},
            {kHull, BlueprintMake{.bp_id = kHullBp, .product_id = kHull, .materials = hull}}};
        // Repeats the material lists of by_product in the planner's form. Both are built from the
        // same two vectors, which keeps plan and blueprint data in agreement.
        t->plan_blueprints = {{kRifter, {rifter, 1}}, {kHull, {hull, 1}}};
        // Derived from by_product, so that table has to be filled first.
        t->product_by_blueprint = product_by_blueprint(t->by_product);
        ctx.tables = t;
        ctx.settings.make_rule = domain::MakeRule::All;
        // With no material saving the plan shows the blueprint quantities unchanged, so one Rifter
        // needs exactly 12,345 Tritanium.
        ctx.settings.me_unowned = 0;
        // Without a scan the context keeps no scan and no pilots, although the member above still
        // exists. Tests that change the scan therefore have to pass true.
        if (!with_scan) return;
        scan->skill_index = {{"Industry", kIndustry}, {"Mass Production", kMassProduction}};
        // Mass Production 2 on top of the one basic slot gives three slots, and one running job
        // leaves two free. The pilot below has no such skill and gets a single slot. The markup in
        // this name also tests escaping and sort order.
        scan->pilots.push_back(ScanPilot{.name = std::string(kHostile),
                                         .character_id = 11,
                                         .skills = {{kIndustry, 1}, {kMassProduction, 2}},
                                         .running_mfg_jobs = 1});
        scan->pilots.push_back(ScanPilot{.name = "Ann", .character_id = 12, .skills = {{kIndustry, 1}}});
        scan->scanned_at = kNow;
        scan->build_station = kBuildStation;
        // Five notes, one more than the page shows, and one with markup in it, so both the cut-off
        // and the escaping can be seen.
        scan->notes = {"one", "two <b>", "three", "four", "five"};
        ctx.scan = scan;
        // Worked out from the scan as it stands now, so the pilots and the skill index must
        // already be in place.
        ctx.pilots = context_pilots(*scan);
    }
};

// Answers from a fixed table per station and records each ask.
struct PriceStub {
    // A station without an entry behaves like one that sells nothing. A type without a price is
    // left out of the answer instead of being returned as zero.
    std::map<int64_t, domain::PriceMap> at;
    std::vector<std::pair<int64_t, std::vector<int64_t>>> asks;

    // The returned callback holds a pointer to this stub, so the stub must outlive the render
    // call. That is why the tests keep it in a named local variable.
    ProjectTabSources sources() {
        return {.buy_hub = kBuyHub,
                .market_hub = domain::TradeHub{.name = "Jita", .station_id = kMarketHub},
                .ask =
                    [this](int64_t station, std::span<const int64_t> types) {
                        // The span only views the caller's memory, so the ids are copied for
                        // checks made after rendering. Order and duplicates are kept as asked.
                        asks.emplace_back(station, std::vector<int64_t>(types.begin(), types.end()));
                        domain::PriceMap out;
                        for (int64_t t : types)
                            if (auto it = at[station].find(t); it != at[station].end()) out.insert(*it);
                        return out;
                    },
                .now = kNow};
    }
};

// The creation date is built by appending the id to a fixed prefix, which gives a proper date for
// ids 1 to 9 only. Id 3 becomes 2026-01-03.
domain::Project project(uint64_t id, std::string name, std::vector<domain::Target> targets = {}) {
    return {.id = id, .name = std::move(name), .created = "2026-01-0" + std::to_string(id), .targets = std::move(targets)};
}

// Returns the text after the first match of the opening string, up to the next match of the
// closing one. A missing opening string gives a marker text, so a failed comparison says what
// wasn't found. A missing closing string gives everything to the end.
std::string between(const std::string& html, std::string_view from, std::string_view to) {
    const size_t a = html.find(from);
    if (a == std::string::npos) return "<missing " + std::string(from) + ">";
    const size_t b = html.find(to, a + from.size());
    return html.substr(a + from.size(), b == std::string::npos ? std::string::npos : b - a - from.size());
}

// The side panel onwards: the middle panel has tables and figures of its own.
std::string side_of(const std::string& html) {
    const size_t at = html.find(R"(<section class="panel ip-side">)");
    return at == std::string::npos ? "<no side panel>" : html.substr(at);
}

// Finds the view's data-for attribute first and then searches backwards for the data-copy
// attribute before it, so the two must stand side by side in that order. The 11 skipped characters
// are the length of data-copy=" itself. The result is still escaped, as it stands in the
// attribute.
std::string copy_text(const std::string& html, std::string_view view) {
    const std::string tail = fmt::format(R"(" data-for="{}")", view);
    const size_t end = html.find(tail);
    if (end == std::string::npos) return "<missing copy " + std::string(view) + ">";
    const size_t start = html.rfind(R"(data-copy=")", end);
    return html.substr(start + 11, end - start - 11);
}

TEST(ProjectsTab, TheOpenProjectIsTheOneAskedForElseTheFirstActive) {
    domain::Project old_a = project(1, "Old A"), old_b = project(2, "Old B");
    // Must come before the books below, which take copies of these projects.
    old_a.archived = old_b.archived = true;
    const domain::Book archived_only{.projects = {old_a, old_b}};
    const domain::Book mixed{.projects = {old_a, project(3, "Live"), project(4, "Later")}};
    struct Case {
        const domain::Book* book;
        std::optional<int64_t> p;
        std::optional<uint64_t> open;   // none: the start layout
    };
    // An archived project opens only when asked for by id: with only archived ones, p=2 opens
    // project 2, while no id or the unknown 9 gives the start layout. In the mixed book an unknown
    // or negative id falls back to project 3, the first active one, and not to project 1, which
    // comes first but is archived.
    const Case cases[] = {
        {&archived_only, std::nullopt, std::nullopt}, {&archived_only, 2, 2}, {&archived_only, 9, std::nullopt},
        {&mixed, std::nullopt, 3},                    {&mixed, 1, 1},        {&mixed, 4, 4},
        {&mixed, 99, 3},                              {&mixed, -1, 3},
    };
    const Fixture f;
    for (const Case& c : cases) {
        PriceStub prices;
        const std::string html = projects_tab_html(*c.book, f.ctx, c.p, prices.sources());
        const std::string where = fmt::format("p={}", c.p ? std::to_string(*c.p) : "none");
        // The expected list comes from the list renderer itself, so this checks which project is
        // marked open and that the list leads the page, not the list's own markup.
        EXPECT_TRUE(html.starts_with(R"(<div class="ip">)" + render_project_list(c.book->projects, c.open))) << where;
        EXPECT_EQ(html.find(R"(<h2>Start a project</h2>)") != std::string::npos, !c.open) << where;
        EXPECT_EQ(html.find(R"(<section class="panel ip-side">)") != std::string::npos, c.open.has_value()) << where;
        EXPECT_EQ(prices.asks.empty(), !c.open) << where << ": prices are asked only for an open project";
    }
}

TEST(ProjectsTab, StartLayoutExplainsProjectsAndOffersNameSuggestions) {
    domain::Project a = project(1, "A"), b = project(2, "B");
    a.archived = b.archived = true;
    const domain::Book book{.projects = {a, b}};
    PriceStub prices;
    // The temporary fixture lives until the end of this statement, which is long enough because
    // the result is a string of its own.
    const std::string html = projects_tab_html(book, Fixture().ctx, std::nullopt, prices.sources());
    const std::string list = render_project_list(book.projects, std::nullopt);
    EXPECT_NE(list.find(R"(<summary class="muted small">Archived (2)</summary>)"), std::string::npos);
    const std::string start =
        R"(<div class="ip">)" + list +
        R"(<section class="panel ip-main"><header><h2>Start a project</h2></header><div class="scroll body">)"
        R"(<p>Type what you want to build in the box on the left, such as <b>Charon</b>, <b>Charon Blueprint</b> or )"
        R"(<b>Hammerhead II x10</b>, and press New. The project starts with it. Any other text just names an empty )"
        R"(project you add items to.</p><p class="muted">The project works out every step under it, what to make )"
        R"(and what to buy, takes off what your pilots already own, and turns the rest into jobs. Jobs move on by )"
        R"(themselves once you start them in game: Building, then Done. Items you build to sell move to Selling and )"
        R"(Sold as your wallet shows the sales.</p><p class="muted">Looking for something to build? <a )"
        R"(href="/industry?tab=ideas">Ideas</a> ranks what pays at your build station.</p></div></section></div>)"
        R"(<datalist id="ip-types"></datalist><script>)";
    EXPECT_TRUE(html.starts_with(start)) << html;
    EXPECT_TRUE(html.ends_with("</script>"));
    // The suggestions fill options through properties only, and only from the newest request.
    const std::string script = html.substr(start.size());
    // These are plain text searches in the script source. Renaming a variable or changing the
    // spacing there fails the test even when the behaviour stays the same.
    for (std::string_view part : {"input[list=\"ip-types\"]", "createElement('option')", "o.value=", "mine!==seq",
                                  "ctl.abort()", "encodeURIComponent(q)", "},300)", "q.length<2"})
        EXPECT_NE(script.find(part), std::string::npos) << part;
    for (std::string_view markup : {"innerHTML", "outerHTML", "insertAdjacentHTML", "document.write"})
        EXPECT_EQ(script.find(markup), std::string::npos) << markup;
}

// Buying the Hull removes its step, so its 10 Tritanium and 4 Coolant each never enter the list.
// What remains is 2 Hull, 12,345 Tritanium and 3 odd items, in three groups.
TEST(ProjectsTab, ShoppingListGroupsSortsAndCopiesTheOpenProjectsLines) {
    const Fixture f;
    domain::Project p = project(1, "Rifters", {{.type_id = kRifter, .want = 1}});
    p.choices = {{kHull, false}};   // bought: a part to buy, ahead of the minerals
    // Jobs of an item the plan doesn't hold, so they leave its lines alone.
    p.jobs = {{.id = 5, .type_id = kCoolant, .runs = 1, .status = planned},
              {.id = 6, .type_id = kCoolant, .runs = 1, .status = planned},
              {.id = 7, .type_id = kCoolant, .runs = 1, .status = done}};
    const domain::Book book{.projects = {p}};
    PriceStub prices;
    // Only Tritanium has a price: 12,345 at 4.0 is 49,380, shown as 49.38K. Hull and the odd item
    // have none, which leaves their price titles empty and gives the count of 2 in the note.
    prices.at[kBuyHub] = {{kTritanium, 4.0}};
    const std::string html = projects_tab_html(book, f.ctx, std::nullopt, prices.sources());

    EXPECT_NE(html.find(R"(<a class="ip-proj on" href="/industry?tab=projects&amp;p=1"><b>Rifters</b>)"
                        R"(<span class="muted small">1 of 3 jobs done</span><span class="ip-pips">)"
                        R"(<i class="s-planned" style="flex:2" title="2 Planned"></i>)"
                        R"(<i class="s-done" style="flex:1" title="1 Done"></i></span></a>)"),
              std::string::npos);
    const std::string rows = between(side_of(html), "<tbody>", "</tbody></table><p class=\"muted small\">");
    // The group rows carry the same buy and haul flags as their lines. The row saying there is
    // nothing to haul is part of the table even while there are lines to buy, marked for the haul
    // view only.
    EXPECT_EQ(rows,
              R"(<tr class="ip-grp" data-buy="1" data-haul="0"><td colspan="5">Parts to buy</td></tr>)"
              R"(<tr data-buy="1" data-haul="0"><td title="Hull">)" + type_icon_html(kHull) +
                  R"( Hull</td><td class="num">2</td><td class="num">0</td><td class="num"></td>)"
                  R"(<td class="num" title=""><b>2</b></td></tr>)"
                  R"(<tr class="ip-grp" data-buy="1" data-haul="0"><td colspan="5">Minerals</td></tr>)"
                  R"(<tr data-buy="1" data-haul="0"><td title="Tritanium">)" + type_icon_html(kTritanium) +
                  R"( Tritanium</td><td class="num"><span title="12,345">12.3K</span></td><td class="num">0</td>)"
                  R"(<td class="num"></td><td class="num" title="49.38K at the hub"><b><span title="12,345">12.3K)"
                  R"(</span></b></td></tr>)"
                  R"(<tr class="ip-grp" data-buy="1" data-haul="0"><td colspan="5">Other</td></tr>)"
                  R"(<tr data-buy="1" data-haul="0"><td title=")" + std::string(kHostileShown) + R"(">)" +
                  type_icon_html(kOdd) + " " + std::string(kHostileShown) +
                  R"(</td><td class="num">3</td><td class="num">0</td><td class="num"></td>)"
                  R"(<td class="num" title=""><b>3</b></td></tr>)"
                  R"(<tr class="ip-none" data-buy="0" data-haul="1"><td colspan="5" class="muted">Nothing to haul.</td></tr>)");
    // The copied text uses the full number without separators, 12345, where the table shows the
    // short 12.3K.
    EXPECT_EQ(copy_text(side_of(html), "buy"), "Hull 2\nTritanium 12345\n" + std::string(kHostileShown) + " 3");
    // Nothing is owned elsewhere and waiting to be hauled, so the full list equals the buy list
    // and the haul text is empty.
    EXPECT_EQ(copy_text(side_of(html), "all"), copy_text(side_of(html), "buy"));
    EXPECT_EQ(copy_text(side_of(html), "haul"), "");
    EXPECT_EQ(between(side_of(html), "</tbody></table><p class=\"muted small\">", "</p>"),
              std::string(kNoScanNoteText) + " 2 item(s) have no seller at the hubs and are left out of the ISK.");
}

TEST(ProjectsTab, WithoutBuyLinesNothingToBuyAndEmptyCopyTexts) {
    const Fixture f;
    const domain::Book book{.projects = {project(1, "Empty")}};
    PriceStub prices;
    const std::string html = projects_tab_html(book, f.ctx, 1, prices.sources());
    EXPECT_EQ(between(side_of(html), "<tbody>", "</tbody>"), R"(<tr><td colspan="5" class="muted">Nothing to buy.</td></tr>)");
    for (std::string_view view : {"buy", "all", "haul"}) EXPECT_EQ(copy_text(side_of(html), view), "") << view;
    // The buy hub is still asked once, with an empty list.
    EXPECT_TRUE(prices.asks.size() == 1 && prices.asks[0].second.empty())
        << "no buy lines, jobs or targets: the market hub isn't asked";
}

// Two targets of the same item add up to 3 Rifters, so the plan needs 6 Hull, 37,035 Tritanium and
// 9 odd items. The first ask covers the lines to buy and the job's item. The second covers what
// the first left unpriced, plus the targets.
TEST(ProjectsTab, PricesAreAskedAtMostTwiceAndShared) {
    const Fixture f;
    // Hull bought, so the lines are Hull, Tritanium and the odd item; a job of Coolant is priced too.
    domain::Project p = project(1, "Rifters", {{.type_id = kRifter, .want = 2}, {.type_id = kRifter, .want = 1}});
    p.choices = {{kHull, false}};
    p.jobs = {{.id = 5, .type_id = kCoolant, .runs = 1, .status = planned}};
    const domain::Book book{.projects = {p}};
    PriceStub prices;
    prices.at[kBuyHub] = {{kTritanium, 4.0}};
    prices.at[kMarketHub] = {{kHull, 1'000.0}, {kTritanium, 99.0}, {kRifter, 2'000'000.0}};
    const std::string html = projects_tab_html(book, f.ctx, std::nullopt, prices.sources());
    // Stops the test here on a wrong count, because the lines below index both entries.
    ASSERT_EQ(prices.asks.size(), 2u);
    EXPECT_EQ(prices.asks[0].first, kBuyHub);
    EXPECT_EQ(prices.asks[1].first, kMarketHub);
    // Takes the list by value and sorts the copy, so the order in which ids are asked doesn't
    // matter but duplicates do.
    auto sorted = [](std::vector<int64_t> v) {
        std::ranges::sort(v);
        return v;
    };
    EXPECT_EQ(sorted(prices.asks[0].second), (std::vector<int64_t>{kTritanium, kOdd, kCoolant, kHull}));
    // Rifter appears twice because the target ids are passed on one per target, without merging.
    // Tritanium is absent because the buy hub had already priced it, so the 99.0 at the market hub
    // is never used.
    EXPECT_EQ(sorted(prices.asks[1].second), (std::vector<int64_t>{kRifter, kRifter, kOdd, kCoolant, kHull}));
    // The buy hub's price stands; the hub only fills the gap.
    EXPECT_EQ(between(side_of(html), "Still to buy</span><span>", "</span>"), format_short_amount(6 * 1'000.0 + 3 * 12'345 * 4.0));
    EXPECT_NE(html.find(R"(title="6.00K at the hub")"), std::string::npos);
    // Only the odd item counts as missing. Coolant has no price either, but it belongs to a job
    // and isn't a line to buy. The leading space keeps a count such as 11 from matching.
    EXPECT_NE(html.find(" 1 item(s) have no seller at the hubs"), std::string::npos);
}

// Three odd items at a third of 500,000 come to 500,000 still to buy. With the 1,000,000 already
// spent the total is 1.50M, and divided by the 3 wanted that is 500.00K each.
TEST(ProjectsTab, TotalAndEachFromSpentAndStillToSpend) {
    const Fixture f;
    domain::Project p = project(1, "Odd", {{.type_id = kOdd, .want = 3}});
    p.costs = {{.label = std::string(kHostile), .isk = 1'000'000}};
    const domain::Book book{.projects = {p}};
    PriceStub prices;
    prices.at[kBuyHub] = {{kOdd, 500'000.0 / 3}};
    const std::string html = projects_tab_html(book, f.ctx, std::nullopt, prices.sources());
    EXPECT_EQ(between(side_of(html), R"(<div class="fe-row ip-total"><span>Total</span><span>)", "</span></div>"),
              "1.50M · 500.00K each");
    EXPECT_EQ(html.find("Sold so far"), std::string::npos);
}

TEST(ProjectsTab, JobFeesToComeUseTheGamesAdjustedPricesAtTheBuildPlace) {
    Fixture f(true);
    // The price stub of this test stays empty, so fees can only come out right if they use these
    // prices from the scan. The fixture isn't const and the context shares its scan, so the values
    // set here reach the page.
    f.scan->adjusted_prices = {{kTritanium, 2.0}, {kHull, 100.0}, {kOdd, 1.0}, {kCoolant, 5.0}};
    f.scan->cost_index = 0.05;
    f.scan->facility_tax = 0.1;
    f.scan->structure = {.material = 1.0, .time = 1.0, .cost = 1.0};
    domain::Project p = project(1, "Rifters", {{.type_id = kRifter, .want = 1}});
    // This started job covers one of the two Hulls the Rifter needs, which leaves a single Hull
    // run to pay for. Its own fee and material cost appear as already spent: 70, and 1,234 as
    // 1.23K.
    p.jobs = {{.id = 5, .type_id = kHull, .runs = 1, .status = building, .fee = 70, .material_cost = 1'234}};
    const domain::Book book{.projects = {p}};
    PriceStub prices;
    const std::string html = projects_tab_html(book, f.ctx, std::nullopt, prices.sources());
    // One Rifter run and one more Hull run (one of the two is building) are still to start.
    const double rifter_value = 2 * 100.0 + 12'345 * 2.0 + 3 * 1.0, hull_value = 10 * 2.0 + 4 * 5.0;
    const double fees = domain::job_install_cost(rifter_value, 0.05, 0.0, 0.1) +
                        domain::job_install_cost(hull_value, 0.05, 0.0, 0.1);
    EXPECT_EQ(between(side_of(html), "Job fees to come</span><span>", "</span>"), format_short_amount(fees));
    EXPECT_EQ(between(side_of(html), "Materials of started jobs</span><span>", "</span>"), "1.23K");
    EXPECT_EQ(between(side_of(html), "Job fees paid</span><span>", "</span>"), "70");
}

TEST(ProjectsTab, ScanNoteGivesTheScanDateTheAwayPlaceAndFourNotes) {
    test::TempHome home;   // an away place looks its system up in the (missing) static data
    const Fixture f(true);
    struct Case {
        int64_t build_at;
        std::string want;
    };
    const std::string notes = " one two &lt;b&gt; three four";
    // A build place of 0 reads the same as the scan's own build station, so neither shows the away
    // text. Any other station adds it between the date and the notes.
    const Case cases[] = {
        {0, "Hangars and blueprints as of 2027-01-15 (Rescan to refresh)." + notes},
        {kBuildStation, "Hangars and blueprints as of 2027-01-15 (Rescan to refresh)." + notes},
        {60003760, "Hangars and blueprints as of 2027-01-15 (Rescan to refresh)." + std::string(kAwayPlaceNoteText) +
                       notes},
    };
    for (const Case& c : cases) {
        domain::Project p = project(1, "P");
        p.build_at = c.build_at;
        PriceStub prices;
        const std::string html = projects_tab_html({.projects = {p}}, f.ctx, std::nullopt, prices.sources());
        EXPECT_EQ(between(side_of(html), "</tbody></table><p class=\"muted small\">", "</p>"), c.want) << c.build_at;
    }
}

// Both pilots have the skill for the Rifter step and the Hull step, so listing them per step would
// show each name twice.
TEST(ProjectsTab, PilotsAbleToBuildSeveralStepsAreListedOnce) {
    const Fixture f(true);
    const domain::Book book{.projects = {project(1, "Rifters", {{.type_id = kRifter, .want = 1}})}};
    PriceStub prices;
    const std::string html = projects_tab_html(book, f.ctx, std::nullopt, prices.sources());
    EXPECT_EQ(between(side_of(html), R"(<h3 class="ip-h">Pilots who can build it</h3>)", "</section>"),
              R"(<div class="fe-row"><span>)" + std::string(kHostileShown) +
                  R"(</span><span>2 of 3 slots free</span></div>)"
                  R"(<div class="fe-row"><span>Ann</span><span>1 of 1 slots free</span></div></div>)")
        << "in byte order of the plain names: '<' before 'A'";
    PriceStub again;
    const std::string no_scan = projects_tab_html(book, Fixture().ctx, std::nullopt, again.sources());
    EXPECT_EQ(between(side_of(no_scan), R"(<h3 class="ip-h">Pilots who can build it</h3>)", "</div></section>"),
              kNobodyCanBuildText);
}

TEST(ProjectsTab, TextsFromTheBookScanAndStaticDataAreEscapedEverywhere) {
    const Fixture f(true);
    domain::Project p = project(1, std::string(kHostile), {{.type_id = kRifter, .want = 1}});
    p.costs = {{.label = std::string(kHostile), .isk = 5}};
    p.notes = std::string(kHostile);
    const domain::Book book{.projects = {p, project(2, std::string(kHostile))}};
    PriceStub prices;
    const std::string html = projects_tab_html(book, f.ctx, std::nullopt, prices.sources());
    // Absence of the raw text alone would also hold if the page dropped these texts entirely, so
    // the count below proves they are shown in escaped form.
    EXPECT_EQ(html.find(kHostile), std::string::npos);
    size_t shown = 0;
    for (size_t at = html.find(kHostileShown); at != std::string::npos; at = html.find(kHostileShown, at + 1)) ++shown;
    // Two list rows, the cost row and its form, the shopping line (title, text), its copy texts and the pilot.
    EXPECT_GE(shown, 9u);
}

// The whole server over a small static-data file, the book in the user database
// and Fuzzwork played by a fake.
class ProjectsTabServed : public ::testing::Test {
protected:
    test::TempHome home;
    test::HttpFake fuzzwork;
    // Read by the fake on every request, so a test can switch it between two page loads.
    std::string mode = "priced";   // or "down"

    // Prices, industry state and static tables outlive a single test in the process, so they are
    // cleared before the first request. The address of the fake is set before any page can ask for
    // prices.
    ProjectsTabServed() {
        home.set_env(std::string(kFuzzworkBaseVar), fuzzwork.base_url());
        reset_prices_for_tests();
        reset_industry_state_for_tests();
        reset_project_static_tables_for_tests();
        // The reply depends on the station in the query and ignores which types were asked.
        // Pyerite sells only at the second station and Coolant at neither, so every priced run has
        // a gap.
        fuzzwork.on("GET", "/aggregates/", [this](const test::FakeRequest& r) {
            if (mode == "down") return test::FakeReply::text(503, "busy");
            // Numbers are sent as quoted strings inside the JSON, and the doubled braces are how
            // the format string writes single ones.
            auto record = [](double min, int orders) {
                return fmt::format(R"({{"sell":{{"min":"{}","orderCount":"{}"}},"buy":{{"max":"0"}}}})", min, orders);
            };
            // The first entry writes the opening brace and the return adds the closing one, so
            // each branch has to add at least one type for the JSON to be valid.
            std::string body;
            auto add = [&](int64_t type, double min, int orders) {
                body += fmt::format("{}\"{}\":{}", body.empty() ? "{" : ",", type, record(min, orders));
            };
            if (r.query.find("station=60008494") != std::string::npos) {   // Amarr
                add(kTritanium, 5, 10);
            } else if (r.query.find("station=60003760") != std::string::npos) {   // Jita
                add(35, 10, 3);
                add(kRifter, 1'000'000, 1);
            } else {   // a station it doesn't track: every asked type, with nothing on sale
                // The explicit type on 35 is needed because all elements of a braced list in a
                // range-for must share one type. Zero price with zero orders has to be read as no
                // seller, not as free goods.
                for (int64_t type : {kTritanium, int64_t{35}, kCoolant, kRifter}) add(type, 0, 0);
            }
            return test::FakeReply::json(200, body + "}");
        });
    }
    ~ProjectsTabServed() override {
        // Threads are joined before the resets so that none is still using the state being
        // cleared. The router member still exists at this point, because members are destroyed
        // after this body.
        join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 10s);
        reset_industry_state_for_tests();
        reset_project_static_tables_for_tests();
        reset_prices_for_tests();
    }

    // Run 691 makes one Rifter from 1,000 Tritanium, 500 Pyerite and 10 Coolant. A test that wants
    // the error page simply doesn't call this.
    static void write_universe() {
        test::write_installed_universe(
            "INSERT INTO type_info VALUES (587, 'Rifter', 25, 'Frigate', 6, 'Ship', NULL, 1, 27289, 1);"
            "INSERT INTO type_info VALUES (34, 'Tritanium', 18, 'Mineral', 4, 'Material', NULL, 1, 0.01, 1);"
            "INSERT INTO type_info VALUES (35, 'Pyerite', 18, 'Mineral', 4, 'Material', NULL, 1, 0.01, 1);"
            "INSERT INTO type_info VALUES (9832, 'Coolant', 1034, 'Refined Commodities', 43, "
            "'Planetary Commodities', NULL, 1, 0.75, 1);"
            "INSERT INTO bp_activity VALUES (691, 'manufacturing', 8750, 587, 1);"
            "INSERT INTO bp_materials VALUES (691, 34, 1000);"
            "INSERT INTO bp_materials VALUES (691, 35, 500);"
            "INSERT INTO bp_materials VALUES (691, 9832, 10);");
    }
    // A failed assertion here ends only this helper, and the calling test carries on. The macro
    // also requires the function to return void.
    static void save_book(const domain::Book& book) { ASSERT_TRUE(save_project_book(book)); }

    std::string page(std::string_view target) {
        auto r = server().get(target);
        if (!r) return "<no answer>";
        EXPECT_EQ(r->status, 200) << target;
        return r->body;
    }
    // Built on first use, so a test can write its static data and book beforehand. Later calls
    // reuse the same router.
    test::ServedRouter& server() {
        if (!served) served = std::make_unique<test::ServedRouter>(MUST(build_router()));
        return *served;
    }
    // Declared last and therefore destroyed first, while the fake server and the temporary home
    // still exist.
    std::unique_ptr<test::ServedRouter> served;
};

TEST_F(ProjectsTabServed, WithoutStaticDataOnlyTheErrorPanel) {
    const std::string body = page("/industry?tab=projects");
    EXPECT_NE(body.find(R"(<section class="panel"><div class="body"><p class="bad">EVE&#39;s item data isn&#39;t )"
                        R"(downloaded yet. It downloads on start (see the status bar), or press Download star map on )"
                        R"(EVE access.</p></div></section>)"),
              std::string::npos)
        << body;
    EXPECT_EQ(body.find(R"(<div class="ip">)"), std::string::npos);
}

TEST_F(ProjectsTabServed, TheTabChoosesItsProjectFromTheQuery) {
    write_universe();
    EXPECT_NE(page("/industry").find("<h2>Start a project</h2>"), std::string::npos) << "the default tab";
    const std::string empty = page("/industry?tab=projects");
    EXPECT_NE(empty.find("<h2>Start a project</h2>"), std::string::npos);
    EXPECT_NE(empty.find(R"(<datalist id="ip-types"></datalist>)"), std::string::npos);

    domain::Project a = project(1, "First old"), b = project(2, "Second old");
    a.archived = b.archived = true;
    // The router is already running when the book is saved, so the next page also proves that a
    // request picks up the new book. The next id stays above the ids in use.
    save_book({.next_id = 3, .projects = {a, b}});
    const std::string archived = page("/industry?tab=projects");
    EXPECT_NE(archived.find("<h2>Start a project</h2>"), std::string::npos);
    EXPECT_NE(archived.find(R"(<summary class="muted small">Archived (2)</summary>)"), std::string::npos);
    const std::string opened = page("/industry?tab=projects&p=2");
    EXPECT_NE(opened.find(R"(<a class="ip-proj on" href="/industry?tab=projects&amp;p=2"><b>Second old</b>)"),
              std::string::npos);
    EXPECT_NE(opened.find(R"(<section class="panel ip-side">)"), std::string::npos);

    save_book({.next_id = 5, .projects = {a, project(3, "Live"), project(4, "Later")}});
    const std::string unknown = page("/industry?tab=projects&p=77");
    EXPECT_NE(unknown.find(R"(<a class="ip-proj on" href="/industry?tab=projects&amp;p=3"><b>Live</b>)"),
              std::string::npos);
}

TEST_F(ProjectsTabServed, HubPricesFillTheListAndMissingOnesAreCounted) {
    write_universe();
    domain::Project p = project(1, "Rifters", {{.type_id = kRifter, .want = 1}});
    // Forces the Rifter to be made, so its materials become the lines to buy whatever the default
    // rule says.
    p.choices = {{kRifter, true}};
    save_book({.next_id = 2, .projects = {p}});
    // Unowned blueprints build at ME 10: 900 Tritanium, 450 Pyerite and 9 Coolant.
    struct Case {
        std::string mode;
        int64_t buy_hub;
        std::string still_to_buy;
        std::string note;
        size_t requests;
    };
    // At the first hub 900 Tritanium at 5 gives 4,500 and the market hub fills in 450 Pyerite at
    // 10 for another 4,500, so 9.00K with Coolant missing. At the second hub nothing is on sale,
    // so only the Pyerite counts. With the service down all three lines are missing, yet the page
    // is still served after one request per hub.
    const Case cases[] = {
        {"priced", 60008494, "9.00K", " 1 item(s) have no seller", 2},
        {"priced", 60004588, "4.50K", " 2 item(s) have no seller", 2},
        {"down", 60008494, "0", " 3 item(s) have no seller", 2},
    };
    for (const Case& c : cases) {
        mode = c.mode;
        // Prices kept from the previous case would otherwise answer this one and change both the
        // sum and the number of requests.
        reset_prices_for_tests();
        ASSERT_TRUE(settings_set("industry", boost::json::parse(fmt::format(R"({{"buy_hub":{}}})", c.buy_hub))));
        // The fake counts over the whole test, so each case compares against its own starting
        // value.
        const size_t before = fuzzwork.count("GET", "/aggregates/");
        const std::string body = page("/industry?tab=projects");
        const std::string where = c.mode + " at " + std::to_string(c.buy_hub);
        EXPECT_EQ(between(side_of(body), "Still to buy</span><span>", "</span>"), c.still_to_buy) << where;
        EXPECT_NE(body.find(c.note + " at the hubs and are left out of the ISK."), std::string::npos) << where;
        EXPECT_EQ(fuzzwork.count("GET", "/aggregates/") - before, c.requests) << where;
    }
}

}  // namespace
}  // namespace vantrel::app
