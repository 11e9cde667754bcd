// The dashboard as both programs serve it: every feature's routes and screens, the
// whole run of each job and the star map check of the start-up warm-up, handed to
// the server, which knows no feature. A feature plugs in with its lines in
// wiring.cpp. `vantrel serve` and the desktop program start the server through
// served_features; tests that need the whole dashboard call the forms below.
#pragma once
#include "app/server/jobs.hpp"
#include "app/server/router.hpp"
#include "app/server/routes.hpp"
#include "app/server/server.hpp"
#include "app/server/warmup.hpp"
#include "base/result.hpp"

#include <string_view>

namespace vantrel::app {

class Runtime;
class ScreenTable;

// Has every feature add its routes and screens, and fill its job work, warm-up
// lookups and other slots, in one fixed order.
void add_feature_routes(Router& router, ScreenTable& screens);

// One run of a job of the table: the syncs' part first, then the planetary part,
// then the work a feature registered. Nothing for an id not in the table.
void run_job(std::string_view id);

// What the server serves and runs beyond its own.
ServedFeatures served_features();

// The server's forms with every feature.
Result<Router> build_router();
void startup_warmup_task();
Status serve_dashboard(Runtime& runtime);

}  // namespace vantrel::app
