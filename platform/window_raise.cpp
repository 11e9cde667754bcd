#include "platform/window_raise.hpp"

#include <cstdlib>
#include <mutex>
#include <utility>

namespace vantrel::platform {

namespace {

std::mutex raiser_mutex;
WindowRaiser installed;

}  // namespace

bool raise_game_client(std::string_view pilot_name) {
    // The game runs under Wine on X11; with no X display there is no client window.
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') return false;
    WindowRaiser raiser;
    {
        std::lock_guard lock(raiser_mutex);
        raiser = installed;
    }
    if (!raiser) return false;
    return raiser(pilot_name);
}

WindowRaiser set_window_raiser(WindowRaiser raiser) {
    std::lock_guard lock(raiser_mutex);
    return std::exchange(installed, std::move(raiser));
}

}  // namespace vantrel::platform
