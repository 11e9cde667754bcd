#include "app/previews/previews_routes.hpp"

#include "app/pagekit/handler_frame.hpp"
#include "app/previews/preview_queue.hpp"
#include "app/previews/previews_actions.hpp"
#include "app/previews/previews_page.hpp"
#include "app/previews/window_focus.hpp"
#include "core/storage/character_store.hpp"
#include "platform/desktop/game_clients.hpp"

#include <fmt/format.h>

#include <exception>

namespace vantrel::app {

namespace {

// The failed task's own words, for the end of "Couldn't save: ".
std::string failure_text(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "the task stopped unexpectedly";
}

// A store-and-wait task's reply: `done` when it worked, else "Couldn't save: {error}".
Reply saving(std::function<Status()> work, std::string_view done) {
    // `done` is copied into a string because a view could outlive its text by the time the task
    // runs. An error returned by `work` and an exception thrown by it end in the same kind of
    // reply.
    return Reply::blocking([work = std::move(work), done = std::string(done)] {
        std::string error;
        try {
            if (auto saved = work()) return json_reply(true, done, false);
            else error = saved.error().text;
        } catch (...) {
            error = failure_text(std::current_exception());
        }
        return json_reply(false, "Couldn't save: " + error, false);
    });
}

// False both when no window is found and when it can't be brought to the front; the route answers
// kClientNotOpenText for either, and for an exception.
bool focus_pilot(std::string_view name) {
    auto window = platform::game_clients::find_window_by_title(name);
    return window && focus_window(*window);
}

Response open_pilot(std::string_view name) {
    // An empty name, unreadable characters and a name that matches none exactly all fall through
    // to the previews page.
    if (!name.empty())
        if (auto store = core::load_characters())
            for (const core::Character& c : core::list_characters(*store))
                if (c.name == name) return redirect_with_note(fmt::format("/character/{}", c.character_id), "", true);
    return redirect_with_note("/previews", "", true);
}

}  // namespace

void add_previews_routes(Router& router, ScreenTable& screens) {
    screens.add("previews", [](const ScreenRequest& request) { return render_previews_panel(query_text(request.query, "char")); });

    router.post("/previews/focus", [](Request request, const ServerState&) -> Reply {
        auto form = read_form_input<PreviewFocusForm>(request);
        if (!form) return std::move(form.error());
        return Reply::blocking([name = std::move(form->name)] {
            bool switched = false;
            try {
                switched = focus_pilot(name);
            } catch (...) {
            }
            return json_reply(switched, switched ? kSwitchedText : kClientNotOpenText, false);
        });
    });
    router.post("/previews/settings", [](Request request, const ServerState&) -> Reply {
        auto pairs = read_form_pairs_input(request);
        if (!pairs) return std::move(pairs.error());
        return Reply::blocking([pairs = std::move(*pairs)] {
            // Starts as a failure, so an exception from the save leaves kSaveFailedText as the
            // answer.
            ActionOutcome outcome = ActionOutcome::failure(std::string(kSaveFailedText));
            try {
                outcome = save_preview_settings(pairs);
            } catch (...) {
            }
            return json_reply(outcome.ok, outcome.message, false);
        });
    });
    router.post("/previews/show", [](Request request, const ServerState&) -> Reply {
        auto form = read_form_input<PreviewShowForm>(request);
        if (!form) return std::move(form.error());
        // Any text but "0" means shown, an empty one included; the script sends "1" or "0".
        const bool shown = form->show != "0";
        return saving([key = std::move(form->key), shown] { return set_preview_shown(key, shown); }, kPreviewsSavedText);
    });
    router.post("/previews/order", [](Request request, const ServerState&) -> Reply {
        auto form = read_form_input<PreviewOrderForm>(request);
        if (!form) return std::move(form.error());
        // The names are split before the task starts, so it holds its own strings and needs
        // nothing from the form.
        return saving([names = split_names(form->names)] { return save_strip_order(names); }, kOrderSavedText);
    });
    router.post("/previews/arrange", [](Request request, const ServerState&) -> Reply {
        auto form = read_form_input<PreviewArrangeForm>(request);
        if (!form) return std::move(form.error());
        // Id 0 means no loop is there to take the queue, so the command is refused here instead of
        // being posted and left lying.
        if (previews_thread_id() == 0) return json_reply(false, kPreviewsDesktopOnlyText, false);
        post_to_ui_thread(kPreviewsLineUp, form->monitor);
        return json_reply(true, fmt::format("Previews lined up on screen {}.", form->monitor), false);
    });
    router.post("/previews/reset", [](Request, const ServerState&) -> Reply {
        if (previews_thread_id() == 0) return json_reply(false, kPreviewsDesktopOnlyText, false);
        // forget_positions reads no payload; the 0 only fills the argument.
        post_to_ui_thread(kPreviewsForgetPositions, 0);
        return json_reply(true, kPositionsForgottenText, false);
    });
    router.get("/previews/open", [](Request request, const ServerState&) -> Reply {
        const QueryMap query = read_query_input(request);
        return open_pilot(query_text(query, "name"));
    });
}

}  // namespace vantrel::app
