/*
 * Connects the Mining screen, its ice section, the ice-watch job and three form posts to the app.
 * Each post handler reads the form pairs first, answers with the error if that fails, and
 * otherwise runs its action with /mining as the page to go back to.
 */
#include "app/mining/mining_routes.hpp"

#include "app/mining/ice_forms.hpp"
#include "app/mining/ice_panel.hpp"
#include "app/mining/ice_watch.hpp"
#include "app/mining/mining_screen.hpp"
#include "app/mining/ore_value_panel.hpp"
#include "app/pagekit/handler_frame.hpp"
#include "app/pagekit/page_clock.hpp"
#include "app/records/form_actions.hpp"
#include "app/server/jobs.hpp"
#include "platform/toast.hpp"

#include <algorithm>
#include <utility>

namespace vantrel::app {

void add_mining_routes(Router& router, ScreenTable& screens) {
    screens.add("mining", [](const ScreenRequest&) { return render_mining_screen(); });
    set_mining_ice_section(render_ice_watch_page);
    // The clock is read inside the lambda, so each round gets the current time and not the time of
    // registration. A negative clock is raised to 0.
    set_job_work("ice-watch", [] { ice_watch_tick(std::max(page_now(), 0.0), platform::show_toast); });
    router.post("/mining/value", [](Request request, const ServerState&) -> Reply {
        auto pairs = read_form_pairs_input(request);
        if (!pairs) return std::move(pairs.error());
        return run_form_action(std::move(*pairs), "/mining", &save_ore_value_settings);
    });
    router.post("/mining/ice", [](Request request, const ServerState&) -> Reply {
        auto pairs = read_form_pairs_input(request);
        if (!pairs) return std::move(pairs.error());
        return run_form_action(std::move(*pairs), "/mining", &ice_watch_settings_form);
    });
    router.post("/mining/ice/timer", [](Request request, const ServerState&) -> Reply {
        auto pairs = read_form_pairs_input(request);
        if (!pairs) return std::move(pairs.error());
        // Wrapped because this form also needs the time, while run_form_action passes only the
        // pairs.
        return run_form_action(std::move(*pairs), "/mining", [](const FormPairs& p) {
            return ice_timer_form(p, std::max(page_now(), 0.0));
        });
    });
}

}  // namespace vantrel::app
