/*
 * Registers the Places screen and its three form posts. Each post reads its form first and sends
 * back the ready reply of a bad one, then hands its work to Reply::blocking. There contained runs
 * the work with a fallback failure at hand, and noted turns the outcome into a redirect carrying
 * the note.
 */
#include "app/places/places_routes.hpp"

#include "app/pagekit/handler_frame.hpp"
#include "app/places/bookmark_store.hpp"
#include "app/places/places_screen.hpp"
#include "app/records/form_actions.hpp"
#include "app/records/settings_records.hpp"
#include "app/server/workers.hpp"

namespace vantrel::app {

namespace {

constexpr std::string_view kPlacesLogTarget = "vantrel::places";

// The redirect of a form whose work gave a note or a failure's text.
Response noted(const Result<std::string>& done) {
    if (!done) return redirect_with_note(kPlacesAddress, done.error().text, false);
    return redirect_with_note(kPlacesAddress, *done, true);
}

// The fallback is wrapped as a failure, so noted treats it like an error the work returned itself.
Result<std::string> contained(std::string_view what, const std::function<Result<std::string>()>& work,
                              std::string_view fallback) {
    return contained_or(kPlacesLogTarget, what, work, Result<std::string>(fail(std::string(fallback))));
}

}  // namespace

void add_places_routes(Router& router, ScreenTable& screens) {
    screens.add("routes", [](const ScreenRequest&) { return render_places_screen(); });
    router.post("/bookmarks/delete", [](Request request, const ServerState&) -> Reply {
        auto form = read_form_input<BookmarkTargetForm>(request);
        if (!form) return std::move(form.error());
        return Reply::blocking([location_id = form->location_id] {
            return noted(contained(
                "removing a bookmark",
                [&]() -> Result<std::string> {
                    // TRY_VOID leaves the inner lambda with the failure, so the success note is
                    // reached only after the removal went through.
                    TRY_VOID(bookmarks_remove(location_id));
                    return std::string(kBookmarkRemovedText);
                },
                kBookmarkNotRemovedText));
        });
    });
    router.post("/bookmarks/add", [](Request request, const ServerState&) -> Reply {
        auto form = read_form_input<BookmarkAddForm>(request);
        if (!form) return std::move(form.error());
        // The whole form moves into the closure: add_place takes views of its texts, which must
        // live until the work ends.
        return Reply::blocking([form = std::move(*form)] {
            return noted(contained(
                "adding a place", [&] { return add_place(form.pilot, form.system, form.name); }, kPlaceNotSavedText));
        });
    });
    router.post("/routes/fly-as", [](Request request, const ServerState&) -> Reply {
        auto form = read_form_input<FlyAsForm>(request);
        if (!form) return std::move(form.error());
        return Reply::blocking([who = form->who] {
            return noted(contained("saving the route pilot", [&] { return set_fly_as_task(who); }, kSaveFailedText));
        });
    });
}

}  // namespace vantrel::app
