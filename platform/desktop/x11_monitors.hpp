// The monitors of an X11 display from RandR, numbered as everywhere else
// (number_monitors), each with its work area: the window manager's
// _NET_WORKAREA cut to the monitor. For threads with a connection of their own
// (the previews), where GTK's list can't be asked.
#pragma once
#include "platform/desktop_ui.hpp"

typedef struct _XDisplay Display;

namespace vantrel::platform {

// Empty when none can be read.
std::vector<Monitor> x11_monitors(Display* display);
// The same on a connection of its own to the default display (the previews
// page's lister).
std::vector<Monitor> default_display_monitors();

}  // namespace vantrel::platform
