/*
 * Builds a whole Projects tab in memory and returns its HTML, with no database or network set up
 * here. Static tables come first, then a scan of two pilots, then the context that joins them, and
 * last a book of three projects that is rendered with the first one open. The caller's hangars are
 * the one input that varies; the current time also enters, as the scan's time and the page's.
 */
#include "tests/support/projects_tab_fixture.hpp"

#include "app/industry/project_context.hpp"
#include "app/industry/projects_tab.hpp"

#include <ctime>
#include <memory>
#include <span>
#include <vector>

namespace vantrel::test {

namespace {

constexpr int64_t kAna = 90000001, kBen = 90000002;
constexpr int64_t kRifter = 587, kHull = 11399;

}  // namespace

std::string rifter_projects_tab(const ProjectHangars& hangars) {
    auto tables = std::make_shared<app::ProjectStaticTables>();
    tables->types = {
        {kRifter, {.name = "Rifter", .group_name = "Frigate", .category_name = "Ship"}},
        {kHull, {.name = "Rifter Hull Section", .group_name = "Construction Components", .category_name = "Commodity"}},
        {kProjectTritanium, {.name = "Tritanium", .group_name = "Mineral", .category_name = "Material"}},
        {kProjectPyerite, {.name = "Pyerite", .group_name = "Mineral", .category_name = "Material"}}};
    // Materials for one run. Five Rifters take 10 hull sections, so with those built too the plain
    // bill is 5 x 32,000 + 10 x 1,000 = 170,000 Tritanium and 5 x 6,000 + 10 x 250 = 32,500
    // Pyerite, before any saving.
    const std::vector<domain::MaterialLine> rifter = {
        {kHull, 2}, {kProjectTritanium, 32'000}, {kProjectPyerite, 6'000}};
    const std::vector<domain::MaterialLine> hull = {{kProjectTritanium, 1'000}, {kProjectPyerite, 250}};
    tables->by_product = {{kRifter, {.bp_id = 691, .product_id = kRifter, .materials = rifter}},
                          {kHull, {.bp_id = 11398, .product_id = kHull, .materials = hull}}};
    tables->plan_blueprints = {{kRifter, {rifter, 1}}, {kHull, {hull, 1}}};
    // Derived from by_product, so that table must be filled first.
    tables->product_by_blueprint = app::product_by_blueprint(tables->by_product);
    tables->item_names = {{"rifter", kRifter}};

    const double now = static_cast<double>(std::time(nullptr));
    auto scan = std::make_shared<app::IndustryScan>();
    // Skill names lead to the ids that the pilots' skills are keyed by, so the two must agree. Ben
    // has only 3380, which leaves him without the two other skills listed here.
    scan->skill_index = {{"Industry", 3380}, {"Mass Production", 3387}, {"Advanced Mass Production", 24625}};
    scan->pilots = {{.name = "Ana Pilot",
                     .character_id = kAna,
                     .skills = {{3380, 5}, {3387, 5}, {24625, 4}},
                     .running_mfg_jobs = 3},
                    {.name = "Ben Pilot", .character_id = kBen, .skills = {{3380, 4}}}};
    scan->build_station = kProjectBuildStation;
    // The same `now` goes to the sources below, so the scan has no age on the page.
    scan->scanned_at = now;
    scan->assets = hangars;
    scan->names = {{kProjectBuildStation, "Jita IV - Moon 4 - Caldari Navy Assembly Plant"}};
    // The pilots are worked out from the scan, so it has to be complete by this point.
    app::ProjectContext ctx{.scan = scan, .pilots = app::context_pilots(*scan), .tables = tables};
    ctx.settings.make_rule = domain::MakeRule::All;

    domain::Project open{.id = 1,
                         .name = "Rifters for the corp",
                         .created = "2026-01-01",
                         .targets = {{.type_id = kRifter, .want = 5, .purpose = domain::Purpose::sell}}};
    // The building job covers 4 of the 10 hull sections that five Rifters need, and the Rifter job
    // itself is only planned and has no pilot.
    open.jobs = {{.id = 1,
                  .type_id = kHull,
                  .runs = 4,
                  .pilot = kAna,
                  .status = domain::ProjectStatus::building,
                  .fee = 12'000,
                  .material_cost = 300'000},
                 {.id = 2, .type_id = kRifter, .runs = 5, .status = domain::ProjectStatus::planned}};
    open.costs = {{.label = "Blueprint copies", .isk = 1'500'000}};
    // Its target, 24698, is in none of the static tables above.
    const domain::Project stock{
        .id = 2, .name = "Drake stock", .created = "2026-01-02", .targets = {{.type_id = 24698, .want = 2}}};
    const domain::Project old{.id = 3, .name = "Old Merlins", .created = "2026-01-03", .archived = true};
    // next_id stays above the highest project id in the book, 3.
    const domain::Book book{.next_id = 4, .projects = {open, stock, old}};
    const app::ProjectTabSources sources{.buy_hub = kProjectBuildStation,
                                         .market_hub = {.name = "Jita", .station_id = kProjectBuildStation},
                                         .ask =
                                             [](int64_t, std::span<const int64_t> types) {
                                                 domain::PriceMap prices;
                                                 // The hub asked for is ignored: a Rifter costs
                                                 // 650,000 and everything else 6.
                                                 for (int64_t t : types) prices[t] = t == kRifter ? 650'000.0 : 6.0;
                                                 return prices;
                                             },
                                         .now = now};
    // The 1 is the id of the Rifter project, the one shown open.
    return app::projects_tab_html(book, ctx, 1, sources);
}

}  // namespace vantrel::test
