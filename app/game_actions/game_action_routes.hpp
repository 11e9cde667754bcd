// The routes that act in the running game or on its launcher: POST /fleet/invite,
// /bookmarks/go, /launch, /launch/account and /launch/all. Each runs its action
// as a blocking task and answers JSON at status 200. The route table adds them.
#pragma once
#include "app/server/router.hpp"

namespace vantrel::app {

void add_game_action_routes(Router& router);

}  // namespace vantrel::app
