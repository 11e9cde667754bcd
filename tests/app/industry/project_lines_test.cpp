/*
 * Checks the small renderers and converters behind the industry page's project and lab lists:
 * project links with their status pips, lab system rows, select options, joined HTML pieces and
 * running job bars. The renderers take an output string from the caller, and several checks start
 * with text already in it to show that they append. Expected markup is written out by hand, with
 * one hostile string standing in for names that come from outside.
 */
#include "app/industry/project_lines.hpp"

#include "domain/trade/dates.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::app {
namespace {

using domain::ProjectStatus;

// Holds the five characters that HTML escaping has to replace, so a label printed raw can't match
// kEscaped.
constexpr std::string_view kHostile = R"(<b>&"')";
const std::string kEscaped = "&lt;b&gt;&amp;&quot;&#39;";

TEST(ProjectLinks, EachProjectShowsItsProgressAndPips) {
    struct Case {
        std::string what;
        ProjectLine project;
        std::optional<uint64_t> selected;
        std::string want;
    };
    const auto link = [](std::string_view on, uint64_t id, const std::string& name, std::string_view summary,
                         std::string_view pips) {
        return std::string(R"(<a class="ip-proj)") + std::string(on) + R"(" href="/industry?tab=projects&amp;p=)" +
               std::to_string(id) + R"("><b>)" + name + R"(</b><span class="muted small">)" + std::string(summary) +
               R"(</span><span class="ip-pips">)" + std::string(pips) + "</span></a>";
    };
    // Done, selling and sold jobs count as done, so the mixed case gives 2 of 6. Each pip's flex
    // is its number of jobs, and pips follow the enumeration, not the order of the jobs. A project
    // without jobs shows its item count and one bare pip. Id 0 with no selection must stay
    // unmarked: an absent selection isn't the same as project 0.
    const Case cases[] = {
        {"all planned, selected",
         {std::string(kHostile), 7, 1, {ProjectStatus::planned, ProjectStatus::planned, ProjectStatus::planned}},
         7,
         link(" on", 7, kEscaped, "0 of 3 jobs done", R"(<i class="s-planned" style="flex:3" title="3 Planned"></i>)")},
        {"one target without jobs", {"Rifter", 8, 1, {}}, 7, link("", 8, "Rifter", "1 item, no jobs yet", R"(<i style="flex:1"></i>)")},
        {"no target", {"Empty", 9, 0, {}}, std::nullopt, link("", 9, "Empty", "0 items, no jobs yet", R"(<i style="flex:1"></i>)")},
        {"two targets", {"Two", 0, 2, {}}, std::nullopt, link("", 0, "Two", "2 items, no jobs yet", R"(<i style="flex:1"></i>)")},
        {"one job",
         {"One", 10, 1, {ProjectStatus::sold}},
         std::nullopt,
         link("", 10, "One", "1 of 1 job done", R"(<i class="s-sold" style="flex:1" title="1 Sold"></i>)")},
        {"mixed, in enumeration order",
         {"Mix", 11, 3,
          {ProjectStatus::selling, ProjectStatus::planned, ProjectStatus::done, ProjectStatus::building,
           ProjectStatus::planned, ProjectStatus::buying}},
         12,
         link("", 11, "Mix", "2 of 6 jobs done",
              R"(<i class="s-planned" style="flex:2" title="2 Planned"></i>)"
              R"(<i class="s-buying" style="flex:1" title="1 Buying"></i>)"
              R"(<i class="s-building" style="flex:1" title="1 Building"></i>)"
              R"(<i class="s-done" style="flex:1" title="1 Done"></i>)"
              R"(<i class="s-selling" style="flex:1" title="1 Selling"></i>)")},
    };
    for (const Case& c : cases) {
        // The opening tag must survive the call, which proves that links are appended and nothing
        // already written is replaced.
        std::string out = "<nav>";
        plan_job_line_render(out, std::span(&c.project, 1), c.selected);
        EXPECT_EQ(out, "<nav>" + c.want) << c.what;
    }
}

TEST(ProjectLinks, ASavedProjectLinksWithItsJobsStatuses) {
    domain::Project project;
    project.id = 12;
    project.name = "Rifters";
    project.targets = {{34, 10}, {35, 1}};
    // The first job keeps its default status, which has to count as planned. Once there are jobs,
    // the summary speaks of them and the two targets no longer show.
    project.jobs.resize(2);
    project.jobs[1].status = ProjectStatus::done;
    const ProjectLine line = project_line(project);
    std::string out;
    plan_job_line_render(out, std::span(&line, 1), 12);
    EXPECT_EQ(out, R"(<a class="ip-proj on" href="/industry?tab=projects&amp;p=12"><b>Rifters</b>)"
                   R"(<span class="muted small">1 of 2 jobs done</span><span class="ip-pips">)"
                   R"(<i class="s-planned" style="flex:1" title="1 Planned"></i>)"
                   R"(<i class="s-done" style="flex:1" title="1 Done"></i></span></a>)");
}

TEST(ProjectLinks, PipsFoldFromTheFirstStatusWithJobs) {
    // Counts are indexed by status in enumeration order, here 2 at index 1 (buying) and 1 at index
    // 5 (sold). job_line_next skips zeros from the cursor and leaves it one past the status it
    // rendered, so 2 after buying. The fold then goes on from there, passes the zeros at 2 to 4
    // and adds the sold pip to the text it was given.
    const StatusCounts counts{0, 2, 0, 0, 0, 1};
    size_t cursor = 0;
    EXPECT_EQ(job_line_next(counts, cursor), R"(<i class="s-buying" style="flex:2" title="2 Buying"></i>)");
    EXPECT_EQ(cursor, 2u);
    EXPECT_EQ(job_line_fold("first", counts, cursor), R"(first<i class="s-sold" style="flex:1" title="1 Sold"></i>)");
    EXPECT_EQ(render_status_pips(counts), R"(<i class="s-buying" style="flex:2" title="2 Buying"></i>)"
                                          R"(<i class="s-sold" style="flex:1" title="1 Sold"></i>)");
    // No jobs give no pips at all; the bare pip of a project without jobs belongs to the link, not
    // to this function.
    EXPECT_EQ(render_status_pips(StatusCounts{}), "");
    // Back at the start, so the empty result below comes from the zero counts and not from a
    // cursor left near the end.
    cursor = 0;
    EXPECT_FALSE(job_line_next(StatusCounts{}, cursor).has_value());
}

TEST(LabSystems, JumpsAreSingularOnlyForOne) {
    // Security is shown to one decimal: 0.45 becomes 0.5, and -0.04 must read 0.0 without a minus
    // sign. Both names in the first row are hostile because each is escaped separately.
    const std::vector<LabSystemRow> rows{
        {std::string(kHostile), 0.45, 0, std::string(kHostile)},
        {"Jita", 0.9, 1, "Research"},
        {"Rancer", -0.04, 2, "Lab"},
    };
    std::string out;
    render_lab_system_rows(out, rows);
    EXPECT_EQ(out, "<dt>" + kEscaped + " · " + kEscaped +
                       R"(<br><span class="muted small">NPC lab · 0 jumps · 0.5</span></dt><dd>ME · TE · copy</dd>)"
                       R"(<dt>Jita · Research<br><span class="muted small">NPC lab · 1 jump · 0.9</span></dt><dd>ME · TE · copy</dd>)"
                       R"(<dt>Rancer · Lab<br><span class="muted small">NPC lab · 2 jumps · 0.0</span></dt><dd>ME · TE · copy</dd>)");
}

TEST(SelectOptions, LabelsAreEscapedAndTheCurrentIdSelected) {
    const std::vector<std::pair<int64_t, std::string>> items{{60003760, std::string(kHostile)}, {60008494, "Amarr"}};
    std::string out;
    render_select_options(out, items, 60008494);
    EXPECT_EQ(out, R"(<option value="60003760">)" + kEscaped + R"(</option><option value="60008494" selected>Amarr</option>)");
}

TEST(ProjectOptions, ArchivedProjectsAreLeftOutUnlessThePageChoseThem) {
    const std::vector<domain::Project> projects{domain::Project{.id = 3, .name = "Rifters & <Co>"},
                                                domain::Project{.id = 4, .name = "old", .archived = true}};
    std::string out;
    render_project_options(out, projects);
    EXPECT_EQ(out, R"(<option value="3">Rifters &amp; &lt;Co&gt;</option>)");
    // These point into projects, which has to outlive them. The list is given in reverse and holds
    // the archived project, so the result shows that this variant keeps the caller's order and
    // filters nothing.
    const std::vector<const domain::Project*> chosen{&projects[1], &projects[0]};
    out.clear();
    render_project_option_refs(out, chosen);
    EXPECT_EQ(out, R"(<option value="4">old</option><option value="3">Rifters &amp; &lt;Co&gt;</option>)");
}

TEST(HtmlPieces, OnlyTheSecondTextsJoinInOrder) {
    // The first texts are out of alphabetical order and the last piece is empty: joining follows
    // the vector, ignores the first texts and copes with an empty second one.
    const std::vector<std::pair<std::string, std::string>> pieces{{"b", "<p>1</p>"}, {"a", "<p>2</p>"}, {"c", ""}};
    std::string out = "<div>";
    concat_html_pieces(out, pieces);
    EXPECT_EQ(out, "<div><p>1</p><p>2</p>");
}

TEST(RunningJobs, OnlyReadableJobsEndingAfterNowBecomeBars) {
    const double now = *domain::parse_esi_datetime("2026-01-01T00:00:00Z");
    const NameTable names{{34, std::string(kHostile)}};
    // A job needs a readable start and end, and its end must lie strictly after now, so job 3
    // drops out on the boundary. Job 6 starts in the future and still counts.
    std::vector<RunningJob> jobs{
        {1, "2025-12-31T22:00:00Z", "2026-01-01T03:00:00Z", 34, 1, 1.5e6},
        {2, "2025-12-31T22:00:00Z", "2025-12-31T23:59:59Z", 34, 3, 0},   // ended a second ago
        {3, "2025-12-31T22:00:00Z", "2026-01-01T00:00:00Z", 34, 3, 0},   // ends now
        {4, "soon", "2026-01-01T03:00:00Z", 34, 3, 0},
        {5, "2025-12-31T22:00:00Z", "", 34, 3, 0},
        {6, "2026-01-01T01:00:00Z", "2026-01-01T02:30:00Z", std::nullopt, 5, -1},
        {7, "2026-01-01T00:00:00Z", "2026-01-02T00:00:00Z", 99, 2, 0},
    };
    // Start and end are hours from now: 22:00 the day before is -2 and 03:00 is 3. Bars keep the
    // order of the jobs, not of their ends (3, 2.5, 24). A job with no type, or with type 99 that
    // has no name, is labelled "Job".
    const std::vector<RunningJobBar> want{
        {"2026-01-01T03:00:00Z", std::string(kHostile) + " ×1 run", 1, -2, 3, 1.5e6},
        {"2026-01-01T02:30:00Z", "Job ×5 runs", 6, 1, 2.5, -1},
        {"2026-01-02T00:00:00Z", "Job ×2 runs", 7, 0, 24, 0},
    };
    EXPECT_EQ(running_job_bars(jobs, now, names), want);
    // Moves jobs away, so this has to stay the last use of the vector.
    EXPECT_EQ(running_job_bars(std::move(jobs), now, {})[0].label, "Job ×1 run") << "no names at all";
}

}  // namespace
}  // namespace vantrel::app
