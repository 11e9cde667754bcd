/*
 * Compares the HTML of the jobs tab with exact expected text, at a fixed time so that countdowns
 * don't drift. Fixture builds static tables and, if asked, a scan with two pilots in memory; the
 * tests pass its context and hand-made projects to jobs_tab_html or job_when_text, and between()
 * cuts out the table part to compare. The last test goes through a served router instead, over a
 * temporary home without a scan, and looks for the same waiting texts in the responses.
 */
#include "app/industry/jobs_tab.hpp"

#include "app/bin/wiring.hpp"
#include "app/industry/idea_rows.hpp"
#include "app/industry/project_job_widgets.hpp"
#include "app/pagekit/format.hpp"
#include "app/server/workers.hpp"
#include "tests/support/installed_universe.hpp"
#include "tests/support/served_router.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;

constexpr int64_t kRifter = 587, kRifterBp = 691, kJaguar = 11400, kIndustry = 3380, kMassProduction = 3387,
                  kAdvancedMass = 24625;
constexpr double kNow = 1'800'000'000;

// The context keeps shared pointers to the tables and the scan, so a test can change the scan
// through its own handle only before the context is made const.
struct Fixture {
    std::shared_ptr<IndustryScan> scan = std::make_shared<IndustryScan>();
    ProjectContext ctx;

    explicit Fixture(bool with_scan = true) {
        auto t = std::make_shared<ProjectStaticTables>();
        // Jaguar has meta_group 2, the Tech II group; a planned Jaguar job is expected to ask for
        // an invented copy where a planned Rifter job doesn't.
        t->types = {{kRifter, {.name = "Rifter"}}, {kJaguar, {.name = "Jaguar", .meta_group = 2}}};
        t->by_product = {{kRifter, BlueprintMake{.bp_id = kRifterBp, .product_id = kRifter}},
                         {kJaguar, BlueprintMake{.bp_id = 11401, .product_id = kJaguar}}};
        // This is the reverse of by_product, so it has to be computed after that map is filled.
        t->product_by_blueprint = product_by_blueprint(t->by_product);
        ctx.tables = t;
        // Stopping here leaves the tables set but no scan and no pilots, which is the state before
        // the first scan.
        if (!with_scan) return;
        scan->skill_index = {{"Industry", kIndustry},
                             {"Mass Production", kMassProduction},
                             {"Advanced Mass Production", kAdvancedMass}};
        // Mia has one base slot plus 4 and 2 from the two mass production skills, so 7, while 9
        // jobs run: free slots would be -2 without a floor. The name holds angle brackets so that
        // missing HTML escaping shows up.
        scan->pilots.push_back(ScanPilot{.name = "Mia <3>",
                                         .character_id = 11,
                                         .skills = {{kIndustry, 1}, {kMassProduction, 4}, {kAdvancedMass, 2}},
                                         .running_mfg_jobs = 9});
        // Noa has no skills at all: one base slot, but not the Industry skill that building a
        // Rifter needs.
        scan->pilots.push_back(ScanPilot{.name = "Noa", .character_id = 12});
        ctx.scan = scan;
        // The pilots are derived from the scan, so both must have been pushed before this call.
        ctx.pilots = context_pilots(*scan);
    }
};

domain::Job job(uint64_t id, domain::ProjectStatus status, int64_t pilot = 0) {
    return {.id = id, .type_id = kRifter, .runs = 2, .pilot = pilot, .status = status};
}

// Returns the text after the first from up to the next to. A missing from gives an empty string, a
// missing to gives everything up to the end. With "a<b>c</b>" and the two b tags, a is 1 and b is
// 5, so the length is 5 - 1 - 3 = 1 and the result is "c".
std::string between(const std::string& html, std::string_view from, std::string_view to) {
    const size_t a = html.find(from);
    if (a == std::string::npos) return "";
    const size_t b = html.find(to, a + from.size());
    return html.substr(a + from.size(), b == std::string::npos ? std::string::npos : b - a - from.size());
}

TEST(JobsTab, SlotsNeverGoBelowZeroAndPlannedCountsActiveProjectsOnly) {
    using enum domain::ProjectStatus;
    const Fixture f;
    // Planned and Buying jobs count as planned, Building doesn't, so Mia gets 2 and Noa 1. Job 5
    // would make it 3 for Mia if archived projects counted.
    const std::vector<domain::Project> projects = {
        {.id = 1, .name = "A", .jobs = {job(1, planned, 11), job(2, buying, 11), job(3, building, 11), job(4, buying, 12)}},
        {.id = 2, .name = "Old", .archived = true, .jobs = {job(5, planned, 11)}}};
    EXPECT_EQ(between(jobs_tab_html(projects, f.ctx, kNow), "<th class=\"num\">Planned for them</th></tr></thead><tbody>",
                      "</tbody>"),
              "<tr><td>Mia &lt;3&gt;</td><td class=\"num\">7</td><td class=\"num\">9</td><td class=\"num\"><b>0</b></td>"
              "<td class=\"num\">2</td></tr>"
              "<tr><td>Noa</td><td class=\"num\">1</td><td class=\"num\">0</td><td class=\"num\"><b>1</b></td>"
              "<td class=\"num\">1</td></tr>");

    // No projects and no scan together, so a single page shows the empty row of both tables. The
    // colspans must match their column counts, 5 and 6.
    const std::string waiting = jobs_tab_html({}, Fixture(false).ctx, kNow);
    EXPECT_NE(waiting.find("<tbody><tr><td colspan=\"5\" class=\"muted\">Pilots load with the first industry scan."
                           "</td></tr></tbody>"),
              std::string::npos);
    EXPECT_NE(waiting.find("<tbody><tr><td colspan=\"6\" class=\"muted\">No open jobs in your projects.</td></tr>"
                           "</tbody>"),
              std::string::npos);
}

TEST(JobsTab, OpenJobsComeWhatNeedsYouFirstWithControlsThatReturnHere) {
    using enum domain::ProjectStatus;
    const Fixture f;
    domain::Job building_job = job(1, building, 11);
    // The extra 59 seconds check that the countdown is cut to whole minutes: 3 h 7 m, not 3 h 8 m.
    building_job.end = format_utc_datetime(kNow + 3 * 3600 + 7 * 60 + 59);
    domain::Job done_job = job(2, done, 11);
    // The game job id and its "ready" state turn the When text from "in hangar", as for job 10,
    // into "deliver it in game". They also replace the pilot picker with a plain name.
    done_job.esi_job = 900;
    done_job.game = "ready";
    domain::Job selling_job = job(4, selling);
    // 4 runs of 10 make 40 units, hence "25 of 40 sold".
    selling_job.runs = 4;
    selling_job.per_run = 10;
    selling_job.sold = 25;
    const std::vector<domain::Project> projects = {
        {.id = 7, .name = "Fleet & co", .jobs = {building_job, done_job, job(3, planned), selling_job, job(5, sold)}},
        {.id = 8, .name = "Old", .archived = true, .jobs = {job(6, done)}},
        {.id = 9, .name = "B", .jobs = {job(10, done)}}};
    const std::string html = jobs_tab_html(projects, f.ctx, kNow);
    const std::string rows = between(html, "<th>When</th></tr></thead><tbody>", "</tbody>");

    std::vector<std::string> when;
    // Each search starts one character past the last hit, or it would find the same cell forever.
    // The substr makes between() read the cell at that hit rather than the first one.
    for (size_t at = rows.find("<td class=\"small muted\">"); at != std::string::npos;
         at = rows.find("<td class=\"small muted\">", at + 1))
        when.push_back(between(rows.substr(at), "<td class=\"small muted\">", "</td>"));
    // Jobs are ordered by status across projects: job 10 of the last project comes before the
    // planned job 3 of the first.
    EXPECT_EQ(when, (std::vector<std::string>{"deliver it in game", "in hangar", "pick a pilot", "ends in 3 h 7 m",
                                              "25 of 40 sold"}))
        << "Done, Planned, Building, Selling; the Sold job and the archived project's are left out";

    const std::string linked = "<tr><td><a href=\"/industry?tab=projects&amp;p=7\">Fleet &amp; co</a></td><td>" +
                               type_icon_html(kRifter) +
                               " Rifter <span class=\"muted\">x2</span></td><td>Mia &lt;3&gt;</td><td class=\"num\">2"
                               "</td><td>" +
                               render_job_status_form(7, done_job, "jobs") +
                               "</td><td class=\"small muted\">deliver it in game</td></tr>";
    // Matching at the start also proves that the linked Done job is the first row.
    EXPECT_TRUE(rows.starts_with(linked)) << rows;
    // The row above was built with this same function, so a broken form would match itself there.
    // Spelling the form out here closes that gap.
    EXPECT_EQ(render_job_status_form(7, done_job, "jobs"),
              "<form method=\"post\" action=\"/industry/project\" class=\"inline\"><input type=\"hidden\" name=\"p\" "
              "value=\"7\"><input type=\"hidden\" name=\"do\" value=\"job_status\"><input type=\"hidden\" "
              "name=\"from\" value=\"jobs\"><input type=\"hidden\" name=\"job\" value=\"2\"><select name=\"status\" "
              "class=\"ip-st\" data-s=\"Done\" onchange=\"this.form.requestSubmit()\" aria-label=\"Status\">"
              "<option>Planned</option><option>Buying</option><option>Building</option><option selected>Done</option>"
              "<option>Selling</option><option>Sold</option></select></form>");
    // An unlinked job picks among the capable pilots (Noa lacks Industry), its own pilot selected.
    EXPECT_NE(rows.find("<form method=\"post\" action=\"/industry/project\" class=\"inline\"><input type=\"hidden\" "
                        "name=\"p\" value=\"7\"><input type=\"hidden\" name=\"do\" value=\"job_pilot\"><input "
                        "type=\"hidden\" name=\"from\" value=\"jobs\"><input type=\"hidden\" name=\"job\" value=\"1\">"
                        "<select name=\"pilot\" onchange=\"this.form.requestSubmit()\" aria-label=\"Pilot\"><option "
                        "value=\"0\">Nobody yet</option><option value=\"11\" selected>Mia &lt;3&gt; (0 free)</option>"
                        "</select></form>"),
              std::string::npos);
}

TEST(JobsTab, WhenTextsOfPlannedAndBuildingJobs) {
    using enum domain::ProjectStatus;
    const Fixture f;
    struct Case {
        domain::Job job;
        std::string want;
    };
    // No pilot is set either, yet the missing blueprint copy is expected to be named before the
    // missing pilot.
    domain::Job t2 = job(1, planned);
    t2.type_id = kJaguar;
    domain::Job far = job(2, building);
    far.end = format_utc_datetime(kNow + 50 * 3600);
    domain::Job past = job(3, building);
    past.end = format_utc_datetime(kNow - 1);
    domain::Job nobody = job(4, buying);
    // Type 999 is in neither static table, so no pilot counts as able to build it.
    nobody.type_id = 999;
    domain::Job units = job(5, sold);
    // A zero per_run must not turn the total into 0: it is expected to equal the runs, here the
    // largest int64_t, with its digits still grouped.
    units.runs = std::numeric_limits<int64_t>::max();
    units.per_run = 0;
    // A building job without an end time gives an empty text. Job 7 shows that an assigned pilot
    // is enough for "start it in game", even Noa, who lacks the skill.
    const Case cases[] = {{t2, "needs an invented copy"},     {far, "ends in 2 d 2 h"},
                          {past, "finished: deliver it in game"}, {job(6, building), ""},
                          {nobody, "no pilot has the skills"}, {job(7, planned, 12), "start it in game"},
                          {units, "0 of 9,223,372,036,854,775,807 sold"}};
    for (const Case& c : cases) EXPECT_EQ(job_when_text(f.ctx, c.job, kNow), c.want) << c.want;
}

// The whole server with a small static-data file and no scan.
class IndustryTabsServed : public ::testing::Test {
protected:
    // Declared before the server, so the temporary home exists when router() writes into it and is
    // removed only after the server is gone.
    test::TempHome home;

    static Router router() {
        test::write_installed_universe(
            "INSERT INTO type_info VALUES (587, 'Rifter', 25, 'Frigate', 6, 'Ship', NULL, 1, 27289, 1);"
            "INSERT INTO bp_activity VALUES (691, 'manufacturing', 8750, 587, 1);"
            "INSERT INTO bp_materials VALUES (691, 34, 100);");
        // Both resets come before the router is built, so that nothing left by an earlier test is
        // served instead of the file just written.
        reset_industry_state_for_tests();
        reset_project_static_tables_for_tests();
        return MUST(build_router());
    }
    // The body runs before the members are destroyed, so the threads are joined while the server
    // and the home still exist. Only then is the state reset, as a running thread could fill it
    // again.
    ~IndustryTabsServed() override {
        join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 10s);
        reset_industry_state_for_tests();
        reset_project_static_tables_for_tests();
    }
    test::ServedRouter server{router()};
};

TEST_F(IndustryTabsServed, BlueprintsAndJobsTabsWaitForTheFirstScan) {
    ASSERT_TRUE(server.listening());
    struct Case {
        std::string target;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {"/industry?tab=blueprints", {"Blueprints load with the first industry scan (Rescan)."}},
        {"/industry?tab=jobs", {"Pilots load with the first industry scan.", "No open jobs in your projects."}},
    };
    for (const Case& c : cases) {
        // The result is checked before it is dereferenced, since a failed request leaves nothing
        // to read.
        auto r = server.get(c.target);
        ASSERT_TRUE(r) << c.target;
        EXPECT_EQ(r->status, 200) << c.target;
        for (const std::string& part : c.parts) EXPECT_NE(r->body.find(part), std::string::npos) << c.target << r->body;
    }
}

}  // namespace
}  // namespace vantrel::app
