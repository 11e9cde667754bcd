#include "app/previews/window_focus.hpp"

#include "core/storage/logger.hpp"
#include "platform/desktop/game_clients.hpp"

namespace vantrel::app {

bool focus_window(platform::X11Window window) {
    const auto done = platform::game_clients::bring_to_front(window);
    if (done.tried)
        core::log_info("vantrel::previews", "previews: switch took {} ms ({}{})", done.ms, done.way,
                       done.in_front ? "" : ", refused");
    return done.in_front;
}

}  // namespace vantrel::app
