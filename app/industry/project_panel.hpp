// The open project's middle panel on the projects tab: header with archive and
// delete, summary, key figures, targets, build-step tree, jobs and the project
// form. The projects tab calls it with the plan, prices and totals of its view.
#pragma once
#include "app/industry/project_context.hpp"
#include "domain/industry/industry_project.hpp"
#include "domain/industry/project_prices.hpp"
#include "domain/industry/project_records.hpp"
#include "domain/trade/trade_hubs.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::app {

// Never fails: missing steps, prices, names or blueprints show as 0, empty
// cells or fallback names. `hub` is the market hub the target prices came from
// (named in the "Sells for" note); `now` in Unix seconds, for the jobs' "When".
std::string render_project_panel(const ProjectContext& ctx, const domain::Project& project,
                                 const domain::BuildPlan& plan, const domain::ProjectPrices& prices,
                                 const domain::ProjectTotals& totals, const domain::TradeHub& hub, double now);

// (location id, number of item types held there) for every station or
// structure holding the scan's assets, most types first; empty without a scan.
std::vector<std::pair<int64_t, int64_t>> build_place_choices(const ProjectContext& ctx);

}  // namespace vantrel::app
