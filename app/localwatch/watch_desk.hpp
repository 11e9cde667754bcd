// What the Local watch asks of the desktop and of the clocks, in one place: the
// running game clients, the window in front, bringing a window to the front, a
// silent notice, the wall clock (Unix seconds, 0 before 1970), the monotonic
// clock and the pause between passes. The engine, the alarms, the own-row
// checks and the alarm routes go through these; tests script them with
// set_watch_desk. Clipboard and sounds have their own doubles in platform/.
#pragma once
#include "platform/desktop/game_clients.hpp"

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace vantrel::app {

using platform::X11Window;
using platform::game_clients::GameClient;

struct WatchDesk {
    std::function<std::vector<GameClient>()> list_clients;
    std::function<std::optional<X11Window>()> foreground;
    std::function<bool(X11Window)> focus;
    std::function<void(std::string_view title, std::string_view body)> toast;
    std::function<double()> wall_now;
    std::function<double()> mono_now;   // seconds
    std::function<void(double seconds)> sleep;
};

// Puts the desk in place; members left empty take the real ones. Gives back
// the desk before.
WatchDesk set_watch_desk(WatchDesk desk);

std::vector<GameClient> watch_clients();
std::optional<X11Window> watch_foreground();
bool watch_focus(X11Window window);
// A notice with the silent sound element: the only sound is the alarm's own.
void watch_toast(std::string_view title, std::string_view body);
double watch_now();
double watch_mono();
void watch_sleep(double seconds);

}  // namespace vantrel::app
