/*
 * Checks the cost section of a project page as one complete string. Each test builds a project
 * with jobs and a set of ready-made figures, renders both, and compares the result with what
 * costs_html puts together. Job fees and the note about unpriced jobs come from the project's
 * jobs, while the other amounts come from CostFigures.
 */
#include "app/industry/project_costs.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vantrel::app {
namespace {

// The unpriced and sold arguments are whole HTML fragments, or empty when that row must be absent;
// the others are amounts already formatted as text. The hidden field p is fixed at 9, so a project
// compared through this helper needs id 9.
std::string costs_html(std::string_view materials, std::string_view unpriced, std::string_view paid,
                       std::string_view to_buy, std::string_view to_come, std::string_view total,
                       std::string_view sold) {
    return std::string(R"(<h3 class="ip-h">Cost of this project</h3>)"
                       R"(<div class="fe-row"><span>Materials of started jobs</span><span>)") +
           std::string(materials) + "</span></div>" + std::string(unpriced) +
           R"(<div class="fe-row"><span>Job fees paid</span><span>)" + std::string(paid) + "</span></div>" +
           R"(<div class="fe-row"><span>Still to buy</span><span>)" + std::string(to_buy) + "</span></div>" +
           R"(<div class="fe-row"><span>Job fees to come</span><span>)" + std::string(to_come) + "</span></div>" +
           R"(<form method="post" action="/industry/project" class="ip-cost">)"
           R"(<input type="hidden" name="p" value="9"><input type="hidden" name="do" value="cost_add">)"
           R"~(<input name="label" placeholder="Other cost (BPC, hauling…)" maxlength="60" aria-label="Cost">)~"
           R"(<input name="isk" placeholder="ISK" aria-label="ISK" inputmode="decimal">)"
           R"(<button class="btn sm">Add</button></form>)"
           R"(<div class="fe-row ip-total"><span>Total</span><span>)" +
           std::string(total) + "</span></div>" + std::string(sold);
}

TEST(ProjectCosts, TotalsEachUnitAndNeverNegativeFeesToCome) {
    domain::Project p;
    p.id = 9;
    // Fees count as paid once a job has started: 100 + 200 = 300, without the planned job's 50. A
    // material_cost of -1 marks a started job whose material has no price, which gives the
    // singular note.
    p.jobs = {{.id = 1, .status = domain::ProjectStatus::planned, .fee = 50},
              {.id = 2, .status = domain::ProjectStatus::building, .fee = 100, .material_cost = -1},
              {.id = 3, .status = domain::ProjectStatus::sold, .fee = 200}};
    // To spend less still to buy is 500'000 - 800'000 = -300'000, which must show as 0 fees to
    // come. The total is 1'000'000 + 500'000 = 1.50M, and over 3 units that is 500.00K each.
    const CostFigures f{.materials = 2000, .still_to_buy = 800'000,
                        .totals = {.spent = 1'000'000, .to_spend = 500'000, .revenue = 0, .units = 3}};
    EXPECT_EQ(render_project_costs(p, f),
              costs_html("2.00K",
                         R"(<p class="muted small">1 started job isn't in this yet: a material has no price.</p>)",
                         "300", "800.00K", "0", "1.50M · 500.00K each", ""));
}

TEST(ProjectCosts, SalesShowAndSeveralUnpricedJobsCount) {
    domain::Project p;
    p.id = 9;
    p.jobs = {{.id = 1, .status = domain::ProjectStatus::done, .material_cost = -1},
              {.id = 2, .status = domain::ProjectStatus::selling, .material_cost = -1}};
    // With 0 units there is nothing to divide by, so the total stands without an "each" part.
    // Revenue above zero brings in the sold row, which the test above expects to be absent at 0.
    const CostFigures f{.totals = {.spent = 10, .to_spend = 0, .revenue = 2'500'000, .units = 0}};
    EXPECT_EQ(render_project_costs(p, f),
              costs_html("0",
                         R"(<p class="muted small">2 started jobs aren't in this yet: a material has no price.</p>)",
                         "0", "0", "0", "10",
                         R"(<div class="fe-row"><span>Sold so far</span><span class="good">2.50M</span></div>)"));
}

}  // namespace
}  // namespace vantrel::app
