// What the pointer does on the preview windows: a left press that becomes a
// click (that client comes to the front) or, from 5 pixels on, a drag that
// moves the window (the strip as a whole) and stores where it was left; the
// wheel that makes every preview 20 pixels wider or narrower; the right button
// that opens the menu; and which preview a point is on. Runs on the previews
// thread with the state held.
#pragma once
#include "app/previews/preview_state.hpp"

namespace vantrel::app {

// A press only becomes a drag once the pointer is this far away (|dx| + |dy|).
inline constexpr int32_t kDragThreshold = 5;
inline constexpr int32_t kWheelStep = 20;

// The preview at that screen point of the window: the one a separate window
// shows, or the shown strip cell holding the point. None when none does.
const ClientPreview* preview_at_point(PreviewState& state, X11Window window, domain::previews::Point point);

// A Press, Release or Motion event of one of the thread's windows.
void on_preview_pointer(PreviewState& state, const platform::PreviewEvent& event);

}  // namespace vantrel::app
