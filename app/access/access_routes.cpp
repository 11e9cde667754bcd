/*
 * Turns the access page's posted forms into blocking tasks and sends the outcome of each back as a
 * note on the page. A form handler reads its form first and returns at once if that fails;
 * otherwise the form moves into a task that redirect_after wraps with the test hook and the catch
 * blocks. The star map route starts its download and redirects without waiting for it. The hook is
 * the one piece of state here, shared between whoever sets it and the running tasks.
 */
#include "app/access/access_routes.hpp"

#include "app/access/access_actions.hpp"
#include "app/access/access_page.hpp"
#include "app/access/access_settings.hpp"
#include "app/pagekit/handler_frame.hpp"
#include "app/pagekit/screens.hpp"
#include "app/server/server_state.hpp"
#include "core/sde/sde_update.hpp"
#include "core/storage/logger.hpp"

#include <exception>
#include <mutex>
#include <string>
#include <utility>

namespace vantrel::app {

namespace {

constexpr std::string_view kLogTarget = "vantrel::access";
constexpr std::string_view kAccessPath = "/access";

std::mutex hook_mutex;
std::function<void()> task_hook;

// Copies the hook under the lock and calls the copy after releasing it, so a slow hook doesn't
// block others and a hook that calls set_access_task_hook_for_tests can't deadlock.
void run_task_hook() {
    std::function<void()> hook;
    {
        std::lock_guard lock(hook_mutex);
        hook = task_hook;
    }
    if (hook) hook();
}

// The work as a blocking task, answered with a redirect to the page carrying its
// note; a task that throws is logged and answered with the route's own fallback.
Reply redirect_after(std::string_view fallback, ActionWork work) {
    // `fallback` is captured as a view, so callers must pass text that outlives the task, such as
    // a constant; a string built in a handler would dangle. The work is moved in and keeps its own
    // form alive.
    return Reply::blocking([fallback, work = std::move(work)] {
        ActionOutcome outcome;
        try {
            run_task_hook();
            outcome = work();
        } catch (const std::exception& e) {
            core::log_error(kLogTarget, "access form failed: {}", e.what());
            outcome = ActionOutcome::failure(std::string(fallback));
        } catch (...) {
            // A thrown value that isn't a std::exception has no text to log, but the user gets the
            // same fallback note.
            core::log_error(kLogTarget, "access form failed");
            outcome = ActionOutcome::failure(std::string(fallback));
        }
        return redirect_with_note(kAccessPath, outcome.message, outcome.ok);
    });
}

Reply access_setup_handler(Request request, const ServerState&) {
    auto form = read_form_input<AppSetupForm>(request);
    // The error side already holds the answer to send, so no task is started for a form that can't
    // be read.
    if (!form) return std::move(form.error());
    return redirect_after(kSettingsFallbackText, [form = std::move(*form)] {
        return eve_access_save(form.client_id, form.contact, form.callback);
    });
}

Reply access_shared_handler(Request request, const ServerState&) {
    auto form = read_form_input<SharedAppForm>(request);
    if (!form) return std::move(form.error());
    return redirect_after(kSettingsFallbackText,
                          [form = std::move(*form)] { return use_shared_application(form.contact); });
}

Reply access_pilot_handler(Request request, const ServerState&) {
    auto form = read_form_input<PilotAccessForm>(request);
    if (!form) return std::move(form.error());
    return redirect_after(kSaveFailedText, [form = std::move(*form)] {
        return pilot_action(form.id, form.action, form.role, form.account);
    });
}

Reply access_backup_handler(Request request, const ServerState&) {
    auto form = read_form_input<BackupForm>(request);
    if (!form) return std::move(form.error());
    return redirect_after(kBackupFallbackText, [form = std::move(*form)] {
        return backups_action(form.action, form.file, form.password, form.again);
    });
}

// Answers at once: the download goes on on its own thread and reports in the status line.
Reply star_map_handler(Request, const ServerState&) {
    // Set before the thread starts, so this text can't overwrite progress the download has already
    // reported.
    set_status_text(std::string(core::kSdeCheckingText));
    if (auto started = start_star_map_thread(true); !started) {
        set_status_text(started.error().text);
        return redirect_with_note(kAccessPath, started.error().text, false);
    }
    return redirect_with_note(kAccessPath, kStarMapCheckingNote, true);
}

}  // namespace

void add_access_routes(Router& router, ScreenTable& screens) {
    router.post("/access/setup", access_setup_handler);
    router.post("/access/shared", access_shared_handler);
    router.post("/access/pilot", access_pilot_handler);
    router.post("/access/backup", access_backup_handler);
    router.post("/access/sde", star_map_handler);
    screens.add("access", [](const ScreenRequest& request) {
        return render_access_page(query_text(request.query, "account"));
    });
}

// A task that has already copied the old hook still runs it; later tasks get the new one.
void set_access_task_hook_for_tests(std::function<void()> hook) {
    std::lock_guard lock(hook_mutex);
    task_hook = std::move(hook);
}

}  // namespace vantrel::app
