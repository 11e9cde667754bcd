// The item search screen's place in the dashboard: the "search" key of the
// screen table. build_router calls it once.
#pragma once
#include "app/pagekit/screens.hpp"
#include "app/server/router.hpp"

namespace vantrel::app {

void add_search_routes(Router& router, ScreenTable& screens);

}  // namespace vantrel::app
