// Bringing a game client's window to the front, the one way every feature does
// it (the Local watch's copy button, the previews, the support actions): the
// platform's switch (platform/desktop/game_clients) with its INFO line
// "previews: switch took {ms} ms ({way}{refused})" under vantrel::previews.
#pragma once
#include "platform/desktop/x11_windows.hpp"

namespace vantrel::app {

// Whether the window is in front when it returns. Nothing is logged when there
// was nothing to do (no such window, or in front already).
bool focus_window(platform::X11Window window);

}  // namespace vantrel::app
