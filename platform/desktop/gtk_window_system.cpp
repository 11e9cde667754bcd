/*
 * Raising a window by title is passed straight to the X11 helper. The monitors are read from GDK
 * anew on each call, turned into physical pixels and handed to number_monitors for the final list,
 * so nothing is kept between calls.
 */
#include "platform/desktop/gtk_window_system.hpp"

#include "platform/desktop/x11_windows.hpp"

#include <gtk/gtk.h>

namespace vantrel::platform {

namespace {

// GDK gives logical pixels; the saved window place and the previews want physical ones.
ScreenRect physical(const GdkRectangle& r, int scale) {
    // GDK gives a size and ScreenRect holds edges: x 1920 and width 1920 at scale 2 become left
    // 3840 and right 7680.
    return {r.x * scale, r.y * scale, (r.x + r.width) * scale, (r.y + r.height) * scale};
}

}  // namespace

bool GtkWindowSystem::raise_window_titled(std::string_view title) { return raise_x11_window_titled(title); }

std::vector<Monitor> GtkWindowSystem::monitors() {
    GdkDisplay* display = gdk_display_get_default();
    // Without a display the list is empty.
    if (!display) return {};
    std::vector<Monitor> found;
    const int n = gdk_display_get_n_monitors(display);
    for (int i = 0; i < n; ++i) {
        GdkMonitor* m = gdk_display_get_monitor(display, i);
        if (!m) continue;
        GdkRectangle area{}, work{};
        gdk_monitor_get_geometry(m, &area);
        gdk_monitor_get_workarea(m, &work);
        const int scale = std::max(1, gdk_monitor_get_scale_factor(m));
        found.push_back({0, physical(area, scale), physical(work, scale), gdk_monitor_is_primary(m) != FALSE});
    }
    return number_monitors(std::move(found));
}

}  // namespace vantrel::platform
