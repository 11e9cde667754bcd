// The gank watch's routes: GET /gankers/alerts (the live panel as HTML) and the
// four POSTs its page's script sends (/gankers/settings, /apply, /never,
// /manual), each answered with {"ok", "message"} JSON. Each runs its work as a
// blocking task; a task that fails answers ok false with the task's failure as
// the message. build_router calls add_gankwatch_routes once; the "gankers"
// screen, which holds the gank watch page, is the Local watch routes' to add.
#pragma once
#include "app/gankwatch/contact_marking.hpp"
#include "app/pagekit/forms.hpp"
#include "app/pagekit/handler_frame.hpp"
#include "app/server/router.hpp"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

namespace vantrel::app {

// What the routes run; tests put their own in place.
struct GankRouteWork {
    std::function<std::string()> alerts;
    std::function<ActionOutcome(const FormPairs&)> settings;
    std::function<RoundOutcome()> apply;
    std::function<ActionOutcome(int64_t id, bool on)> never;
    std::function<ActionOutcome(const FormPairs&)> manual;
};
// The program's own: the panel, the actions and a quiet contact marking round.
GankRouteWork gank_route_work();

// How a blocking task that threw is described to the user.
std::string failed_task_text(const std::exception_ptr& failure);

void add_gankwatch_routes(Router& router, const GankRouteWork& work = gank_route_work());

}  // namespace vantrel::app
