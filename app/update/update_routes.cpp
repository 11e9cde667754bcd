/*
 * Connects the update check, the installer and the on/off switch to HTTP routes, and gives the
 * update-check job its work. Handlers read what they need from the request first and pass the slow
 * part on as a function to run later, so those functions own copies of their data. The check route
 * returns no findings itself: it leaves them in the store, where the panel reads them after the
 * redirect.
 */
#include "app/update/update_routes.hpp"

#include "app/pagekit/handler_frame.hpp"
#include "app/server/jobs.hpp"
#include "app/shell/page_frame.hpp"
#include "app/update/release_signing.hpp"
#include "app/update/update_check.hpp"
#include "app/update/update_install.hpp"
#include "app/update/updates_panel.hpp"
#include "core/storage/logger.hpp"

#include <exception>
#include <functional>
#include <string>
#include <utility>

namespace vantrel::app {

namespace {

constexpr std::string_view kUpdatePath = "/update";

struct UpdateChecksForm {
    std::string on;
    // Pairs the form's field name with the member that receives its text.
    static constexpr auto fields() {
        using F = UpdateChecksForm;
        return std::to_array<FormField<F>>({{"on", &F::on}});
    }
};

// A task's answer or error text as the outcome a redirect carries.
ActionWork outcome_of(std::function<Result<std::string>()> work) {
    // The work is moved into the returned function, which runs after outcome_of has ended.
    return [work = std::move(work)] {
        auto answer = work();
        return answer ? ActionOutcome::success(std::move(*answer)) : ActionOutcome::failure(answer.error().text);
    };
}

Reply update_page_handler(Request request, const ServerState& state) {
    QueryMap query = read_query_input(request);
    std::string note;
    if (auto it = query.find("note"); it != query.end()) note = it->second;
    // State and note are captured by value, because the handler's parameters and locals may be
    // gone when this runs.
    return Reply::blocking([state, note = std::move(note)] {
        // Stays empty when rendering throws, so the frame is still shown around an empty panel.
        std::string panel;
        try {
            panel = render_updates_panel(note);
        } catch (const std::exception& e) {
            core::log_error(kUpdateLogTarget, "updates panel failed: {}", e.what());
        } catch (...) {
            core::log_error(kUpdateLogTarget, "updates panel failed");
        }
        return shell_page_render(state, "access", "/access", std::nullopt, std::nullopt, std::nullopt, panel);
    });
}

// The check records what it found where the panel reads it; the answer is the same whatever happened.
Reply update_check_handler(Request, const ServerState&) {
    return Reply::blocking([] {
        try {
            // True because the user asked: the check runs even with automatic checks switched off.
            update_check_run(true);
        } catch (const std::exception& e) {
            core::log_error(kUpdateLogTarget, "update check failed: {}", e.what());
        } catch (...) {
            core::log_error(kUpdateLogTarget, "update check failed");
        }
        return redirect_with_note(kUpdatePath, "", true);
    });
}

Reply update_install_handler(Request, const ServerState&) {
    // The key comes from the build and not from the request, so a request can't choose what an
    // update is verified against.
    return save_then_redirect(std::string(kUpdatePath), outcome_of([] { return install_update(built_in_release_key()); }),
                              kInstallFailedText);
}

Reply update_checking_handler(Request request, const ServerState&) {
    auto form = read_form_input<UpdateChecksForm>(request);
    if (!form) return std::move(form.error());
    // Only the exact text "1" means on; any other value switches checks off.
    const bool on = form->on == "1";
    return save_then_redirect(std::string(kUpdatePath), outcome_of([on] { return set_update_checks(on); }));
}

}  // namespace

void add_update_routes(Router& router) {
    router.get("/update", update_page_handler);
    router.post("/update/check", update_check_handler);
    router.post("/update/install", update_install_handler);
    router.post("/update/checking", update_checking_handler);
    // The job passes false, so it respects the user's switch, unlike the button's route.
    set_job_work("update-check", [] { update_check_run(false); });
}

}  // namespace vantrel::app
