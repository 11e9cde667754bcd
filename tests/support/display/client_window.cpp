/*
 * Opens a connection of its own, creates one window on it and ends each change with a sync or
 * flush, so the server gets it without an event loop.
 */
#include "tests/support/display/client_window.hpp"

#include "tests/support/display/x11_probe.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vantrel::test {

ClientWindow::ClientWindow(const std::string& display, const std::string& title, uint32_t pid, bool map, int x,
                           unsigned long colour, unsigned width, unsigned height)
    : d_(XOpenDisplay(display.c_str())), width_(width), height_(height) {
    XSetWindowAttributes attrs{};
    attrs.background_pixel = colour;
    w_ = XCreateWindow(d_, DefaultRootWindow(d_), x, 50, width, height, 0, CopyFromParent, InputOutput,
                       CopyFromParent, CWBackPixel, &attrs);
    // Set before mapping, so a window manager finds title and pid when the window appears.
    set_client_identity(d_, w_, title, pid);
    if (map) XMapRaised(d_, w_);
    XSync(d_, False);
}

// Closing the connection also destroys the window.
ClientWindow::~ClientWindow() { XCloseDisplay(d_); }

void ClientWindow::fill(unsigned long colour) {
    GC gc = XCreateGC(d_, w_, 0, nullptr);
    XSetForeground(d_, gc, colour);
    XFillRectangle(d_, w_, gc, 0, 0, width_, height_);
    XFreeGC(d_, gc);
    XFlush(d_);
}

void ClientWindow::pump() {
    XSync(d_, False);
    // XPending guards XNextEvent, which would block on an empty queue.
    while (XPending(d_)) {
        XEvent e;
        XNextEvent(d_, &e);
    }
}

}  // namespace vantrel::test
