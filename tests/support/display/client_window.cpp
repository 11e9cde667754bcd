#include "tests/support/display/client_window.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vantrel::test {

ClientWindow::ClientWindow(const std::string& display, const std::string& title, uint32_t pid, bool map, int x)
    : d_(XOpenDisplay(display.c_str())) {
    XSetWindowAttributes attrs{};
    attrs.background_pixel = 0;
    w_ = XCreateWindow(d_, DefaultRootWindow(d_), x, 50, 400, 300, 0, CopyFromParent, InputOutput, CopyFromParent,
                       CWBackPixel, &attrs);
    const Atom utf8 = XInternAtom(d_, "UTF8_STRING", False);
    XChangeProperty(d_, w_, XInternAtom(d_, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    const unsigned long pid_value = pid;
    XChangeProperty(d_, w_, XInternAtom(d_, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid_value), 1);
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
