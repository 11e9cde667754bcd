// Bringing a game client's window to the front, the one way every feature does
// it (the Local watch's copy button, the previews, the support actions): the
// platform's switch (platform/desktop/game_clients) with its INFO line
// "previews: switch took {ms} ms ({way}{refused})" under vantrel::previews;
// bringing a pilot's client forward after the game accepted a window for it,
// when the previews settings ask for that; and the raiser the market actions
// reach through platform::raise_game_client.
#pragma once
#include "platform/desktop/x11_windows.hpp"

#include <string_view>

namespace vantrel::app {

// Whether the window is in front when it returns. Nothing is logged when there
// was nothing to do (no such window, or in front already).
bool focus_window(platform::X11Window window);

// With `focus_on_open` set, focuses that pilot's running client, if any.
void game_window_bring_front(std::string_view pilot_name);

// Puts in place the raiser platform::raise_game_client uses (the market's open
// window action): game_window_bring_front, true when the client was found.
void install_game_window_raiser();

}  // namespace vantrel::app
