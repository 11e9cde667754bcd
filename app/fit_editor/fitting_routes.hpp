// The fit editor's nine routes under "/fittings/": the edit, save, faction
// sets and upgrades JSON posts, the finder, choice lists, part browser and
// prices reads, and the plain form other pages post a fit to. Each reads its
// input, runs one blocking task and answers what the task returned.
// build_router calls add_fitting_routes.
#pragma once
#include "app/pagekit/forms.hpp"
#include "app/pagekit/screens.hpp"
#include "app/server/router.hpp"

#include <boost/json/value.hpp>

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace vantrel::app {

// POST /fittings/calc: the fit in fit text and who flies it, and the upgrade
// planner's limits ("" or text that is no number keeps the remembered ones).
struct FittingsCalcForm {
    std::string eft;
    std::string pilot;
    std::string activity;
    std::string max_each;
    std::string budget;
    static constexpr auto fields() {
        using F = FittingsCalcForm;
        return std::to_array<FormField<F>>({{"eft", &F::eft},
                                            {"pilot", &F::pilot},
                                            {"activity", &F::activity},
                                            {"max_each", &F::max_each},
                                            {"budget", &F::budget}});
    }
};

// 200 with the task's JSON value; a task that throws is logged under the fit
// editor's target and answered {"message": kTaskFailedText, "ok": false}.
Response fitting_task_answer(std::string_view route, const std::function<boost::json::value()>& task);

void add_fitting_routes(Router& router, ScreenTable& screens);

}  // namespace vantrel::app
