// The previews' window system on X11: one connection of the previews thread's
// own, its errors trapped. Preview windows are override-redirect (the window
// manager leaves them alone), never take the focus, carry their opacity in
// _NET_WM_WINDOW_OPACITY and their rounded tiles as an XShape bounding region.
// Live pictures: each client window is redirected (XComposite, automatic), its
// pixmap scaled into the picture area by the X server with an XRender
// transform, and composed again on XDamage; no pixel passes through this
// process. Front changes and minimising arrive as PropertyNotify on the root's
// _NET_ACTIVE_WINDOW and on each client's _NET_WM_STATE and WM_STATE. Painting
// is Cairo with Pango on the compiled-in Inter fonts. Linked only by vantrel_desk.
#pragma once
#include "platform/preview_display.hpp"

#include <memory>

namespace vantrel::platform {

// The default display's previews connection; null when it can't be opened.
std::unique_ptr<PreviewDisplay> open_x11_preview_display();

// The extensions live pictures need, by the names the X server gives them:
// "Composite", "DAMAGE", "RENDER", "SHAPE", and which of them it lacks.
std::vector<std::string> missing_preview_extensions(Display* display);

}  // namespace vantrel::platform
