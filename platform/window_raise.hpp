// Bringing a pilot's game client window to the front, for actions that open a
// window in that client (the market window, the trade ticket). Without an X
// display there is no client to find; the desktop program puts its X11 raiser in
// place, tests a recording one.
#pragma once
#include <functional>
#include <string_view>

namespace vantrel::platform {

// Finds the client window of the pilot of that name and asks for it to come to
// the front; true when one was found.
using WindowRaiser = std::function<bool(std::string_view pilot_name)>;

// False without an X display (nothing is asked), or while no raiser is in place.
bool raise_game_client(std::string_view pilot_name);

// Puts a raiser in place (an empty one leaves none); returns the one before.
WindowRaiser set_window_raiser(WindowRaiser raiser);

}  // namespace vantrel::platform
