/*
 * Reads the monitors from RandR and pairs each with the part of the window manager's work area
 * that lies on it. Where RandR gives nothing usable, the whole screen counts as one primary
 * monitor. number_monitors gets the finished list last.
 */
#include "platform/desktop/x11_monitors.hpp"

#include "platform/desktop/x11_windows.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace vantrel::platform {

namespace {

std::vector<long> cardinals(Display* d, const char* name) {
    int format = 0;
    auto bytes = window_property(d, DefaultRootWindow(d), XInternAtom(d, name, False), XA_CARDINAL, format);
    if (!bytes || format != 32) return {};
    const auto* items = reinterpret_cast<const long*>(bytes->data());
    // Xlib hands 32-bit items over as longs, so with 8-byte longs 32 bytes are 4 items.
    return {items, items + bytes->size() / sizeof(long)};
}

// The work area of the current desktop; the whole screen without a window manager's word.
ScreenRect desktop_work_area(Display* d) {
    const ScreenRect screen{0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))};
    const auto areas = cardinals(d, "_NET_WORKAREA");
    const auto current = cardinals(d, "_NET_CURRENT_DESKTOP");
    size_t desktop = current.empty() ? 0 : static_cast<size_t>(std::max(0L, current[0]));
    if (areas.size() < 4) return screen;
    // Four numbers to a desktop: with 8 of them desktop 1 reads items 4 to 7, with 4 it falls back
    // to the first set.
    if ((desktop + 1) * 4 > areas.size()) desktop = 0;
    const long* a = areas.data() + desktop * 4;
    return {static_cast<int32_t>(a[0]), static_cast<int32_t>(a[1]), static_cast<int32_t>(a[0] + a[2]),
            static_cast<int32_t>(a[1] + a[3])};
}

// The overlap of the two: a 1920 by 1080 monitor at 0,0 and a work area from 0,32 to 3840,1080
// give 0,32 to 1920,1080. Without an overlap the monitor's full area is kept, so the result isn't
// empty.
ScreenRect cut(const ScreenRect& area, const ScreenRect& work) {
    ScreenRect r{std::max(area.left, work.left), std::max(area.top, work.top), std::min(area.right, work.right),
                 std::min(area.bottom, work.bottom)};
    if (r.right <= r.left || r.bottom <= r.top) return area;
    return r;
}

}  // namespace

std::vector<Monitor> x11_monitors(Display* d) {
    std::vector<Monitor> found;
    const ScreenRect work = desktop_work_area(d);
    int events = 0, errors = 0, n = 0;
    XRRMonitorInfo* infos = nullptr;
    if (XRRQueryExtension(d, &events, &errors)) infos = XRRGetMonitors(d, DefaultRootWindow(d), True, &n);
    for (int i = 0; infos && i < n; ++i) {
        const XRRMonitorInfo& m = infos[i];
        const ScreenRect area{m.x, m.y, m.x + m.width, m.y + m.height};
        if (m.width <= 0 || m.height <= 0) continue;
        found.push_back({0, area, cut(area, work), m.primary != 0});
    }
    if (infos) XRRFreeMonitors(infos);
    if (found.empty()) {
        const ScreenRect screen{0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))};
        if (screen.right > 0 && screen.bottom > 0) found.push_back({0, screen, cut(screen, work), true});
    }
    return number_monitors(std::move(found));
}

std::vector<Monitor> default_display_monitors() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return {};
    std::vector<Monitor> out;
    {
        // The trap has to end before the connection closes, hence the inner block.
        X11ErrorTrap trap(d);
        out = x11_monitors(d);
    }
    XCloseDisplay(d);
    return out;
}

}  // namespace vantrel::platform
