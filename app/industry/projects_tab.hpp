// The Projects tab, the industry page's default: the project list, the open
// project's panel and beside it its shopping list, costs and pilots, planned and
// priced once per view. The industry page draws it for the tab `projects`.
#pragma once
#include "app/industry/project_context.hpp"
#include "domain/industry/industry_project.hpp"
#include "domain/industry/project_prices.hpp"
#include "domain/industry/project_records.hpp"
#include "domain/trade/trade_hubs.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kNoScanNoteText =
    "Hangars and blueprints load with the first industry scan (Rescan).";
inline constexpr std::string_view kAwayPlaceNoteText =
    " Costed as an NPC station at its system's cost index: structure bonuses and tax away from your Industry home "
    "aren't known.";

// What the open project is shown against besides the book and context: the
// materials hub of the industry settings, the dashboard's market hub, the
// lowest-sell reader asked at each and the page's clock.
struct ProjectTabSources {
    int64_t buy_hub = 0;
    domain::TradeHub market_hub;
    domain::StationPriceAsk ask;
    double now = 0;   // Unix seconds
};

// What one view of a project works from, each computed once and shared by the
// middle and the side panel.
struct ProjectView {
    domain::BuildPlan plan;
    domain::ProjectPrices prices;
    BuildPlace place;       // the project's build place
    double materials = 0;   // what started jobs spent on bought materials
    domain::ProjectTotals totals;
};

ProjectView project_view(const ProjectContext& ctx, const domain::Project& project, const domain::Book& book,
                         const ProjectTabSources& sources);

// From the saved book, a fresh project context, the settings' materials hub, the
// market hub and the hubs' Fuzzwork prices; never fails. `p` is the project asked for.
std::string render_projects_tab(std::optional<int64_t> p);

// The tab for this book and context: `p` when the book holds it (archived or
// not), else the first active project, else the start layout.
std::string projects_tab_html(const domain::Book& book, const ProjectContext& ctx, std::optional<int64_t> p,
                              const ProjectTabSources& sources);

// Registers the tab's body with the industry page.
void install_projects_tab();

}  // namespace vantrel::app
