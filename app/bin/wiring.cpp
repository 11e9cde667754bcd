#include "app/bin/wiring.hpp"

#include "app/access/access_routes.hpp"
#include "app/character/character_page.hpp"
#include "app/character/pilots_routes.hpp"
#include "app/finance/finance_screens.hpp"
#include "app/fit_editor/fitting_routes.hpp"
#include "app/fittings/fitting_data_loader.hpp"
#include "app/game_actions/game_action_routes.hpp"
#include "app/game_settings/game_settings_routes.hpp"
#include "app/gankwatch/gank_routes.hpp"
#include "app/gankwatch/gank_watch_jobs.hpp"
#include "app/industry/industry_routes.hpp"
#include "app/industry/project_routes.hpp"
#include "app/library/library_lookups.hpp"
#include "app/library/library_routes.hpp"
#include "app/library/library_screen.hpp"
#include "app/localwatch/local_watch_routes.hpp"
#include "app/localwatch/local_watcher.hpp"
#include "app/login/login_routes.hpp"
#include "app/lp/lp_routes.hpp"
#include "app/mail/mail_routes.hpp"
#include "app/mail/mail_store.hpp"
#include "app/market/flip_routes.hpp"
#include "app/market/hauling.hpp"
#include "app/market/market_actions.hpp"
#include "app/market/market_page.hpp"
#include "app/market/market_summary.hpp"
#include "app/market/staples.hpp"
#include "app/market/trade_ticket.hpp"
#include "app/mining/mining_routes.hpp"
#include "app/notices/home_routes.hpp"
#include "app/pagekit/screens.hpp"
#include "app/places/places_routes.hpp"
#include "app/planetary/colony_check.hpp"
#include "app/planetary/pi_restart_job.hpp"
#include "app/planetary/pi_routes.hpp"
#include "app/planetary/pi_screen.hpp"
#include "app/planetary/pi_state.hpp"
#include "app/planetary/pi_summary.hpp"
#include "app/planetary/pi_views.hpp"
#include "app/plex/plex_screen.hpp"
#include "app/previews/previews_routes.hpp"
#include "app/search/search_routes.hpp"
#include "app/starmap/star_map.hpp"
#include "app/support/support_routes.hpp"
#include "app/sync/sync_jobs.hpp"
#include "app/sync/sync_routes.hpp"
#include "app/update/update_routes.hpp"
#include "app/wormhole/wormhole_routes.hpp"

#include <algorithm>

namespace vantrel::app {

namespace {

bool in_job_table(std::string_view id) {
    return std::ranges::any_of(job_table, [id](const JobSpec& job) { return job.id == id; });
}

}  // namespace

// One call per module; matching never depends on the order of the calls.
void add_feature_routes(Router& router, ScreenTable& screens) {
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
    add_previews_routes(router, screens);
    add_places_routes(router, screens);
    add_game_action_routes(router);
}

void run_job(std::string_view id) {
    if (!in_job_table(id)) return;
    // The syncs' part of a job comes first: the tracker's watch runs before the
    // work a feature registers for the same job.
    run_sync_job(id);
    run_planetary_job(id);
    run_job_work(id);
}

ServedFeatures served_features() {
    return {
        .add_routes = add_feature_routes,
        .run_job = run_job,
        .check_star_map = [] { download_star_map_task(false); },
    };
}

Result<Router> build_router() { return build_router(add_feature_routes); }

void startup_warmup_task() { startup_warmup_task(served_features().check_star_map); }

Status serve_dashboard(Runtime& runtime) { return serve_dashboard(runtime, served_features()); }

}  // namespace vantrel::app
