// What the open project has cost and will cost, as the projects tab's side panel
// shows it: materials and fees of started jobs, what is still to buy, fees to
// come, the user's own costs with the form adding one, the total and sales.
#pragma once
#include "domain/industry/industry_project.hpp"
#include "domain/industry/project_records.hpp"

#include <string>

namespace vantrel::app {

struct CostFigures {
    double materials = 0;      // project_material_spend
    double still_to_buy = 0;   // the shopping lines' ISK
    domain::ProjectTotals totals;
};

// From the "Cost of this project" heading to the "Sold so far" row.
std::string render_project_costs(const domain::Project& project, const CostFigures& figures);

}  // namespace vantrel::app
