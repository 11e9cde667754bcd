#include "tests/support/display/client_window.hpp"

#include "tests/support/display/x11_probe.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vantrel::test {

ClientWindow::ClientWindow(const std::string& display, const std::string& title, uint32_t pid, bool map, int x)
    : d_(XOpenDisplay(display.c_str())) {
    XSetWindowAttributes attrs{};
    attrs.background_pixel = 0;
    w_ = XCreateWindow(d_, DefaultRootWindow(d_), x, 50, 400, 300, 0, CopyFromParent, InputOutput, CopyFromParent,
                       CWBackPixel, &attrs);
    set_client_identity(d_, w_, title, pid);
    if (map) XMapRaised(d_, w_);
    XSync(d_, False);
}

ClientWindow::~ClientWindow() { XCloseDisplay(d_); }

void ClientWindow::pump() {
    XSync(d_, False);
    while (XPending(d_)) {
        XEvent e;
        XNextEvent(d_, &e);
    }
}

}  // namespace vantrel::test
