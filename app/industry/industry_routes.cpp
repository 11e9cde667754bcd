/*
 * Connects the industry screen's forms and queries to the functions that do the work. Adding the
 * routes first installs the workers and tab bodies, then registers the screen and four POST
 * handlers. A handler parses its form at once and answers with the parse error if that fails;
 * otherwise it passes on a function that owns its data and does the work. Each successful parse
 * ends in a redirect to a tab chosen from fixed names.
 */
#include "app/industry/industry_routes.hpp"

#include "app/industry/blueprints_panel.hpp"
#include "app/industry/industry_page.hpp"
#include "app/industry/industry_scan.hpp"
#include "app/industry/industry_settings.hpp"
#include "app/industry/industry_settings_tab.hpp"
#include "app/industry/industry_summary.hpp"
#include "app/industry/industry_state.hpp"
#include "app/industry/invention_state.hpp"
#include "app/industry/invention_tab.hpp"
#include "app/industry/job_sync.hpp"
#include "app/industry/jobs_tab.hpp"
#include "app/industry/ledger_tab.hpp"
#include "app/industry/make_tab.hpp"
#include "app/industry/projects_tab.hpp"
#include "app/pagekit/forms.hpp"
#include "app/pagekit/handler_frame.hpp"
#include "app/server/workers.hpp"

#include <array>

namespace vantrel::app {

namespace {

Response rescan_task(std::string_view tab) {
    // A failed start shows in the tab bar; the answer is the page either way.
    run_contained("starting the industry scan", [] { (void)ensure_industry_worker(); });
    return redirect_with_note("/industry?tab=" + std::string(tab), "", true);
}

// Lets a save that returns text or an error feed the redirect: the text of either side is moved
// into the outcome.
ActionOutcome outcome_of(std::expected<std::string, std::string> done) {
    return done ? ActionOutcome::success(std::move(*done)) : ActionOutcome::failure(std::move(done.error()));
}

}  // namespace

std::string_view kinds_return_tab(std::string_view tab) {
    if (tab == "build" || tab == "slots") return tab;
    return "make";
}

std::string_view rescan_return_tab(std::string_view tab) {
    if (tab.empty()) return "projects";
    static constexpr std::array<std::string_view, 12> kKept = {"jobs",   "make",     "ideas",    "build",
                                                               "slots",  "supply",   "invent",   "ledger",
                                                               "projects", "research", "settings", "blueprints"};
    // An unknown name ends in an empty result, so the redirect goes to "/industry?tab=" and
    // industry_tab_key then picks "projects".
    for (std::string_view kept : kKept)
        if (tab == kept) return kept;
    return "";
}

void add_industry_routes(Router& router, ScreenTable& screens) {
    install_industry_worker();
    install_industry_scan();
    install_industry_sync();
    install_ledger_tab();
    install_invention_worker();
    install_invention_tab();
    install_make_tab();
    install_industry_summary();
    install_jobs_tab();
    install_blueprints_tab();
    install_projects_tab();
    // The settings body gets a raw pointer that is null before the first good scan. The request's
    // shared pointer keeps the scan alive during the call.
    set_industry_part(IndustryPart::Settings, [](const IndustryTabRequest& request) {
        return render_industry_settings_tab_now(request.scan.get());
    });
    // The page shows its own note under the tab bar.
    screens.add(
        "industry",
        [](const ScreenRequest& request) {
            return render_industry_page(query_text(request.query, "tab"), query_int(request.query, "type_id"),
                                        query_int(request.query, "p"), query_trimmed(request.query, "note"));
        },
        false);
    router.post("/industry/rescan", [](Request request, const ServerState&) -> Reply {
        auto form = read_form_input<RescanForm>(request);
        if (!form) return std::move(form.error());
        // The tab is copied into a string of its own, so the work doesn't depend on the form,
        // which ends with this handler.
        return Reply::blocking([tab = std::string(rescan_return_tab(form->tab))] { return rescan_task(tab); });
    });
    router.post("/industry/settings", [](Request request, const ServerState&) -> Reply {
        auto fields = read_form_pairs_input(request);
        if (!fields) return std::move(fields.error());
        // The fields are moved into the function for the same reason: it must own what it saves.
        return save_then_redirect_industry(
            "settings", [fields = std::move(*fields)] { return outcome_of(save_industry_settings(fields)); });
    });
    router.post("/industry/make", [](Request request, const ServerState&) -> Reply {
        auto fields = read_form_pairs_input(request);
        if (!fields) return std::move(fields.error());
        return save_then_redirect_industry("make",
                                           [fields = std::move(*fields)] { return outcome_of(save_make_bar(fields)); });
    });
    router.post("/industry/kinds", [](Request request, const ServerState&) -> Reply {
        auto fields = read_form_pairs_input(request);
        if (!fields) return std::move(fields.error());
        std::string_view tab;
        // The first field named "tab" wins. Without one the view stays empty, and kinds_return_tab
        // turns that into "make".
        for (const auto& [name, value] : *fields)
            if (name == "tab") {
                tab = value;
                break;
            }
        return save_then_redirect_industry(std::string(kinds_return_tab(tab)), [fields = std::move(*fields)] {
            auto saved = save_hidden_kinds(fields);
            // A successful save carries no text, so only a failure brings a message back to the
            // tab.
            return saved ? ActionOutcome::success("") : ActionOutcome::failure(std::move(saved.error().text));
        });
    });
}

}  // namespace vantrel::app
