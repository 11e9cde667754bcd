// POST /industry/project, the one route of every form that changes a build
// project, and the progress refresh the industry jobs sync runs after itself.
// The route table adds them.
#pragma once
#include "app/server/router.hpp"

namespace vantrel::app {

// Runs the posted action in a blocking task and answers 303 to the address it
// gives with its note; a task that throws goes back to the project list with
// "Couldn't save that.".
Reply industry_project_handler(Request request, const ServerState& state);

void add_project_routes(Router& router);

}  // namespace vantrel::app
