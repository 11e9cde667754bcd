/*
 * Each screen is stored as a callback, so its panel is built anew for every request. Only "agents"
 * uses the request, handing its query to the finder.
 */
#include "app/character/pilots_routes.hpp"

#include "app/character/agent_finder.hpp"
#include "app/character/alts_page.hpp"
#include "app/character/clones_page.hpp"

namespace vantrel::app {

void add_pilots_routes(Router&, ScreenTable& screens) {
    screens.add("clones", [](const ScreenRequest&) { return render_clones_panel(); });
    screens.add("alts", [](const ScreenRequest&) { return render_alts_panel(); });
    screens.add("agents", [](const ScreenRequest& req) { return render_agent_finder(req.query); });
}

}  // namespace vantrel::app
