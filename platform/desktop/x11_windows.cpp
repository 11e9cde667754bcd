#include "platform/desktop/x11_windows.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <map>
#include <mutex>

namespace vantrel::platform {

namespace {

// Source indication "pager" in _NET_ACTIVE_WINDOW: a request made for the user.
constexpr long kSourcePager = 2;

}  // namespace

std::optional<std::vector<unsigned char>> window_property(Display* d, X11Window w, unsigned long name,
                                                          unsigned long type, int& format) {
    Atom actual = None;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, name, 0, 1 << 20, False, type, &actual, &format, &count, &after, &data) != Success)
        return std::nullopt;
    if (!data) return std::nullopt;
    if (actual == None) {
        XFree(data);
        return std::nullopt;
    }
    const size_t unit = format == 32 ? sizeof(long) : static_cast<size_t>(format / 8);
    std::vector<unsigned char> bytes(data, data + count * unit);
    XFree(data);
    return bytes;
}

std::string window_title(Display* d, X11Window w) {
    int format = 0;
    const Atom net_name = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    if (auto name = window_property(d, w, net_name, utf8, format); name && format == 8)
        return std::string(name->begin(), name->end());
    if (auto name = window_property(d, w, XA_WM_NAME, AnyPropertyType, format); name && format == 8)
        return std::string(name->begin(), name->end());
    return {};
}

std::vector<TopLevelWindow> list_top_level_windows(Display* d) {
    std::vector<TopLevelWindow> out;
    const X11Window root = DefaultRootWindow(d);
    std::vector<X11Window> ids;
    int format = 0;
    if (auto list = window_property(d, root, XInternAtom(d, "_NET_CLIENT_LIST", False), XA_WINDOW, format);
        list && format == 32) {
        const auto* words = reinterpret_cast<const unsigned long*>(list->data());
        ids.assign(words, words + list->size() / sizeof(unsigned long));
    } else {
        X11Window root_back = 0, parent = 0;
        X11Window* children = nullptr;
        unsigned int n = 0;
        if (XQueryTree(d, root, &root_back, &parent, &children, &n) && children) {
            ids.assign(children, children + n);
            XFree(children);
        }
    }
    for (X11Window id : ids) out.push_back({id, window_title(d, id)});
    return out;
}

std::optional<X11Window> find_window_titled(Display* d, std::string_view title) {
    for (const auto& w : list_top_level_windows(d))
        if (w.title == title) return w.id;
    return std::nullopt;
}

void activate_window(Display* d, X11Window w) {
    // Mapping an iconic window is ICCCM's way back from minimised.
    XMapRaised(d, w);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = kSourcePager;
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(d);
}

bool raise_x11_window_titled(std::string_view title) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    std::optional<X11Window> w;
    {
        X11ErrorTrap trap(d);
        w = find_window_titled(d, title);
        if (w) activate_window(d, *w);
    }
    XCloseDisplay(d);
    return w.has_value();
}

namespace {

std::mutex trap_mutex;
int trap_depth = 0;
XErrorHandler handler_before_traps = nullptr;

// Errors by connection and code. Held only to count or copy: the handler runs
// inside Xlib, on the thread whose request failed.
std::mutex counts_mutex;
std::map<Display*, std::array<uint64_t, 256>> error_counts;

int count_x_error(Display* d, XErrorEvent* e) {
    std::lock_guard lock(counts_mutex);
    ++error_counts[d][e->error_code];
    return 0;
}

}  // namespace

X11ErrorTrap::X11ErrorTrap(Display* display) : display_(display) {
    {
        std::lock_guard lock(counts_mutex);
        if (auto it = error_counts.find(display_); it != error_counts.end())
            std::copy(it->second.begin(), it->second.end(), start_);
    }
    std::lock_guard lock(trap_mutex);
    if (trap_depth++ == 0) handler_before_traps = XSetErrorHandler(count_x_error);
}

uint64_t X11ErrorTrap::seen(unsigned char error_code) {
    if (display_) XSync(display_, False);
    std::lock_guard lock(counts_mutex);
    auto it = error_counts.find(display_);
    return it == error_counts.end() ? 0 : it->second[error_code] - start_[error_code];
}

X11ErrorTrap::~X11ErrorTrap() {
    if (display_) XSync(display_, False);
    std::lock_guard lock(trap_mutex);
    if (--trap_depth == 0) XSetErrorHandler(handler_before_traps);
}

}  // namespace vantrel::platform
