// Top-level windows of the X11 display by the window manager's list
// (_NET_CLIENT_LIST, titles from _NET_WM_NAME), and activating one, in place of
// FindWindowW and SetForegroundWindow. The desktop start-up raises another copy's
// window through it; the window-system tests inspect windows with it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _XDisplay Display;

namespace vantrel::platform {

using X11Window = unsigned long;

struct TopLevelWindow {
    X11Window id = 0;
    std::string title;
};

// The window manager's client list, else the root window's children; with titles.
std::vector<TopLevelWindow> list_top_level_windows(Display* display);

// A property's items as Xlib hands them over: 8-bit items as bytes, 32-bit
// items as longs. None when the window lacks it or holds another type
// (AnyPropertyType, 0, takes any).
std::optional<std::vector<unsigned char>> window_property(Display* display, X11Window window, unsigned long property,
                                                          unsigned long type, int& format);

// _NET_WM_NAME, else WM_NAME, as the window stores it; empty when it has neither.
std::string window_title(Display* display, X11Window window);

std::optional<X11Window> find_window_titled(Display* display, std::string_view title);

// Maps a minimised window again and asks the window manager to activate it (as a
// pager does, which window managers honour without focus-stealing checks).
void activate_window(Display* display, X11Window window);

// On the default display: finds the window titled `title` and activates it.
bool raise_x11_window_titled(std::string_view title);

// While it lives, X protocol errors are ignored. Another program's window may
// close between listing it and reading it, and Xlib's default handler would end
// this whole process for that BadWindow. The destructor syncs first, so errors of
// requests made under the trap land under it. Xlib's error handler is one for
// the whole process: traps on several threads share it, and the handler before
// the first is put back when the last ends. The errors are counted per
// connection and code, so a request that can be refused (a key another program
// holds: BadAccess) is asked for under a trap of its own and checked with seen().
class X11ErrorTrap {
public:
    explicit X11ErrorTrap(Display* display);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // Syncs, then how many errors of that code the connection had since the trap began.
    uint64_t seen(unsigned char error_code);

private:
    Display* display_;
    uint64_t start_[256] = {};
};

}  // namespace vantrel::platform
