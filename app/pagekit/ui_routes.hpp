// The routes that are not pages: the compiled-in files every page loads
// (/static/*), the status poll (/ui/status), the web view's copy of local
// storage (/ui/remember) and the page copies' freshness poll (/snap/fresh).
// build_router registers them with add_ui_routes.
#pragma once
#include "app/pagekit/forms.hpp"
#include "app/server/router.hpp"

#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr size_t kPageMemoryLimit = 200'000;   // bytes of a /ui/remember body

Response icon_handler();
Response shell_script_handler();
Response style_sheet_handler();
Response font_handler(std::string_view name);
Response ui_status_handler();
// Stores the body (a JSON object of texts) as the `page_memory` setting.
Response ui_remember(std::string_view body);
// The three booleans for the page copy the query names; may start a background render.
Response snap_fresh(const SnapFreshQuery& query);

void add_ui_routes(Router& router);

}  // namespace vantrel::app
