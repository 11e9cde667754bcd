// A top-level window titled and owned the way a game client's window is (its
// _NET_WM_NAME and _NET_WM_PID), filled with one colour, on an X connection of
// its own, for the tests that list, focus, preview or show game clients on the
// test's display.
#pragma once
#include "platform/desktop/x11_windows.hpp"

#include <cstdint>
#include <string>

typedef struct _XDisplay Display;

namespace vantrel::test {

class ClientWindow {
public:
    // Mapped (raised) at x, 50 unless `map` is false.
    ClientWindow(const std::string& display, const std::string& title, uint32_t pid, bool map = true, int x = 50,
                 unsigned long colour = 0, unsigned width = 400, unsigned height = 300);
    ~ClientWindow();
    ClientWindow(const ClientWindow&) = delete;
    ClientWindow& operator=(const ClientWindow&) = delete;

    platform::X11Window id() const { return w_; }
    // Paints the whole window as the game paints a frame.
    void fill(unsigned long colour);
    // Reads and drops the events queued for this connection.
    void pump();

private:
    Display* d_;
    unsigned width_, height_;
    platform::X11Window w_ = 0;
};

}  // namespace vantrel::test
