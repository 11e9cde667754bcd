// The home page's routes and job: the "dashboard" screen at "/", POST
// /command/read ("Clear read") and the notifier's job work. build_router calls
// add_home_routes.
#pragma once
#include "app/pagekit/screens.hpp"
#include "app/server/router.hpp"

namespace vantrel::app {

void add_home_routes(Router& router, ScreenTable& screens);

}  // namespace vantrel::app
