// What a person does with windows, for black-box tests of the desktop program on
// the test's display: find a window by title, read where it is and what state it
// is in, move, maximise, minimise and close it, type keys, click and drag,
// read the clipboard and take a screenshot. Every wait is bounded.
#pragma once
#include "platform/desktop/x11_windows.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

typedef struct _XDisplay Display;

namespace vantrel::test {

using platform::X11Window;

struct WindowGeometry {
    int frame_x = 0, frame_y = 0;   // the window manager's frame, top-left
    int client_w = 0, client_h = 0;
};

// Titles a window (_NET_WM_NAME) and names its process (_NET_WM_PID) as a
// game client under Wine does.
void set_client_identity(Display* display, X11Window window, const std::string& title, std::uint32_t pid);

class X11Probe {
public:
    explicit X11Probe(const std::string& display);
    ~X11Probe();
    X11Probe(const X11Probe&) = delete;
    X11Probe& operator=(const X11Probe&) = delete;

    bool connected() const { return display_ != nullptr; }

    // Top-level windows titled exactly `title` (mapped or not) whose _NET_WM_PID is `pid` (0: any).
    std::vector<X11Window> windows_titled(std::string_view title, std::uint32_t pid = 0);
    std::optional<X11Window> wait_for_window(std::string_view title, std::uint32_t pid,
                                             std::chrono::milliseconds limit);
    // Shown children of the root titled exactly `title`: the windows the window
    // manager leaves alone (override-redirect ones, as the previews are), which
    // no client list names.
    std::vector<X11Window> shown_unmanaged_titled(std::string_view title);

    WindowGeometry geometry(X11Window w);
    // The top-level window (a managed window's frame, or an unmanaged window)
    // that is shown uppermost at that point of the screen: the one a click there reaches.
    std::optional<X11Window> top_window_at(int x, int y);
    bool viewable(X11Window w);
    bool has_state(X11Window w, std::string_view state_atom);   // "_NET_WM_STATE_HIDDEN"...
    std::optional<X11Window> active_window();
    std::vector<std::string> window_type(X11Window w);

    void move(X11Window w, int x, int y);
    void maximize(X11Window w);
    void minimize(X11Window w);
    void close(X11Window w);
    // Real key presses through XTest, to whichever window has the focus.
    void press_keys(std::string_view combination);   // "ctrl+c", "Return", "Escape"
    // The same, held down that long first (the server repeats a held key).
    void hold_keys(std::string_view combination, std::chrono::milliseconds held);
    // The keys pressed and left down, and released: between the two the server
    // repeats the held key, so a test can hold it until what the repeats do has
    // happened, however long a busy machine takes to repeat it.
    void keys_down(std::string_view combination);
    void keys_up(std::string_view combination);
    // The pointer through XTest: moved, a button down or up, a click, and a
    // drag with the left button in a few steps.
    void pointer_to(int x, int y);
    void button(unsigned button, bool down);
    void click_at(int x, int y, unsigned button = 1);
    void drag(int x, int y, int dx, int dy);
    // The keymap without the server's own actions (Ctrl+Alt+F1..F12 switch the
    // console, Ctrl+Alt+Backspace ends the server), so those keys reach clients.
    void let_console_keys_through();

    std::optional<std::string> clipboard_text(std::chrono::milliseconds limit);

    // The screen's pixels as a PNG file; and how many distinct colours a region has.
    bool save_screenshot(const std::filesystem::path& png);
    size_t distinct_colours(int x, int y, int w, int h, size_t stop_at = 1000);

    // Waits until the predicate holds, pumping this connection; false on time-out.
    // The limit is what a quiet machine needs: the wait allows several times
    // that, since a window manager and a program on a machine whose every core
    // is busy (another suite beside this one, four cores for all of it) answer
    // a click seconds later. Only a wait that fails takes the whole of it.
    template <class P>
    bool wait_until(P predicate, std::chrono::milliseconds limit);
    static constexpr int kBusyMachineFactor = 4;

    void sync();

private:
    Display* display_ = nullptr;
};

template <class P>
bool X11Probe::wait_until(P predicate, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit * kBusyMachineFactor;
    for (;;) {
        sync();
        if (predicate()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        ::usleep(20'000);
    }
}

}  // namespace vantrel::test
