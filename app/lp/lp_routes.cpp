/*
 * Connects the page and its Rescan button to the router: the screen renders from the stored state,
 * while the post makes sure the scan worker runs and redirects back to the tab.
 */
#include "app/lp/lp_routes.hpp"

#include "app/lp/lp_page.hpp"
#include "app/lp/lp_state.hpp"
#include "app/pagekit/forms.hpp"
#include "app/pagekit/handler_frame.hpp"
#include "app/server/workers.hpp"

namespace vantrel::app {

std::string_view lp_rescan_tab(std::string_view tab) {
    if (tab.empty()) return "offers";
    for (std::string_view kept : {"buy", "offers", "points"})
        if (tab == kept) return kept;
    // The redirect then carries an empty tab, which lp_page_tab shows as "buy".
    return "";
}

void add_lp_routes(Router& router, ScreenTable& screens) {
    install_lp_worker();
    screens.add("lp", [](const ScreenRequest& request) {
        return lp_offers_render(query_text(request.query, "tab"), query_int(request.query, "offer"));
    });
    router.post("/lp/rescan", [](Request request, const ServerState&) -> Reply {
        auto form = read_form_input<RescanForm>(request);
        if (!form) return std::move(form.error());
        // The closure owns a copy of the tab, so it needs nothing from the form once the handler
        // has returned.
        return Reply::blocking([tab = std::string(lp_rescan_tab(form->tab))] {
            run_contained("starting the LP scan", ensure_lp_worker);
            return redirect_with_note("/lp?tab=" + tab, "", true);
        });
    });
}

}  // namespace vantrel::app
