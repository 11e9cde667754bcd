// The loyalty-point page's screen and its Rescan form POST /lp/rescan, and the
// scan's starters. build_router adds them.
#pragma once
#include "app/pagekit/screens.hpp"
#include "app/server/router.hpp"

#include <string>
#include <string_view>

namespace vantrel::app {

// The tab the Rescan form posted, as the redirect keeps it: empty gives
// "offers"; "buy", "offers" and "points" stay; anything else gives empty.
std::string_view lp_rescan_tab(std::string_view tab);

void add_lp_routes(Router& router, ScreenTable& screens);

}  // namespace vantrel::app
