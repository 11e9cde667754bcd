/*
 * Acts as a user and an observer on one X connection. State is read from window attributes and
 * properties, window changes are requested from the window manager by client messages, and keys
 * and pointer go through XTest. Requests are only queued by Xlib, so methods end them with a flush
 * or sync. The window manager answers in its own time, so a caller follows a change with
 * wait_until(). Check connected() first: the other methods use display_ without testing it.
 */
#include "tests/support/display/x11_probe.hpp"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <set>
#include <sstream>
#include <thread>

namespace vantrel::test {

void set_client_identity(Display* d, X11Window w, const std::string& title, std::uint32_t pid) {
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    // Xlib reads format 32 items as longs, even where a long has 64 bits, so the pid is widened
    // before its address is passed.
    const unsigned long pid_value = pid;
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid_value), 1);
}

namespace {

// The EWMH source indication for a pager, which window managers treat as the user's own wish.
constexpr long kSourcePager = 2;

// Returns up to 1024 items, or an empty vector when the property is missing, has another type or
// isn't in format 32, so callers need no separate error path.
std::vector<unsigned long> long_property(Display* d, X11Window w, const char* name, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1024, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        data && format == 32) {
        const auto* words = reinterpret_cast<const unsigned long*>(data);
        out.assign(words, words + count);
    }
    if (data) XFree(data);
    return out;
}

// Sent to the root with the substructure masks, which is how EWMH requests reach the window
// manager. The event has room for five longs, so values must not hold more.
void client_message(Display* d, X11Window w, const char* type, std::initializer_list<long> values) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, type, False);
    e.xclient.format = 32;
    int i = 0;
    for (long v : values) e.xclient.data.l[i++] = v;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(d);
}

// Gives the codes in the order written: "ctrl+shift+Return" becomes Control_L, Shift_L, Return. A
// name Xlib doesn't know is dropped. Capitals add no Shift: "C" and "c" are the same key, so write
// "shift+c".
std::vector<KeyCode> key_codes(Display* display, std::string_view combination) {
    std::vector<KeyCode> codes;
    std::stringstream parts{std::string(combination)};
    std::string part;
    while (std::getline(parts, part, '+')) {
        KeySym sym = part == "ctrl"    ? XK_Control_L
                     : part == "alt"   ? XK_Alt_L
                     : part == "shift" ? XK_Shift_L
                                       : XStringToKeysym(part.c_str());
        if (sym != NoSymbol) codes.push_back(XKeysymToKeycode(display, sym));
    }
    return codes;
}

}  // namespace

// The error handler is process-wide, so it also covers the test's other X connections. Xlib's
// default would end the process on the first error; with this one, calls on a vanished window just
// return failure, which the methods check.
X11Probe::X11Probe(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
    // The probe reads other programs' windows, which may close under it.
    if (display_) XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

X11Probe::~X11Probe() {
    if (display_) XCloseDisplay(display_);
}

void X11Probe::sync() { XSync(display_, False); }

std::vector<X11Window> X11Probe::windows_titled(std::string_view title, std::uint32_t pid) {
    std::vector<X11Window> out;
    for (const auto& w : platform::list_top_level_windows(display_)) {
        if (w.title != title) continue;
        // With a pid given, a window that carries no _NET_WM_PID is passed over too.
        if (pid != 0) {
            const auto pids = long_property(display_, w.id, "_NET_WM_PID", XA_CARDINAL);
            if (pids.empty() || pids[0] != pid) continue;
        }
        out.push_back(w.id);
    }
    return out;
}

std::optional<X11Window> X11Probe::wait_for_window(std::string_view title, std::uint32_t pid,
                                                   std::chrono::milliseconds limit) {
    std::optional<X11Window> found;
    wait_until(
        [&] {
            // The loop doesn't stop at the first match: of several viewable windows, the last
            // listed is returned.
            for (X11Window w : windows_titled(title, pid))
                if (viewable(w)) found = w;
            return found.has_value();
        },
        limit);
    return found;
}

std::vector<X11Window> X11Probe::shown_unmanaged_titled(std::string_view title) {
    XSync(display_, False);
    std::vector<X11Window> out;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    // Looks at the root's direct children, since override-redirect windows stay there, without a
    // frame.
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &n)) return out;
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(display_, children[i], &a) && a.map_state == IsViewable && a.override_redirect &&
            platform::window_title(display_, children[i]) == title)
            out.push_back(children[i]);
    }
    if (children) XFree(children);
    return out;
}

WindowGeometry X11Probe::geometry(X11Window w) {
    WindowGeometry g;
    XWindowAttributes a{};
    if (XGetWindowAttributes(display_, w, &a)) {
        g.client_w = a.width;
        g.client_h = a.height;
    }
    // The frame is the ancestor just below the root.
    X11Window current = w, root = 0, parent = 0;
    // Climbs from the client through any decoration windows until the parent is the root. A window
    // without a frame is its own frame. The position read afterwards is relative to the root,
    // hence a screen position.
    for (;;) {
        X11Window* children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(display_, current, &root, &parent, &children, &n)) break;
        if (children) XFree(children);
        if (parent == root || parent == 0) break;
        current = parent;
    }
    XWindowAttributes fa{};
    if (XGetWindowAttributes(display_, current, &fa)) {
        g.frame_x = fa.x;
        g.frame_y = fa.y;
    }
    return g;
}

std::optional<X11Window> X11Probe::top_window_at(int x, int y) {
    XSync(display_, False);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &n)) return std::nullopt;
    std::optional<X11Window> found;
    // The children come bottom first.
    for (unsigned i = n; i-- > 0 && !found;) {
        XWindowAttributes a{};
        // a.x and a.y are the outer corner, but the width leaves out the border, so it is added
        // twice: x 10, width 100 and border 1 cover 10 to 111.
        if (XGetWindowAttributes(display_, children[i], &a) && a.map_state == IsViewable && x >= a.x &&
            x < a.x + a.width + 2 * a.border_width && y >= a.y && y < a.y + a.height + 2 * a.border_width)
            found = children[i];
    }
    if (children) XFree(children);
    return found;
}

// IsViewable also needs every ancestor mapped, so a mapped client inside a hidden frame doesn't
// count.
bool X11Probe::viewable(X11Window w) {
    XWindowAttributes a{};
    return XGetWindowAttributes(display_, w, &a) && a.map_state == IsViewable;
}

bool X11Probe::has_state(X11Window w, std::string_view state_atom) {
    const Atom want = XInternAtom(display_, std::string(state_atom).c_str(), False);
    for (unsigned long a : long_property(display_, w, "_NET_WM_STATE", XA_ATOM))
        if (a == want) return true;
    return false;
}

std::optional<X11Window> X11Probe::active_window() {
    const auto v = long_property(display_, DefaultRootWindow(display_), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    // A window manager may set the property to 0 when nothing has the focus.
    if (v.empty() || v[0] == 0) return std::nullopt;
    return v[0];
}

std::vector<std::string> X11Probe::window_type(X11Window w) {
    std::vector<std::string> names;
    for (unsigned long a : long_property(display_, w, "_NET_WM_WINDOW_TYPE", XA_ATOM)) {
        char* name = XGetAtomName(display_, a);
        if (name) {
            names.emplace_back(name);
            XFree(name);
        }
    }
    return names;
}

void X11Probe::move(X11Window w, int x, int y) {
    // Gravity north-west, x and y given: the frame's corner goes there.
    client_message(display_, w, "_NET_MOVERESIZE_WINDOW", {NorthWestGravity | (1 << 8) | (1 << 9) | (2 << 12), x, y});
}

void X11Probe::maximize(X11Window w) {
    // The leading 1 means add. Both directions go in one message, so the window manager can apply
    // them as a single change.
    client_message(display_, w, "_NET_WM_STATE",
                   {1, static_cast<long>(XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_VERT", False)),
                    static_cast<long>(XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_HORZ", False)), kSourcePager});
}

void X11Probe::minimize(X11Window w) {
    XIconifyWindow(display_, w, DefaultScreen(display_));
    XFlush(display_);
}

// Only a request: the program can still ask the user or refuse, so the window may remain. Here the
// time comes before the source.
void X11Probe::close(X11Window w) { client_message(display_, w, "_NET_CLOSE_WINDOW", {CurrentTime, kSourcePager}); }

void X11Probe::press_keys(std::string_view combination) { hold_keys(combination, std::chrono::milliseconds(0)); }

void X11Probe::hold_keys(std::string_view combination, std::chrono::milliseconds held) {
    keys_down(combination);
    if (held.count() > 0) std::this_thread::sleep_for(held);
    keys_up(combination);
}

void X11Probe::keys_down(std::string_view combination) {
    for (KeyCode c : key_codes(display_, combination)) XTestFakeKeyEvent(display_, c, True, CurrentTime);
    XFlush(display_);
}

// Releases in reverse, so in "ctrl+c" the c rises while Control is still down. Pass the same
// combination as to keys_down(), as nothing remembers which keys are held.
void X11Probe::keys_up(std::string_view combination) {
    const std::vector<KeyCode> codes = key_codes(display_, combination);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) XTestFakeKeyEvent(display_, *it, False, CurrentTime);
    XFlush(display_);
}

void X11Probe::pointer_to(int x, int y) {
    // Screen -1 means the one the pointer is on. The sync makes sure the server has moved it
    // before a button event follows.
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XSync(display_, False);
}

void X11Probe::button(unsigned button, bool down) {
    XTestFakeButtonEvent(display_, button, down ? True : False, CurrentTime);
    XSync(display_, False);
}

void X11Probe::click_at(int x, int y, unsigned which) {
    pointer_to(x, y);
    button(which, true);
    button(which, false);
}

void X11Probe::drag(int x, int y, int dx, int dy) {
    pointer_to(x, y);
    button(1, true);
    // A few steps, as a hand moves, each seen on its own.
    constexpr int kSteps = 5;
    // Multiplying before dividing makes the last step land exactly on the target: dx 7 gives
    // offsets 1, 2, 4, 5, 7.
    for (int i = 1; i <= kSteps; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pointer_to(x + dx * i / kSteps, y + dy * i / kSteps);
    }
    // Lets the last motion be handled before the release.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    button(1, false);
}

// Fetches the keymap, blanks the unwanted actions in the local copy and writes the actions back.
// The change is to the server's core keyboard, so it holds for all clients, not just this
// connection.
void X11Probe::let_console_keys_through() {
    XkbDescPtr xkb = XkbGetMap(display_, XkbKeyTypesMask | XkbKeySymsMask | XkbKeyActionsMask, XkbUseCoreKbd);
    if (!xkb) return;
    for (int code = xkb->min_key_code; code <= xkb->max_key_code; ++code) {
        if (!XkbKeyHasActions(xkb, code)) continue;
        XkbAction* actions = XkbKeyActionsPtr(xkb, code);
        for (int i = 0; i < XkbKeyNumActions(xkb, code); ++i)
            if (actions[i].type == XkbSA_SwitchScreen || actions[i].type == XkbSA_Terminate) actions[i].type = XkbSA_NoAction;
    }
    XkbMapChangesRec changes{};
    changes.changed = XkbKeyActionsMask;
    changes.first_key_act = xkb->min_key_code;
    // Keycodes lie between 8 and 255, so the count is at most 248 and fits the byte.
    changes.num_key_acts = static_cast<unsigned char>(xkb->max_key_code - xkb->min_key_code + 1);
    XkbChangeMap(display_, xkb, &changes);
    XSync(display_, False);
    XkbFreeKeyboard(xkb, 0, True);
}

// Pastes as a client would: a hidden window asks the clipboard's owner to store its text in a
// property there, then polls for the SelectionNotify that says it is done. Empty text comes back
// as an empty string; no answer in time, or a refusal, as nullopt.
std::optional<std::string> X11Probe::clipboard_text(std::chrono::milliseconds limit) {
    const X11Window me = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display_, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    const Atom into = XInternAtom(display_, "VANTREL_TEST_PASTE", False);
    XConvertSelection(display_, clipboard, utf8, into, me, CurrentTime);
    XFlush(display_);
    std::optional<std::string> text;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        XEvent e;
        // Doesn't block, unlike XNextEvent, so the deadline holds; other events stay queued.
        if (XCheckTypedWindowEvent(display_, me, SelectionNotify, &e)) {
            // None means that nobody owns the clipboard or the owner can't give UTF-8.
            if (e.xselection.property != None) {
                Atom type = None;
                int format = 0;
                unsigned long count = 0, after = 0;
                unsigned char* data = nullptr;
                // The length is in 4-byte units, so up to 4 MiB are read. True deletes the
                // property once it is read whole.
                if (XGetWindowProperty(display_, me, into, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
                                       &after, &data) == Success &&
                    data) {
                    text = std::string(reinterpret_cast<char*>(data), count);
                }
                if (data) XFree(data);
            }
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XDestroyWindow(display_, me);
    return text;
}

bool X11Probe::save_screenshot(const std::filesystem::path& png) {
    const int screen = DefaultScreen(display_);
    const int w = DisplayWidth(display_, screen), h = DisplayHeight(display_, screen);
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), 0, 0, w, h, AllPlanes, ZPixmap);
    if (!image) return false;
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            // Rows are found by stride, as gdk-pixbuf may pad them beyond w * 3 bytes.
            guchar* out = pixels + y * stride + x * 3;
            // Takes red, green and blue from bits 16, 8 and 0, the layout of a 24-bit display:
            // 0x336699 is stored as 33, 66, 99.
            out[0] = static_cast<guchar>((p >> 16) & 0xFF);
            out[1] = static_cast<guchar>((p >> 8) & 0xFF);
            out[2] = static_cast<guchar>(p & 0xFF);
        }
    }
    XDestroyImage(image);
    const bool saved = gdk_pixbuf_save(pixbuf, png.c_str(), "png", nullptr, nullptr);
    g_object_unref(pixbuf);
    return saved;
}

// Stops once stop_at colours are found, so a result equal to stop_at means at least that many. A
// blank region gives 1. The region must lie wholly on the screen: otherwise XGetImage fails and
// the result is 0.
size_t X11Probe::distinct_colours(int x, int y, int w, int h, size_t stop_at) {
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(w),
                              static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!image) return 0;
    std::set<unsigned long> colours;
    for (int j = 0; j < h && colours.size() < stop_at; ++j)
        for (int i = 0; i < w && colours.size() < stop_at; ++i) colours.insert(XGetPixel(image, i, j));
    XDestroyImage(image);
    return colours.size();
}

}  // namespace vantrel::test
