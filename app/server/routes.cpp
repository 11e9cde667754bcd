/*
 * Builds the router in a fixed order: shell templates, built-in routes, feature routes and
 * screens, then the shared state.
 */
#include "app/server/routes.hpp"

#include "app/pagekit/handler_frame.hpp"
#include "app/pagekit/screens.hpp"
#include "app/pagekit/ui_routes.hpp"
#include "app/shell/pages.hpp"
#include "app/shell/templates.hpp"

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
        // A second route for the same path and method would never be chosen, since dispatch takes
        // the first that serves.
        if (registered.insert(path).second) router.get(path, screen_handler);
    }
}

Result<Router> build_router(const FeatureRoutes& add_features) {
    Router router;
    ScreenTable screens;
    auto state = std::make_shared<ServerState>();
    // On failure this returns before any screens are installed.
    state->shell_templates = TRY(load_shell_templates());

    // The server's own routes and the page kit's.
    add_health_route(router);
    add_ui_routes(router);
    add_page_routes(router);

    // The features, each with its routes and screens.
    if (add_features) add_features(router, screens);

    // The table is moved away here, so features must have added their screens by now.
    install_screens(std::move(screens));
    router.set_state(std::move(state));
    return router;
}

}  // namespace vantrel::app
