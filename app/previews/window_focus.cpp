/*
 * Every switch here ends in focus_window, which has the platform do it and logs an attempt.
 * bring_pilot_front puts the settings check and title lookup before it, and serves both the direct
 * call and the installed raiser.
 */
#include "app/previews/window_focus.hpp"

#include "app/previews/preview_settings_store.hpp"
#include "core/storage/logger.hpp"
#include "platform/desktop/game_clients.hpp"
#include "platform/window_raise.hpp"

namespace vantrel::app {

bool focus_window(platform::X11Window window) {
    const auto done = platform::game_clients::bring_to_front(window);
    if (done.tried)
        core::log_info("vantrel::previews", "previews: switch took {} ms ({}{})", done.ms, done.way,
                       done.in_front ? "" : ", refused");
    return done.in_front;
}

namespace {

// True when the pilot's client was found (and asked to come forward).
bool bring_pilot_front(std::string_view pilot_name) {
    // With the setting off the raiser reports false, the same as for a client not found.
    if (!load_preview_settings().focus_on_open) return false;
    auto window = platform::game_clients::find_window_by_title(pilot_name);
    if (!window) return false;
    (void)focus_window(*window);
    // True even when the switch was refused: the result says found, not in front.
    return true;
}

}  // namespace

void game_window_bring_front(std::string_view pilot_name) { (void)bring_pilot_front(pilot_name); }

void install_game_window_raiser() { (void)platform::set_window_raiser(bring_pilot_front); }

}  // namespace vantrel::app
