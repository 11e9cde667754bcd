// A top-level window titled and owned the way a game client's window is (its
// _NET_WM_NAME and _NET_WM_PID), on an X connection of its own, for the tests
// that list, focus or show game clients on the test's display.
#pragma once
#include "platform/desktop/x11_windows.hpp"

#include <cstdint>
#include <string>

typedef struct _XDisplay Display;

namespace vantrel::test {

class ClientWindow {
public:
    // Mapped (raised) at x, 50 unless `map` is false; 400 by 300 pixels.
    ClientWindow(const std::string& display, const std::string& title, uint32_t pid, bool map = true, int x = 50);
    ~ClientWindow();
    ClientWindow(const ClientWindow&) = delete;
    ClientWindow& operator=(const ClientWindow&) = delete;

    platform::X11Window id() const { return w_; }
    // Reads and drops the events queued for this connection.
    void pump();

private:
    Display* d_;
    platform::X11Window w_ = 0;
};

}  // namespace vantrel::test
