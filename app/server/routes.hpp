// The dashboard's route table: build_router() adds the server's own routes, the
// page kit's and the shell's to one Router, has the features add theirs and their
// screens to one ScreenTable through the one function it is given, installs the
// screens for the dispatcher and attaches the shared state. The server knows no
// feature: the programs' wiring (app/bin/wiring) holds the list of features. Also
// the registration of the page table's paths and of the server's own `/health`.
#pragma once
#include "app/server/router.hpp"
#include "base/result.hpp"

#include <functional>

namespace vantrel::app {

class ScreenTable;

// Adds every feature's routes to the router and its screens to the table.
using FeatureRoutes = std::function<void(Router&, ScreenTable&)>;

// Called once per server start, before the listener accepts its first connection.
// Fails only when the shell template does not compile ("shell template: ...").
Result<Router> build_router(const FeatureRoutes& add_features);

// Registers GET on every distinct path of SCREENS (cut at '?'), all to one handler:
// 23 paths from the 24 screens, "/flips" once for `flips` and `orders`.
void add_screen_routes(Router& router, const Handler& screen_handler);

// GET /health: 200, text/plain, "ok". Exempt from the session check.
Response health_handler();
void add_health_route(Router& router);

}  // namespace vantrel::app
