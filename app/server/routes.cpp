#include "app/server/routes.hpp"

#include "app/character/character_page.hpp"
#include "app/pagekit/handler_frame.hpp"
#include "app/shell/pages.hpp"
#include "app/shell/templates.hpp"
#include "app/pagekit/ui_routes.hpp"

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

// Each module adds its routes here with one call; matching never depends on order.
Result<Router> build_router() {
    Router router;
    auto state = std::make_shared<ServerState>();
    state->shell_templates = TRY(load_shell_templates());
    add_health_route(router);
    add_ui_routes(router);
    add_page_routes(router);
    add_character_routes(router);
    router.set_state(std::move(state));
    return router;
}

}  // namespace vantrel::app
