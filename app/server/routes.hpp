// The dashboard's route table: build_router() has every module add its routes to
// one Router and its screens to one ScreenTable, installs the screens for the
// dispatcher and attaches the shared state. A feature plugs in with one line in
// build_router, `add_<feature>_routes(router, screens)`, declared in its own
// header (app/<feature>/): nothing registers itself. Also the registration of
// the page table's paths and of the server's own `/health`.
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
