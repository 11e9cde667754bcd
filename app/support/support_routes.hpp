// The support side's routes: GET /report shows the problem report inside the
// EVE access page's frame, POST /support/donate runs the donate action. Also
// gives the site-check job its work, tells the shell whom the donate button names
// and notes removed pilots for the report. build_router calls add_support_routes.
#pragma once
#include "app/server/router.hpp"

#include <string>
#include <string_view>

namespace vantrel::app {

// The page's content around an already scrubbed report.
std::string render_report_page(std::string_view report);

void add_support_routes(Router& router);

}  // namespace vantrel::app
