// The Mining screen and its form routes: POST /mining/value stores how the player
// sells ore and goes back to /mining with the outcome. build_router calls
// add_mining_routes.
#pragma once
#include "app/pagekit/screens.hpp"
#include "app/server/router.hpp"

namespace vantrel::app {

void add_mining_routes(Router& router, ScreenTable& screens);

}  // namespace vantrel::app
