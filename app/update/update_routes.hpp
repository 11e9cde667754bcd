// The Updates page's routes: GET /update shows the Updates panel inside the EVE
// access page's frame, and the POST routes check now, install the pending
// release and switch checks on or off, each coming back to /update with its
// note. add_update_routes, which build_router calls, also gives the
// update-check job its work.
#pragma once
#include "app/server/router.hpp"

#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kInstallFailedText = "The update failed.";

void add_update_routes(Router& router);

}  // namespace vantrel::app
