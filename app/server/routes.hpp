// The dashboard's route table: build_router() registers every module's routes on
// one Router and attaches the shared state. Also the registration of the screen
// paths of the page table and of the server's own `/health`.
#pragma once
#include "app/server/router.hpp"
#include "base/result.hpp"

namespace vantrel::app {

// Called once per server start, before the listener accepts its first connection.
// Fails only when the shell template does not compile ("shell template: ...").
Result<Router> build_router();

// Registers GET on every distinct path of SCREENS (cut at '?'), all to one handler:
// 23 paths from the 24 screens, "/flips" once for `flips` and `orders`.
void add_screen_routes(Router& router, const Handler& screen_handler);

// GET /health: 200, text/plain, "ok". Exempt from the session check.
Response health_handler();
void add_health_route(Router& router);

}  // namespace vantrel::app
