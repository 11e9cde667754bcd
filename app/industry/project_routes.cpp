/*
 * Reads the form while the request is still at hand, then hands the work to a blocking task that
 * owns the parsed pairs. A form that can't be read is answered at once; otherwise the reply is a
 * redirect with a note.
 */
#include "app/industry/project_routes.hpp"

#include "app/industry/project_actions.hpp"
#include "app/industry/project_refresh.hpp"
#include "app/pagekit/handler_frame.hpp"
#include "core/storage/logger.hpp"

namespace vantrel::app {

namespace {

constexpr std::string_view kLogTarget = "vantrel::projects";

}  // namespace

Reply industry_project_handler(Request request, const ServerState&) {
    auto form = read_form_pairs_input(request);
    if (!form) return std::move(form.error());
    return Reply::blocking([form = std::move(*form)] {
        try {
            const ProjectActionResult done = apply_project_action(form);
            return redirect_with_note(done.address, done.note, done.ok);
        } catch (const std::exception& e) {
            core::log_error(kLogTarget, "project action failed: {}", e.what());
        } catch (...) {
            core::log_error(kLogTarget, "project action failed");
        }
        // Only the two catch blocks lead here: the cause goes to the log, while the user sees just
        // the fixed text.
        return redirect_with_note(kProjectListAddress, kSaveFailedText, false);
    });
}

void add_project_routes(Router& router) {
    install_project_refresh();
    router.post("/industry/project", industry_project_handler);
}

}  // namespace vantrel::app
