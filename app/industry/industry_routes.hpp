// The industry screen's routes: the "industry" screen, POST /industry/rescan,
// which starts a scan and returns to the posted tab, and the settings, Make bar
// and item-kind forms, each returning to its tab with the outcome. The route
// table adds them; adding them also installs the industry worker with its starters.
#pragma once
#include "app/pagekit/screens.hpp"
#include "app/server/router.hpp"

#include <string>
#include <string_view>

namespace vantrel::app {

// The tab Rescan returns to: none is "projects", a known name stays, anything
// else is empty (never the posted text itself).
std::string_view rescan_return_tab(std::string_view tab);

// The tab the item-kind form returns to: "build" and "slots" stay, else "make".
std::string_view kinds_return_tab(std::string_view tab);

void add_industry_routes(Router& router, ScreenTable& screens);

}  // namespace vantrel::app
