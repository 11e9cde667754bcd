#include "app/industry/project_panel.hpp"

namespace vantrel::app {

std::string render_project_panel(const ProjectContext&, const domain::Project&, const domain::BuildPlan&,
                                 const domain::ProjectPrices&, const domain::ProjectTotals&,
                                 const domain::TradeHub&, double) {
    return "";
}

std::vector<std::pair<int64_t, int64_t>> build_place_choices(const ProjectContext&) { return {}; }

}  // namespace vantrel::app
