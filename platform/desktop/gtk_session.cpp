/*
 * Starts GTK on its X11 backend and reads the display's name from the environment.
 */
#include "platform/desktop/gtk_session.hpp"

#include <gtk/gtk.h>

#include <cstdlib>

namespace vantrel::platform {

bool start_gtk() {
    // Has to come before gtk_init_check, which opens the display with the backends allowed by
    // then.
    gdk_set_allowed_backends("x11");
    return gtk_init_check(nullptr, nullptr);
}

std::string display_name() {
    const char* display = std::getenv("DISPLAY");
    return display ? display : "";
}

}  // namespace vantrel::platform
