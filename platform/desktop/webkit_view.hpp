// The WebKitGTK web view of the desktop window: a website data manager whose
// data and cache folders lie in the profile, the start-up script in the top frame
// at document start, and the navigation and new-window decisions, with allowed
// new windows opening in windows of our own. Used by the GTK shell window.
#pragma once
#include "base/result.hpp"
#include "platform/desktop_ui.hpp"

typedef struct _GtkWidget GtkWidget;

namespace vantrel::platform {

// A new web view (not yet loading anything), or the reason it couldn't be made.
Result<GtkWidget*> make_web_view(const WebViewSpec& spec);

}  // namespace vantrel::platform
