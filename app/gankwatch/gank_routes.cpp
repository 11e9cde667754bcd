/*
 * Registers handlers that turn page requests into blocking tasks and the tasks' results into
 * replies. Where a route takes a form, the handler parses it first and answers a bad one directly,
 * so no task starts for it. The functions to run are copied out of GankRouteWork at registration,
 * so that struct need not outlive add_gankwatch_routes.
 */
#include "app/gankwatch/gank_routes.hpp"

#include "app/gankwatch/gank_actions.hpp"
#include "app/gankwatch/gank_state.hpp"
#include "app/gankwatch/watch_panel.hpp"
#include "core/storage/logger.hpp"

#include <fmt/format.h>

#include <stdexcept>
#include <string_view>

namespace vantrel::app {

namespace {

// The answer of a blocking task: its outcome, or the task's failure (logged) as
// a failed one; /gankers/apply adds the EVE access link to every failure.
template <class Work>
Response json_outcome(std::string_view route, bool access_link, Work&& work) {
    try {
        const auto outcome = work();
        // An outcome with ok false is an ordinary answer and isn't logged here; only a thrown
        // failure is.
        return json_reply(outcome.ok, outcome.message, access_link && !outcome.ok);
    } catch (...) {
        const std::string why = failed_task_text(std::current_exception());
        core::log_error(kGankLogTarget, "{} failed: {}", route, why);
        return json_reply(false, why, access_link);
    }
}

using PairsWork = std::function<ActionOutcome(const FormPairs&)>;

// The handler and its tasks keep route as a view, so its text must outlive them; the callers pass
// string literals.
Handler pairs_route(std::string_view route, PairsWork work) {
    return [route, work = std::move(work)](Request request, const ServerState&) -> Reply {
        auto fields = read_form_pairs_input(request);
        if (!fields) return std::move(fields.error());
        return Reply::blocking([route, work, fields = std::move(*fields)] {
            return json_outcome(route, false, [&] { return work(fields); });
        });
    };
}

}  // namespace

GankRouteWork gank_route_work() {
    // The order must match the fields of GankRouteWork: settings and manual have the same type, so
    // swapping those two would still compile.
    return {render_gank_alerts, gank_watch_cfg_update, [] { return gank_watch_tick(true); }, gank_watch_set_never,
            add_ganker_by_name};
}

std::string failed_task_text(const std::exception_ptr& failure) {
    try {
        // A null pointer, like an exception not derived from std::exception, ends in the plain
        // text at the bottom.
        if (failure) std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return fmt::format("The task failed: {}", e.what());
    } catch (...) {
    }
    return "The task failed.";
}

void add_gankwatch_routes(Router& router, const GankRouteWork& work) {
    router.get("/gankers/alerts", [alerts = work.alerts](Request, const ServerState&) -> Reply {
        return Reply::blocking([alerts] {
            std::string html;
            try {
                html = alerts();
            } catch (...) {
                // html is still empty here, so the reply has an empty body and the failure shows
                // only in the log.
                core::log_error(kGankLogTarget, "/gankers/alerts failed: {}", failed_task_text(std::current_exception()));
            }
            return html_response(std::move(html));
        });
    });
    router.post("/gankers/settings", pairs_route("/gankers/settings", work.settings));
    router.post("/gankers/apply", [apply = work.apply](Request, const ServerState&) -> Reply {
        return Reply::blocking([apply] { return json_outcome("/gankers/apply", true, apply); });
    });
    router.post("/gankers/never", [never = work.never](Request request, const ServerState&) -> Reply {
        auto form = read_form_input<NeverMarkForm>(request);
        if (!form) return std::move(form.error());
        // Only the exact text "1" passes on as true; "true" or an empty value passes false.
        return Reply::blocking([never, id = form->id, on = form->on == "1"] {
            return json_outcome("/gankers/never", false, [&] { return never(id, on); });
        });
    });
    router.post("/gankers/manual", pairs_route("/gankers/manual", work.manual));
}

}  // namespace vantrel::app
