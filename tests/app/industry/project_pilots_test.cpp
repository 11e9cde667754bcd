/*
 * Checks the rows that show which pilots can build a plan's made steps and how many of their
 * manufacturing slots are free. The fixture fills a project context by hand with blueprint tables
 * and, if asked, a scan of three pilots; the tests pass it with a plan and a project to the
 * renderer and compare the text.
 */
#include "app/industry/project_pilots.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vantrel::app {
namespace {

constexpr int64_t kRifter = 587, kSlasher = 585, kIndustry = 3380, kMassProduction = 3387, kAdvancedMass = 24625;

struct Fixture {
    std::shared_ptr<IndustryScan> scan = std::make_shared<IndustryScan>();
    ProjectContext ctx;

    // The tables are set in either case, so a context built with false differs by its missing scan
    // and pilots.
    explicit Fixture(bool with_scan) {
        auto t = std::make_shared<ProjectStaticTables>();
        t->by_product = {{kRifter, BlueprintMake{.bp_id = 691, .product_id = kRifter}},
                         {kSlasher, BlueprintMake{.bp_id = 686, .product_id = kSlasher}}};
        ctx.tables = t;
        if (!with_scan) return;
        scan->skill_index = {{"Industry", kIndustry},
                             {"Mass Production", kMassProduction},
                             {"Advanced Mass Production", kAdvancedMass}};
        // Slots are one plus the levels of both mass production skills: 1 + 4 + 2 = 7, and 2
        // running jobs leave 5 free.
        scan->pilots.push_back(ScanPilot{.name = R"(Zed <b>&"')",
                                         .character_id = 11,
                                         .skills = {{kIndustry, 1}, {kMassProduction, 4}, {kAdvancedMass, 2}},
                                         .running_mfg_jobs = 2});
        scan->pilots.push_back(ScanPilot{.name = "Ann", .character_id = 12, .skills = {{kIndustry, 1}}});
        scan->pilots.push_back(ScanPilot{.name = "Bo", .character_id = 13});   // no Industry: can't build
        ctx.scan = scan;
        // Has to come after the pilots are added, as it works from the scan's contents.
        ctx.pilots = context_pilots(*scan);
    }
};

TEST(ProjectPilots, EachPilotOnceInByteOrderWithTheJobsTheyBuild) {
    const Fixture f(true);
    domain::BuildPlan plan;
    // Zed can build both made steps but must appear once. The scan lists Zed before Ann, so the
    // expected order comes from sorting.
    plan.steps = {{.type_id = kRifter, .make = true}, {.type_id = kSlasher, .make = true},
                  {.type_id = 34, .make = false}};
    domain::Project project;
    // Zed's two building jobs give "2 on this"; Ann's job is still planned and adds nothing to her
    // row.
    project.jobs = {{.id = 1, .type_id = kRifter, .pilot = 11, .status = domain::ProjectStatus::building},
                    {.id = 2, .type_id = kSlasher, .pilot = 11, .status = domain::ProjectStatus::building},
                    {.id = 3, .type_id = kSlasher, .pilot = 12, .status = domain::ProjectStatus::planned}};
    EXPECT_EQ(render_project_pilots(f.ctx, plan, project),
              R"(<div class="fe-row"><span>Ann</span><span>1 of 1 slots free</span></div>)"
              R"(<div class="fe-row"><span>Zed &lt;b&gt;&amp;&quot;&#39;</span><span>5 of 7 slots free · 2 on this</span></div>)");
}

TEST(ProjectPilots, NobodyWithoutScanOrMadeSteps) {
    domain::BuildPlan plan;
    plan.steps = {{.type_id = kRifter, .make = true}};
    EXPECT_EQ(render_project_pilots(Fixture(false).ctx, plan, {}), kNobodyCanBuildText);
    // Here the pilots are able to build, but the plan buys its one item, so the same text appears.
    domain::BuildPlan bought;
    bought.steps = {{.type_id = kRifter, .make = false}};
    EXPECT_EQ(render_project_pilots(Fixture(true).ctx, bought, {}), kNobodyCanBuildText);
}

}  // namespace
}  // namespace vantrel::app
