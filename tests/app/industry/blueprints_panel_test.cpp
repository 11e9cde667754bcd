/*
 * Compares the HTML of the blueprints panel, character by character, with rows built by small
 * helpers here. A fixture of two pilots and two known products passes through
 * blueprints_panel_html, which groups equal blueprints per pilot, leaves out those without a known
 * product, and offers a form for adding the product to an active project. The helpers repeat the
 * panel's markup, so a change to that markup has to be made here as well.
 */
#include "app/industry/blueprints_panel.hpp"

#include "app/industry/idea_rows.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vantrel::app {
namespace {

// kLootBp is left out of the tables below on purpose: it stands for an owned blueprint that makes
// nothing known.
constexpr int64_t kRifter = 587, kRifterBp = 691, kPlate = 700, kPlateBp = 701, kLootBp = 801;

std::shared_ptr<const ProjectStaticTables> tables() {
    auto t = std::make_shared<ProjectStaticTables>();
    t->types = {{kRifter, {.name = "Rifter"}}, {kPlate, {.name = "Plate"}}};
    t->by_product = {{kRifter, BlueprintMake{.bp_id = kRifterBp, .product_id = kRifter, .product_qty = 1}},
                     {kPlate, BlueprintMake{.bp_id = kPlateBp, .product_id = kPlate, .product_qty = 10}}};
    // Derived from by_product, so the lookup from blueprint to product can't disagree with the one
    // from product to blueprint.
    t->product_by_blueprint = product_by_blueprint(t->by_product);
    return t;
}

// Runs of -1 mark an original; a positive number is what is left on a copy.
OwnedBlueprint bp(int64_t type, int64_t runs, int32_t me, int32_t te) {
    return {.type_id = type, .runs = runs, .me = me, .te = te};
}

ProjectContext context() {
    auto scan = std::make_shared<IndustryScan>();
    const OwnedBlueprint copy = bp(kRifterBp, 10, 10, 20);
    // Ann's three equal copies are spread among other blueprints, so grouping can't rely on equal
    // ones being neighbours.
    scan->pilots.push_back(ScanPilot{.name = "Ann", .blueprints = {copy, bp(kRifterBp, -1, 8, 4), copy,
                                                                  bp(kLootBp, -1, 0, 0), bp(kPlateBp, 1, 0, 0), copy}});
    // The same copies under a second pilot must give a second row and not add up to six. The & in
    // the name checks escaping.
    scan->pilots.push_back(ScanPilot{.name = "Ben & co", .blueprints = {copy, copy, copy}});
    return ProjectContext{.scan = scan, .tables = tables()};
}

domain::Project project(uint64_t id, std::string name, bool archived, int64_t target) {
    return {.id = id, .name = std::move(name), .archived = archived, .targets = {{.type_id = target, .want = 1}}};
}

// Name, badge, pilot and form go in as they are, so a caller passes text that is already escaped,
// such as "Ben &amp; co".
std::string row(int64_t product, std::string_view name, std::string_view badge, std::string_view pilot,
                std::string_view kind, int me, int te, std::string_view add) {
    return "<tr><td>" + type_icon_html(product) + " " + std::string(name) + std::string(badge) + "</td><td>" +
           std::string(pilot) + "</td><td>" + std::string(kind) + "</td><td class=\"num\">" + std::to_string(me) +
           "</td><td class=\"num\">" + std::to_string(te) + "</td><td>" + std::string(add) + "</td></tr>";
}

// The one option is project 5, the active one, with its name escaped. The units start at what one
// run makes: 10 for the plate, 1 for the Rifter.
std::string add_form(int64_t product, int want) {
    return "<form method=\"post\" action=\"/industry/project\" class=\"ip-addto\"><input type=\"hidden\" name=\"do\" "
           "value=\"add_to\"><input type=\"hidden\" name=\"type\" value=\"" +
           std::to_string(product) +
           "\"><select name=\"p\" aria-label=\"Project\"><option value=\"5\">Fleet &lt;1&gt;</option></select><input "
           "type=\"number\" name=\"want\" value=\"" +
           std::to_string(want) +
           "\" min=\"1\" class=\"ip-want\" aria-label=\"Units\"><button class=\"btn sm\">Add</button></form>";
}

constexpr std::string_view kHead =
    "<section class=\"panel ip-bps\"><header><h2>Your blueprints</h2><span class=\"sub\">every pilot's, from the last "
    "scan; Add puts the product in a project</span></header><div class=\"scroll\"><table class=\"sortable\"><thead><tr>"
    "<th>Makes</th><th>Pilot</th><th>Kind</th><th class=\"num\">ME</th><th class=\"num\">TE</th><th "
    "class=\"nosort\"></th></tr></thead><tbody>";
constexpr std::string_view kTail = "</tbody></table></div></section>";

TEST(BlueprintsPanel, GroupsPerPilotMarksActiveTargetsAndSortsByProduct) {
    const std::vector<domain::Project> projects = {project(5, "Fleet <1>", false, kPlate),
                                                   project(6, "Old", true, kRifter)};
    const std::string in_project = " <span class=\"badge\">in a project</span>";
    // Plate sorts before Rifter by product name, although its blueprint comes late in the scan.
    // Within Rifter, Ann's rows come before Ben's, and her copies at ME 10 before her original at
    // ME 8. The loot blueprint gives no row.
    EXPECT_EQ(blueprints_panel_html(projects, context()),
              std::string(kHead) + row(kPlate, "Plate", in_project, "Ann", "Copy, 1 run", 0, 0, add_form(kPlate, 10)) +
                  row(kRifter, "Rifter", "", "Ann", "3 copies, 10 runs each", 10, 20, add_form(kRifter, 1)) +
                  row(kRifter, "Rifter", "", "Ann", "Original", 8, 4, add_form(kRifter, 1)) +
                  row(kRifter, "Rifter", "", "Ben &amp; co", "3 copies, 10 runs each", 10, 20, add_form(kRifter, 1)) +
                  std::string(kTail));

    // Only an archived project: no badge and no form.
    const std::string archived = blueprints_panel_html(std::vector{project(6, "Old", true, kPlate)}, context());
    // The archived project does target the plate, yet it earns no badge, and with no active
    // project to add to, the last cell stays empty.
    EXPECT_NE(archived.find(row(kPlate, "Plate", "", "Ann", "Copy, 1 run", 0, 0, "")), std::string::npos);
}

TEST(BlueprintsPanel, WaitingWithoutAScanAndASentenceWithoutBlueprints) {
    EXPECT_EQ(blueprints_panel_html({}, ProjectContext{.tables = tables()}), kBlueprintsWaitingPanel);

    auto scan = std::make_shared<IndustryScan>();
    // Both blueprints lack a known product, so the table keeps its head and shows one sentence
    // across all six columns. That differs from a missing scan, which gives the waiting panel.
    scan->pilots.push_back(ScanPilot{.name = "Ann", .blueprints = {bp(kLootBp, -1, 0, 0), bp(kLootBp, -1, 0, 0)}});
    EXPECT_EQ(blueprints_panel_html({}, ProjectContext{.scan = scan, .tables = tables()}),
              std::string(kHead) +
                  "<tr><td colspan=\"6\" class=\"muted\">None of your pilots owns a manufacturing blueprint.</td></tr>" +
                  std::string(kTail));
    EXPECT_EQ(project_context_failure_html("no <data>"), "<p class=\"bad\">no &lt;data&gt;</p>");
}

}  // namespace
}  // namespace vantrel::app
