// What the desktop program needs of the window system, as small interfaces: the
// message boxes, finding another copy's window, the monitors, and the one window
// with its web view and event loop. The GTK, WebKit and X11 forms live in
// platform/desktop/ (linked only by vantrel_desk); tests put doubles in their place.
#pragma once
#include "base/result.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::platform {

enum class BoxIcon { Error, Warning, Information };

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Shows the text under the title "Vantrel" until the user closes the box.
    virtual void show(BoxIcon icon, std::string_view text) = 0;
    // Yes and No; true only for Yes (closing the box is No).
    virtual bool ask_yes_no(BoxIcon icon, std::string_view text) = 0;
};

// Screen rectangles in physical pixels: left and top inside, right and bottom outside.
struct ScreenRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const ScreenRect&) const = default;
};

struct Monitor {
    int number = 0;   // 1, 2, ... in the order below
    ScreenRect area;
    ScreenRect work;
    bool primary = false;
    bool operator==(const Monitor&) const = default;
};

// Sorts by the left edge, then the top edge, keeping the given order among equals,
// and numbers the monitors from 1.
std::vector<Monitor> number_monitors(std::vector<Monitor> found);

class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    // Un-minimises and activates the first top-level window titled exactly `title`;
    // false when there is none. Activation is a request the window manager may refuse.
    virtual bool raise_window_titled(std::string_view title) = 0;
    // The monitors in number order; empty when none can be read.
    virtual std::vector<Monitor> monitors() = 0;
};

// Where the window opens. With a place, x and y are the frame's top-left corner and
// w and h the client area, all in physical pixels; without, the client area is the
// default size in logical pixels and the window manager picks the position.
struct WindowSpec {
    std::string title;
    struct Place {
        std::int32_t x = 0, y = 0, w = 0, h = 0;
    };
    std::optional<Place> place;
    bool maximized = false;
    std::int32_t default_w = 1440, default_h = 900;
};

// The window as it is now, in physical pixels.
struct WindowState {
    bool minimized = false;
    bool maximized = false;
    bool visible = false;
    bool active = false;
    std::int32_t x = 0, y = 0;   // the frame's top-left corner
    std::int32_t w = 0, h = 0;   // the client area
};

// Answers whether the view may go to (or open a window for) an address; called on
// the window's thread.
using UrlDecision = std::function<bool(const std::string& url)>;

struct WebViewSpec {
    std::filesystem::path data_dir;    // the browser profile: storage, cookies...
    std::filesystem::path cache_dir;   // ...and caches, so nothing lands elsewhere
    std::string init_script;           // runs in the top frame at document start
    std::string start_url;
    UrlDecision allow_navigation;
    UrlDecision allow_new_window;      // allowed ones open in a new window of ours
};

struct WindowEvent {
    enum class Kind { MovedOrResized, CloseRequested, User, Timer };
    Kind kind = Kind::Timer;
    std::string path;   // User: the dashboard path to show
};

// What the loop does after an event: wait for the next, also wake at `until`, or end
// with `status` (the window is destroyed first).
struct LoopControl {
    enum class Kind { Wait, WaitUntil, Exit };
    Kind kind = Kind::Wait;
    std::chrono::steady_clock::time_point until{};
    int status = 0;
};

class ShellWindow {
public:
    virtual ~ShellWindow() = default;
    virtual Status open(const WindowSpec& spec) = 0;
    virtual Status open_web_view(const WebViewSpec& spec) = 0;
    virtual WindowState state() = 0;
    virtual void load(const std::string& url) = 0;
    // Un-minimises; when visible and not active, brings the window to the front
    // with the focus.
    virtual void present() = 0;
    // Any thread: hands an event (a path to show, or a close) to the loop, waking it.
    // False once the loop has ended.
    virtual bool post(WindowEvent event) = 0;
    // Runs the loop on the calling thread until the handler says Exit; the status.
    virtual int run(const std::function<LoopControl(const WindowEvent&)>& handler) = 0;
};

}  // namespace vantrel::platform
