/*
 * Adds up the fees of a project's started jobs and lays them out with the given materials,
 * shopping and totals as the rows of an HTML cost panel. The job list supplies only the fees paid
 * and the number of unpriced jobs; the other sums arrive ready in the figures. The panel also
 * holds a form that posts a new cost line.
 */
#include "app/industry/project_costs.hpp"

#include "app/industry/project_job_widgets.hpp"
#include "app/industry/project_pieces.hpp"
#include "app/pagekit/format.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

namespace vantrel::app {
namespace {

// Empty below 1, so the caller can insert the result unconditionally.
std::string unpriced_jobs_note(int64_t n) {
    if (n < 1) return {};
    if (n == 1) return R"(<p class="muted small">1 started job isn't in this yet: a material has no price.</p>)";
    return fmt::format(R"(<p class="muted small">{} started jobs aren't in this yet: a material has no price.</p>)", n);
}

}  // namespace

std::string render_project_costs(const domain::Project& project, const CostFigures& figures) {
    int64_t unpriced = 0;
    double fees_paid = 0;
    for (const domain::Job& j : project.jobs) {
        // Relies on the order of the status values: those before building are not started and have
        // no part in these sums.
        if (j.status < domain::ProjectStatus::building) continue;
        fees_paid += j.fee;
        // A negative material cost marks a job whose materials could not be priced; its fee still
        // counts.
        if (j.material_cost < 0) ++unpriced;
    }
    const domain::ProjectTotals& t = figures.totals;
    // The totals hold one sum for all that is left to spend, so fees are what remains after the
    // shopping: 500 less 420 leaves 80. It is held at 0 when the shopping is the larger figure.
    const double fees_to_come = std::max(0.0, t.to_spend - figures.still_to_buy);
    // Sales are not taken off. With 300 spent, 500 to spend and 4 units, the row shows 800 and 200
    // each; below 1 unit the share is left out, which avoids dividing by zero.
    const double total = t.spent + t.to_spend;
    const std::string each =
        t.units >= 1 ? " · " + format_short_amount(total / static_cast<double>(t.units)) + " each" : "";

    std::string out;
    // Arguments must follow the order of the placeholders. The label input uses a longer
    // raw-string delimiter because its placeholder text ends in a bracket and a quote, which would
    // close the string early.
    fmt::format_to(std::back_inserter(out),
                   R"(<h3 class="ip-h">Cost of this project</h3>)"
                   R"(<div class="fe-row"><span>Materials of started jobs</span><span>{}</span></div>{})"
                   R"(<div class="fe-row"><span>Job fees paid</span><span>{}</span></div>)"
                   R"(<div class="fe-row"><span>Still to buy</span><span>{}</span></div>)"
                   R"(<div class="fe-row"><span>Job fees to come</span><span>{}</span></div>{})"
                   R"(<form method="post" action="/industry/project" class="ip-cost">{})"
                   R"~(<input name="label" placeholder="Other cost (BPC, hauling…)" maxlength="60" aria-label="Cost">)~"
                   R"(<input name="isk" placeholder="ISK" aria-label="ISK" inputmode="decimal">)"
                   R"(<button class="btn sm">Add</button></form>)"
                   R"(<div class="fe-row ip-total"><span>Total</span><span>{}{}</span></div>)",
                   format_short_amount(figures.materials), unpriced_jobs_note(unpriced), format_short_amount(fees_paid),
                   format_short_amount(figures.still_to_buy), format_short_amount(fees_to_come),
                   render_cost_lines(project.costs, 0, project.id), project_action_fields(project.id, "cost_add"),
                   format_short_amount(total), each);
    if (t.revenue > 0)
        fmt::format_to(std::back_inserter(out),
                       R"(<div class="fe-row"><span>Sold so far</span><span class="good">{}</span></div>)",
                       format_short_amount(t.revenue));
    return out;
}

}  // namespace vantrel::app
