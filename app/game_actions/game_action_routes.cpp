/*
 * Binds each POST route to a blocking task that runs one action and turns its outcome into a JSON
 * reply. Routes that take input read their form first and hand the values to the task; the others
 * ignore the request. Every action runs inside contained_or, which supplies a ready-made failed
 * outcome when the action throws, so both endings leave through the same json_reply call.
 */
#include "app/game_actions/game_action_routes.hpp"

#include "app/game_actions/autopilot.hpp"
#include "app/game_actions/fleet_invite.hpp"
#include "app/game_actions/launcher_play.hpp"
#include "app/pagekit/forms.hpp"
#include "app/pagekit/handler_frame.hpp"
#include "app/server/workers.hpp"

namespace vantrel::app {

namespace {

constexpr std::string_view kGameActionsLogTarget = "vantrel::game_actions";

// The action's reply; an action that throws is logged and answers `failed`.
template <class F>
Response launch_reply(std::string_view what, F&& action, std::string_view failed) {
    // LaunchResult starts with ok, whereas the fleet and route outcomes start with their message,
    // so the order of the braces differs between the fallbacks.
    const auto r = contained_or(kGameActionsLogTarget, what, std::forward<F>(action),
                                LaunchResult{false, std::string(failed)});
    return json_reply(r.ok, r.message, false);
}

}  // namespace

void add_game_action_routes(Router& router) {
    router.post("/fleet/invite", [](Request, const ServerState&) -> Reply {
        return Reply::blocking([] {
            // Only the message is given, so ok and needs_grant keep their false defaults and the
            // reply reads as a plain failure.
            const auto r = contained_or(kGameActionsLogTarget, "the fleet invites", [] { return invite_fleet(); },
                                        FleetInviteOutcome{std::string(kFleetInviteFailedText)});
            return json_reply(r.ok, r.message, r.needs_grant);
        });
    });
    router.post("/bookmarks/go", [](Request request, const ServerState&) -> Reply {
        auto form = read_form_input<BookmarkTargetForm>(request);
        // A form that can't be read is answered here, before any task is queued.
        if (!form) return std::move(form.error());
        // The task owns the form, because it may run after this handler has returned and its
        // request is gone.
        return Reply::blocking([form = std::move(*form)] {
            const auto r = contained_or(
                kGameActionsLogTarget, "setting the route",
                [&] { return route_go_task(form.mode, form.location_id, form.who); },
                GameActionOutcome{std::string(kRouteFailedText)});
            return json_reply(r.ok, r.message, r.needs_access);
        });
    });
    router.post("/launch", [](Request, const ServerState&) -> Reply {
        return Reply::blocking(
            [] { return launch_reply("starting the launcher", [] { return launch_eve_client(); }, kLaunchFailedText); });
    });
    router.post("/launch/account", [](Request request, const ServerState&) -> Reply {
        auto form = read_form_input<LaunchAccountForm>(request);
        if (!form) return std::move(form.error());
        // The account is moved into the task for the same reason; the inner lambda may refer to
        // it, as it runs within the task.
        return Reply::blocking([account = std::move(form->account)] {
            return launch_reply("pressing Play", [&] { return launch_eve_task(account); }, kPlayFailedText);
        });
    });
    router.post("/launch/all", [](Request, const ServerState&) -> Reply {
        return Reply::blocking(
            [] { return launch_reply("pressing Play for every account", [] { return launcher_play_all(); }, kPlayAllFailedText); });
    });
}

}  // namespace vantrel::app
