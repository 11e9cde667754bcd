/*
 * Pins the exact HTML and text returned by the small functions that build the project page, so a
 * changed tag, attribute or space fails here. Each test builds its input in memory, calls one
 * function and compares the whole string, without a database or a clock. Names and labels full of
 * markup characters check the escaping along the way.
 */
#include "app/industry/project_pieces.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

using domain::ProjectStatus;

// Sets just the id and the status; every other field keeps its default, as the expected strings
// below need no more.
domain::Job job_with(uint64_t id, ProjectStatus s) {
    domain::Job j;
    j.id = id;
    j.status = s;
    return j;
}

TEST(ProjectPieces, LinksLeaveArchivedProjectsOut) {
    domain::Project live;
    live.id = 4;
    // Holds all five characters that HTML text and attributes need escaped, so one name covers
    // them all.
    live.name = R"(<b>&"')";
    live.targets = {{.type_id = 1, .want = 1}};
    // The jobs are listed as done, selling, planned, yet the pips come out planned, done, selling:
    // they follow the status order, not the job order. The summary says 2 of 3 because a selling
    // job counts as done too.
    live.jobs = {job_with(1, ProjectStatus::done), job_with(2, ProjectStatus::selling),
                 job_with(3, ProjectStatus::planned)};
    domain::Project old;
    old.id = 5;
    old.name = "Old";
    old.archived = true;
    const std::vector<domain::Project> projects{live, old};

    EXPECT_EQ(render_project_links(projects, 4),
              R"(<a class="ip-proj on" href="/industry?tab=projects&amp;p=4"><b>&lt;b&gt;&amp;&quot;&#39;</b>)"
              R"(<span class="muted small">2 of 3 jobs done</span><span class="ip-pips">)"
              R"(<i class="s-planned" style="flex:1" title="1 Planned"></i>)"
              R"(<i class="s-done" style="flex:1" title="1 Done"></i>)"
              R"(<i class="s-selling" style="flex:1" title="1 Selling"></i></span></a>)");
    // Skipping the live project leaves the archived one alone, and that gives an empty string
    // rather than an empty wrapper.
    EXPECT_EQ(render_project_links(std::span(projects).subspan(1), std::nullopt), "");
}

TEST(ProjectPieces, StatusCountsShowEveryStatusWithZeros) {
    domain::Project p;
    // Two building jobs and one sold job give 2 and 1. The four statuses without a job still get a
    // box with 0, so the row of boxes doesn't change shape with the jobs.
    p.jobs = {job_with(1, ProjectStatus::building), job_with(2, ProjectStatus::building),
              job_with(3, ProjectStatus::sold)};
    EXPECT_EQ(render_status_counts(domain::kProjectStatuses, p),
              R"(<div class="s-planned"><b>0</b>Planned</div><div class="s-buying"><b>0</b>Buying</div>)"
              R"(<div class="s-building"><b>2</b>Building</div><div class="s-done"><b>0</b>Done</div>)"
              R"(<div class="s-selling"><b>0</b>Selling</div><div class="s-sold"><b>1</b>Sold</div>)");
}

TEST(ProjectPieces, StatusOptionsMarkOnlyTheJobsStatus) {
    // The options have no value attribute, so a browser submits their visible text: changing a
    // label also changes what the form posts.
    EXPECT_EQ(render_status_options(domain::kProjectStatuses, job_with(1, ProjectStatus::building)),
              "<option>Planned</option><option>Buying</option><option selected>Building</option>"
              "<option>Done</option><option>Selling</option><option>Sold</option>");
}

TEST(ProjectPieces, CostRowsCarryConsecutiveIndicesFromTheFirst) {
    const std::vector<domain::Cost> costs{{.label = R"(<b>&"')", .isk = 1'500'000}, {.label = "Fuel", .isk = 250}};
    // Takes the label already escaped, since it appears both as visible text and inside the hidden
    // field's attribute. Each row's form posts its index together with that label.
    const auto row = [](std::string_view label, size_t i, std::string_view amount) {
        return std::string(R"(<div class="fe-row"><span>)") + std::string(label) +
               R"( <form method="post" action="/industry/project" class="inline">)"
               R"(<input type="hidden" name="p" value="7"><input type="hidden" name="do" value="cost_remove">)"
               R"(<input type="hidden" name="i" value=")" +
               std::to_string(i) + R"("><input type="hidden" name="label" value=")" + std::string(label) +
               R"("><button class="mini" title="Remove">×</button></form></span><span>)" + std::string(amount) +
               "</span></div>";
    };
    // The second argument is the index of the first row and the third is the project id. Starting
    // at 3 numbers the rows 3 and 4, so rows cut from a longer list can still post their place in
    // it.
    EXPECT_EQ(render_cost_lines(costs, 3, 7), row("&lt;b&gt;&amp;&quot;&#39;", 3, "1.50M") + row("Fuel", 4, "250"));
    EXPECT_EQ(render_cost_lines(costs, 0, 7), row("&lt;b&gt;&amp;&quot;&#39;", 0, "1.50M") + row("Fuel", 1, "250"));
    EXPECT_EQ(render_cost_lines({}, 0, 7), "");
}

TEST(ProjectPieces, ListFoldsArchivedProjectsAwayAndMarksTheOpenOne) {
    const std::string head =
        R"(<section class="panel ip-list"><header><h2>Projects</h2></header><div class="scroll body">)"
        R"(<form method="post" action="/industry/project" class="ip-new"><input type="hidden" name="do" value="new">)"
        R"(<input name="name" list="ip-types" placeholder="Build what?" aria-label="What do you want to build" )"
        R"(title="An item or blueprint (e.g. Charon, Charon Blueprint, Hammerhead II x10) starts a project for it; )"
        R"(any other text is just a name" required maxlength="120" autocomplete="off">)"
        R"(<button class="btn sm">New</button></form>)";
    const std::string tail =
        R"(<p class="muted small">A project is anything you want built: stock to keep topped up, a ship for )"
        R"(yourself, or goods to sell. Nothing here is a suggestion: for those, open Ideas.</p></div></section>)";
    // The first argument is glued to the class name, so it must bring its own leading space. A
    // project without jobs still gets one pip, with neither status class nor title.
    const auto link = [](std::string_view on, uint64_t id, std::string_view summary) {
        return std::string(R"(<a class="ip-proj)") + std::string(on) + R"(" href="/industry?tab=projects&amp;p=)" +
               std::to_string(id) + R"("><b>P)" + std::to_string(id) + R"(</b><span class="muted small">)" +
               std::string(summary) + R"(</span><span class="ip-pips"><i style="flex:1"></i></span></a>)";
    };
    std::vector<domain::Project> projects(3);
    // Gives ids 1 to 3 and names P1 to P3; i > 0 archives the second and third and leaves one live
    // project.
    for (uint64_t i = 0; i < 3; ++i) {
        projects[i].id = i + 1;
        projects[i].name = "P" + std::to_string(i + 1);
        projects[i].archived = i > 0;
    }
    // Target counts of 3, 1 and 0 cover the plural, the singular and zero, which reads "0 items".
    projects[0].targets.resize(3);
    projects[1].targets.resize(1);

    EXPECT_EQ(render_project_list(std::span(projects).subspan(1), std::nullopt),
              head + R"(<details class="ip-arch"><summary class="muted small">Archived (2)</summary>)" +
                  link("", 2, "1 item, no jobs yet") + link("", 3, "0 items, no jobs yet") + "</details>" + tail);
    // The open project is an archived one here: its link gets the mark, but the fold around it
    // stays closed.
    EXPECT_EQ(render_project_list(projects, 2),
              head + link("", 1, "3 items, no jobs yet") +
                  R"(<details class="ip-arch"><summary class="muted small">Archived (2)</summary>)" +
                  link(" on", 2, "1 item, no jobs yet") + link("", 3, "0 items, no jobs yet") + "</details>" + tail);
    EXPECT_EQ(render_project_list({}, std::nullopt), head + tail);
}

TEST(ProjectPieces, GroupHeadingsInDisplayOrder) {
    const std::string_view want[] = {"Parts to buy", "Minerals", "Planetary goods",
                                     "Moon, ice and reaction materials", "Other"};
    // The streamed g tells which of the five groups failed, as they share one assertion.
    for (int g = 0; g < 5; ++g) EXPECT_EQ(material_group_label(g), want[g]) << g;
}

TEST(ProjectPieces, CompactUnitsFollowTheMagnitudeTable) {
    struct Case {
        int64_t n;
        std::string want;
    };
    // Below 10,000 in size a number is printed whole; from there on it is shortened and the full
    // figure moves to the title. The decimals shrink as the number grows: 1.23M, 12.3M, 250K. The
    // unit is picked before rounding, so 999,999 gives 1000K and not 1.00M. The smallest int64_t
    // has no positive counterpart, so plain negation would overflow on it.
    const Case cases[] = {
        {0, "0"},
        {9'999, "9,999"},
        {-9'999, "-9,999"},
        {10'000, R"(<span title="10,000">10.0K</span>)"},
        {12'345, R"(<span title="12,345">12.3K</span>)"},
        {-15'000, R"(<span title="-15,000">-15.0K</span>)"},
        {250'000, R"(<span title="250,000">250K</span>)"},
        {999'999, R"(<span title="999,999">1000K</span>)"},
        {1'234'567, R"(<span title="1,234,567">1.23M</span>)"},
        {12'345'678, R"(<span title="12,345,678">12.3M</span>)"},
        {std::numeric_limits<int64_t>::min(),
         R"(<span title="-9,223,372,036,854,775,808">-9223372036854.8M</span>)"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_compact_units(c.n), c.want) << c.n;
}

}  // namespace
}  // namespace vantrel::app
