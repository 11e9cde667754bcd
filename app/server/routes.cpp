#include "app/server/routes.hpp"

#include "app/access/access_routes.hpp"
#include "app/character/character_page.hpp"
#include "app/character/pilots_routes.hpp"
#include "app/finance/finance_screens.hpp"
#include "app/game_settings/game_settings_routes.hpp"
#include "app/fit_editor/fitting_routes.hpp"
#include "app/fittings/fitting_data_loader.hpp"
#include "app/gankwatch/gank_routes.hpp"
#include "app/gankwatch/gank_watch_jobs.hpp"
#include "app/localwatch/local_watch_routes.hpp"
#include "app/localwatch/local_watcher.hpp"
#include "app/login/login_routes.hpp"
#include "app/mail/mail_routes.hpp"
#include "app/mail/mail_store.hpp"
#include "app/industry/industry_routes.hpp"
#include "app/industry/project_routes.hpp"
#include "app/library/library_lookups.hpp"
#include "app/library/library_routes.hpp"
#include "app/library/library_screen.hpp"
#include "app/lp/lp_routes.hpp"
#include "app/market/flip_routes.hpp"
#include "app/market/hauling.hpp"
#include "app/market/market_actions.hpp"
#include "app/market/market_page.hpp"
#include "app/market/market_summary.hpp"
#include "app/market/staples.hpp"
#include "app/market/trade_ticket.hpp"
#include "app/mining/mining_routes.hpp"
#include "app/notices/home_routes.hpp"
#include "app/planetary/colony_check.hpp"
#include "app/planetary/pi_routes.hpp"
#include "app/planetary/pi_screen.hpp"
#include "app/planetary/pi_summary.hpp"
#include "app/pagekit/handler_frame.hpp"
#include "app/pagekit/screens.hpp"
#include "app/pagekit/ui_routes.hpp"
#include "app/planetary/pi_state.hpp"
#include "app/planetary/pi_views.hpp"
#include "app/plex/plex_screen.hpp"
#include "app/search/search_routes.hpp"
#include "app/shell/pages.hpp"
#include "app/shell/templates.hpp"
#include "app/support/support_routes.hpp"
#include "app/sync/sync_routes.hpp"
#include "app/update/update_routes.hpp"
#include "app/wormhole/wormhole_routes.hpp"

#include <set>
#include <string>

namespace vantrel::app {

Response health_handler() { return plain_text(200, "ok"); }

void add_health_route(Router& router) {
    router.get("/health", [](Request, const ServerState&) -> Reply { return health_handler(); });
}

void add_screen_routes(Router& router, const Handler& screen_handler) {
    std::set<std::string_view> registered;
    for (const auto& screen : SCREENS) {
        auto path = path_without_query(screen.path);
        if (registered.insert(path).second) router.get(path, screen_handler);
    }
}

// One call per module; matching never depends on the order of the calls.
Result<Router> build_router() {
    Router router;
    ScreenTable screens;
    auto state = std::make_shared<ServerState>();
    state->shell_templates = TRY(load_shell_templates());

    // The server's own routes and the page kit's.
    add_health_route(router);
    add_ui_routes(router);
    add_page_routes(router);

    // The features, each with its routes and screens: add_<feature>_routes(router, screens);
    add_login_routes(router);
    add_access_routes(router, screens);
    add_character_routes(router, screens);
    add_finance_routes(router, screens);
    add_sync_routes(router);
    add_pilots_routes(router, screens);
    add_market_action_routes(router);
    add_plex_routes(router, screens);
    add_market_page_routes(router, screens);
    add_flip_routes(router, screens);
    add_staple_routes(router);
    add_ticket_routes(router);
    install_hauling();
    install_market_summary();
    add_industry_routes(router, screens);
    add_project_routes(router);
    add_lp_routes(router, screens);
    add_mining_routes(router, screens);
    add_search_routes(router, screens);
    add_pi_routes(router);
    add_pi_screen(screens);
    install_pi_summary();
    // Removing a pilot on EVE access also drops its planetary colonies.
    install_pi_state_removal();
    install_pi_view_refresh();
    install_pi_colony_check();
    install_gank_watch();
    add_gankwatch_routes(router);
    add_mail_routes(router, screens);
    add_local_watch_routes(router, screens);
    // The gank watch asks the Local watch whether any pilot is in high- or low-sec.
    install_local_watch();
    // Removing a pilot on EVE access also drops its mail state.
    install_mail_state_removal();
    add_update_routes(router);
    add_support_routes(router);
    install_fitting_data_warmup();
    add_fitting_routes(router, screens);
    add_wormhole_routes(router, screens);
    add_library_routes(router);
    add_library_screen(screens);
    // Other pages' links into the Library, over its shared index.
    install_library_lookups();
    add_home_routes(router, screens);
    add_game_settings_routes(router, screens);

    install_screens(std::move(screens));
    router.set_state(std::move(state));
    return router;
}

}  // namespace vantrel::app
