/*
 * Adds the "search" screen, whose handler takes q from the query and renders it.
 */
#include "app/search/search_routes.hpp"

#include "app/search/item_search.hpp"

namespace vantrel::app {

void add_search_routes(Router&, ScreenTable& screens) {
    screens.add("search", [](const ScreenRequest& req) { return render_item_search(query_text(req.query, "q")); });
}

}  // namespace vantrel::app
