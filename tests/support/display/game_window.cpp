/*
 * Turns a picture into a pixmap and makes that the window's background, so the server repaints it
 * after every exposure and no event loop is needed. The constructor calls show() before mapping,
 * so the window first appears with its picture.
 */
#include "tests/support/display/game_window.hpp"

#include "tests/support/display/x11_probe.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <vector>

namespace vantrel::test {

namespace {

// Moves a channel to its place in the pixel: 0xAB with mask 0xFF0000 is shifted by 16 and gives
// 0xAB0000.
uint32_t place(uint8_t v, unsigned long mask) {
    return static_cast<uint32_t>((static_cast<unsigned long>(v) << std::countr_zero(mask)) & mask);
}

}  // namespace

GameWindow::GameWindow(const std::string& display, const std::string& title, uint32_t pid, int x,
                       const Picture& picture)
    : d_(XOpenDisplay(display.c_str())) {
    const int screen = DefaultScreen(d_);
    XSetWindowAttributes attrs{};
    attrs.background_pixel = 0;
    w_ = XCreateWindow(d_, RootWindow(d_, screen), x, 0, picture.width, picture.height, 0, DefaultDepth(d_, screen),
                       InputOutput, DefaultVisual(d_, screen), CWBackPixel, &attrs);
    set_client_identity(d_, w_, title, pid);
    show(picture);
    XMapRaised(d_, w_);
    XSync(d_, False);
}

GameWindow::~GameWindow() { XCloseDisplay(d_); }

// Reads three bytes a pixel, row by row, so pixels must hold width * height * 3 of them. The
// window keeps its size.
void GameWindow::show(const Picture& picture) {
    const int screen = DefaultScreen(d_);
    Visual* v = DefaultVisual(d_, screen);
    std::vector<uint32_t> data(static_cast<size_t>(picture.width) * picture.height);
    for (size_t i = 0; i < data.size(); ++i) {
        const uint8_t* p = picture.pixels.data() + i * 3;
        data[i] = place(p[0], v->red_mask) | place(p[1], v->green_mask) | place(p[2], v->blue_mask);
    }
    XImage* image = XCreateImage(d_, v, static_cast<unsigned>(DefaultDepth(d_, screen)), ZPixmap, 0,
                                 reinterpret_cast<char*>(data.data()), picture.width, picture.height, 32, 0);
    const Pixmap pixmap = XCreatePixmap(d_, w_, picture.width, picture.height, DefaultDepth(d_, screen));
    GC gc = XCreateGC(d_, pixmap, 0, nullptr);
    XPutImage(d_, pixmap, gc, image, 0, 0, 0, 0, picture.width, picture.height);
    XFreeGC(d_, gc);
    image->data = nullptr;   // ours, not Xlib's to free
    XDestroyImage(image);
    XSetWindowBackgroundPixmap(d_, w_, pixmap);
    // The server keeps the pixmap while the window uses it.
    XFreePixmap(d_, pixmap);
    // A new background alone changes nothing on screen; clearing paints it.
    XClearWindow(d_, w_);
    XSync(d_, False);
}

}  // namespace vantrel::test
