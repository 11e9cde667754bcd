/*
 * Wires the fit editor's page and its routes to the tasks that do the work. Input is read while
 * the request is handled; the task then runs inside a blocking reply, and for the JSON routes
 * fitting_task_answer turns its value, or its failure, into the response. The calc form is the
 * exception: it saves the posted fit and redirects to the editor.
 */
#include "app/fit_editor/fitting_routes.hpp"

#include "app/fit_editor/edit_request.hpp"
#include "app/fit_editor/fit_editor_page.hpp"
#include "app/fit_editor/lab_task.hpp"
#include "app/fit_editor/part_browser.hpp"
#include "app/fit_editor/save_to_game.hpp"
#include "app/fit_editor/ship_choices.hpp"
#include "app/fit_editor/upgrades_tab.hpp"
#include "app/fittings/fit_finder.hpp"
#include "app/fittings/fitting_limits.hpp"
#include "app/pagekit/handler_frame.hpp"
#include "app/server/workers.hpp"
#include "base/json_text.hpp"

#include <boost/json/object.hpp>

#include <functional>
#include <utility>

namespace vantrel::app {

namespace json = boost::json;

namespace {

// Sorted keys give equal objects the same text, whatever order a task added the members in.
Response json_answer(const json::value& value) {
    return text_response(200, kApplicationJson, json_text(value, {.sort_keys = true}));
}

// The handler keeps the route as a view, so its text must outlive the router; the callers pass
// string literals.
template <class Task>
void json_post(Router& router, std::string_view route, Task task) {
    router.post(route, [route, task](Request request, const ServerState&) -> Reply {
        // A body that can't be read is answered here, before any blocking work starts. Only the
        // parsed body moves into the task, not the request.
        auto body = read_json_input(request);
        if (!body) return std::move(body.error());
        return Reply::blocking([route, task, body = std::move(*body)] {
            return fitting_task_answer(route, [&] { return json::value(task(body)); });
        });
    });
}

// The GET counterpart of json_post. The query is read into the closure up front, and there is no
// error branch because read_query_input returns the map itself rather than a Result.
template <class Task>
void query_get(Router& router, std::string_view route, Task task) {
    router.get(route, [route, task](Request request, const ServerState&) -> Reply {
        return Reply::blocking([route, task, query = read_query_input(request)] {
            return fitting_task_answer(route, [&] { return json::value(task(query)); });
        });
    });
}

}  // namespace

// The editor shows the sentence and keeps its document.
Response fitting_task_answer(std::string_view route, const std::function<json::value()>& task) {
    // Built once and shared by later calls. Both outcomes pass through json_answer, so a failed
    // task also has status 200 and the caller must look at "ok".
    static const json::object failed{{"message", kTaskFailedText}, {"ok", false}};
    return contained_or(kFitEditorLogTarget, route, [&] { return json_answer(task()); }, json_answer(failed));
}

void add_fitting_routes(Router& router, ScreenTable& screens) {
    screens.add("fittings", [](const ScreenRequest& request) { return render_fit_editor_page(request.query); });
    json_post(router, "/fittings/edit", [](const json::value& body) { return fit_editor_op_task(body); });
    json_post(router, "/fittings/save", [](const json::value& body) { return save_fit_to_game(body); });
    json_post(router, "/fittings/sets", [](const json::value& body) { return lab_variants_task(body); });
    json_post(router, "/fittings/improve", [](const json::value& body) { return render_fit_upgrades(body); });
    query_get(router, "/fittings/find", [](const QueryMap& query) { return fit_finder_task(query); });
    query_get(router, "/fittings/lists",
              [](const QueryMap& query) { return fit_editor_ship_task(query_i64(query, "ship")); });
    query_get(router, "/fittings/parts", [](const QueryMap& query) { return render_fit_part_browser(query); });
    query_get(router, "/fittings/parts/info",
              [](const QueryMap& query) { return part_info_for_ids(query_text(query, "ids")); });

    // Registered directly because it takes a form and answers with a redirect, which json_post
    // can't do.
    router.post("/fittings/calc", [](Request request, const ServerState&) -> Reply {
        auto form = read_form_input<FitCalcForm>(request);
        if (!form) return std::move(form.error());
        // A save that failed says so: the editor would otherwise open the older fit without a word.
        return save_then_redirect("/fittings", [form = std::move(*form)] {
            auto saved = save_fitting_last(form.eft, form.pilot, form.activity, form.max_each, form.budget);
            return saved ? ActionOutcome::success("") : ActionOutcome::failure(saved.error().text);
        });
    });
}

}  // namespace vantrel::app
