// Connects GTK to the X11 display (XWayland under Wayland: raising another copy's
// window and placing ours need X11). Called once by vantrel_desk before any window.
#pragma once
#include <string>

namespace vantrel::platform {

// False when no display can be opened.
bool start_gtk();

// The display GTK is asked to open (DISPLAY), or the empty text when unset.
std::string display_name();

}  // namespace vantrel::platform
