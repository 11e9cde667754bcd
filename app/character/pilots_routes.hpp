// The screens that show every pilot side by side: "clones", "alts" and "agents".
// build_router calls it once.
#pragma once
#include "app/pagekit/screens.hpp"
#include "app/server/router.hpp"

namespace vantrel::app {

void add_pilots_routes(Router& router, ScreenTable& screens);

}  // namespace vantrel::app
