// A top-level window titled as a game client titles it (_NET_WM_NAME and
// _NET_WM_PID), filled with one colour, on a connection of its own, for the
// tests of the game-client list and the previews. Header-only; it brings in
// Xlib, whose macros clash with names of ours: include it last.
#pragma once
#include "platform/desktop/x11_windows.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <string>

namespace vantrel::test {

class ClientWindow {
public:
    ClientWindow(const std::string& display, const std::string& title, uint32_t pid, bool map = true, int x = 50,
                 unsigned long colour = 0, unsigned width = 400, unsigned height = 300)
        : d_(XOpenDisplay(display.c_str())), width_(width), height_(height) {
        XSetWindowAttributes attrs{};
        attrs.background_pixel = colour;
        w_ = XCreateWindow(d_, DefaultRootWindow(d_), x, 50, width, height, 0, CopyFromParent, InputOutput, CopyFromParent,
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
    ~ClientWindow() { XCloseDisplay(d_); }
    ClientWindow(const ClientWindow&) = delete;
    ClientWindow& operator=(const ClientWindow&) = delete;

    platform::X11Window id() const { return w_; }
    // Paints the whole window as the game paints a frame.
    void fill(unsigned long colour) {
        GC gc = XCreateGC(d_, w_, 0, nullptr);
        XSetForeground(d_, gc, colour);
        XFillRectangle(d_, w_, gc, 0, 0, width_, height_);
        XFreeGC(d_, gc);
        XFlush(d_);
    }
    void pump() {
        XSync(d_, False);
        while (XPending(d_)) {
            XEvent e;
            XNextEvent(d_, &e);
        }
    }

private:
    Display* d_;
    unsigned width_, height_;
    platform::X11Window w_ = 0;
};

}  // namespace vantrel::test
