/*
 * Binds each /pi form address to the function that does its work. form_route wraps a body into a
 * handler that parses the form, then hands the pairs to run_form_action with /pi as the page to
 * return to. The rescan and template routes are written out, as the first reads no form and the
 * second takes no hooks.
 */
#include "app/planetary/pi_routes.hpp"

#include "app/pagekit/handler_frame.hpp"
#include "app/records/form_actions.hpp"
#include "core/storage/logger.hpp"

#include <exception>
#include <memory>
#include <utility>

namespace vantrel::app {

namespace {

using PiBody = Result<std::string> (*)(const FormPairs&, const PiFormHooks&);

using SharedHooks = std::shared_ptr<const PiFormHooks>;

// The handler outlives this call, so it holds the body pointer and a share of the hooks by value.
// A form that can't be read is answered with its error and the body never runs.
Handler form_route(PiBody body, SharedHooks hooks) {
    return [body, hooks](Request request, const ServerState&) -> Reply {
        auto pairs = read_form_pairs_input(request);
        if (!pairs) return std::move(pairs.error());
        return run_form_action(std::move(*pairs), "/pi",
                               [body, hooks](const FormPairs& p) { return body(p, *hooks); });
    };
}

}  // namespace

void add_pi_routes(Router& router, const PiFormHooks& given) {
    // The routes run long after this call, when `given` may be gone (the default argument can be a
    // temporary), so they share one constant copy.
    auto hooks = std::make_shared<const PiFormHooks>(given);
    router.post("/pi/rescan", [hooks](Request, const ServerState&) -> Reply {
        return Reply::blocking([hooks] {
            // Whatever the refresh did, the page shows where it stands.
            try {
                hooks->spawn_pi_view_refresh();
            } catch (const std::exception& e) {
                core::log_error("vantrel::planetary", "the view refresh failed: {}", e.what());
            } catch (...) {
                core::log_error("vantrel::planetary", "the view refresh failed");
            }
            // Placed after the handlers so that a failed refresh, already logged, still sends the
            // browser back.
            return redirect_with_note("/pi", "", true);
        });
    });
    router.post("/pi/settings", form_route(&pi_save_settings, hooks));
    router.post("/pi/systems", form_route(&pi_change_systems, hooks));
    router.post("/pi/terms", form_route(&pi_save_terms, hooks));
    router.post("/pi/mode", form_route(&pi_set_mode, hooks));
    router.post("/pi/factory-product", form_route(&pi_set_factory_product, hooks));
    router.post("/pi/planet-tax", form_route(&pi_save_planet_taxes, hooks));
    router.post("/pi/restart", form_route(&pi_restart_form, hooks));
    router.post("/pi/templates", [](Request request, const ServerState&) -> Reply {
        auto pairs = read_form_pairs_input(request);
        if (!pairs) return std::move(pairs.error());
        return run_form_action(std::move(*pairs), "/pi", &pi_templates_body);
    });
}

}  // namespace vantrel::app
