#include "app/mining/mining_routes.hpp"

#include "app/mining/mining_screen.hpp"
#include "app/mining/ore_value_panel.hpp"
#include "app/pagekit/handler_frame.hpp"
#include "app/records/form_actions.hpp"

#include <utility>

namespace vantrel::app {

void add_mining_routes(Router& router, ScreenTable& screens) {
    screens.add("mining", [](const ScreenRequest&) { return render_mining_screen(); });
    router.post("/mining/value", [](Request request, const ServerState&) -> Reply {
        auto pairs = read_form_pairs_input(request);
        if (!pairs) return std::move(pairs.error());
        return run_form_action(std::move(*pairs), "/mining", &save_ore_value_settings);
    });
}

}  // namespace vantrel::app
