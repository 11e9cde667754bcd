// The fit editor's nine routes under "/fittings/": the edit, save, faction
// sets and upgrades JSON posts, the finder, choice lists, part browser and
// prices reads, and the plain form other pages post a fit to. Each reads its
// input, runs one blocking task and answers what the task returned.
// The calc form is FitCalcForm. build_router calls add_fitting_routes.
#pragma once
#include "app/pagekit/forms.hpp"
#include "app/pagekit/screens.hpp"
#include "app/server/router.hpp"

#include <boost/json/value.hpp>

#include <functional>
#include <string>
#include <string_view>

namespace vantrel::app {

// 200 with the task's JSON value; a task that throws is logged under the fit
// editor's target and answered {"message": kTaskFailedText, "ok": false}.
Response fitting_task_answer(std::string_view route, const std::function<boost::json::value()>& task);

void add_fitting_routes(Router& router, ScreenTable& screens);

}  // namespace vantrel::app
