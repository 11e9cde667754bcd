// What the Local watch asks of the desktop and of the clocks, in one place: the
// running game clients, the window in front, bringing a window to the front, a
// silent notice, the wall clock (Unix seconds, 0 before 1970), the monotonic
// clock, the pause between passes, and the pictures of a client: its client
// area's size, a rectangle as the screen shows it, the whole client area as
// the window draws it. The engine, the pilot read, the Local check, the
// alarms, the own-row checks and the alarm routes go through these; tests
// script them with set_watch_desk. Clipboard and sounds have their own
// doubles in platform/.
#pragma once
#include "base/picture.hpp"
#include "platform/desktop/game_clients.hpp"
#include "platform/x11_capture.hpp"

#include <cstdint>

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace vantrel::app {

using platform::ClientSize;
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
    std::function<std::optional<ClientSize>(X11Window)> client_size;
    std::function<std::optional<Picture>(X11Window, int32_t x, int32_t y, uint32_t width, uint32_t height)> screen_copy;
    std::function<std::optional<Picture>(X11Window)> window_copy;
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
std::optional<ClientSize> watch_client_size(X11Window window);
// The rectangle of the client area as the screen shows it: none when another
// window covers it or the copy fails (platform::capture_window_region).
std::optional<Picture> watch_screen_copy(X11Window window, int32_t x, int32_t y, uint32_t width, uint32_t height);
// The whole client area as the window draws it, none under 200 × 200
// (platform::capture_window_bitmap).
std::optional<Picture> watch_window_copy(X11Window window);

}  // namespace vantrel::app
