// Where the previews are and which of them show: the place of a new preview
// and of the strip window, the line-up on a monitor, the visibility check with
// the mark of the client in front, the strip's cells and shape, and resizing.
// Runs on the previews thread with the state held.
#pragma once
#include "app/previews/preview_state.hpp"

#include <initializer_list>
#include <vector>

namespace vantrel::app {

// The monitors in number order, and the index of the primary one.
std::vector<domain::previews::MonitorArea> preview_monitors(PreviewState& state, size_t* primary = nullptr);

// Whether a preview of that size at a saved place would lie on some monitor.
bool saved_place_on_a_monitor(PreviewState& state, domain::previews::Point place, domain::previews::Size size);
// A new separate preview's place: beside the previews there are, else on
// another monitor than the game client's.
domain::previews::Point new_preview_place(PreviewState& state, X11Window client_window, domain::previews::Size size);
domain::previews::Point strip_window_place(PreviewState& state, X11Window client_window, domain::previews::Size size);

// Lines the previews (or the strip) up on the monitor of that number, the
// first one when none has it, and stores the places.
void line_up_previews(PreviewState& state, int monitor_number);

// The active client from the window in front, the marks, the strip's members
// and what is shown; publishes the flags when they changed.
void refresh_preview_visibility(PreviewState& state);

// A click, a menu line or a switch key chose this client: it becomes the active
// one and comes to the front, then the marks follow (at once, since it is in
// front by then).
void switch_to_client(PreviewState& state, X11Window client_window);

void layout_strip(PreviewState& state);
void resize_previews(PreviewState& state);
// The window becomes the rounded tiles of the rectangles; none: rectangular.
void set_rounded_region(PreviewState& state, X11Window window, std::initializer_list<domain::previews::Rect> rects);
void set_rounded_region(PreviewState& state, X11Window window, const std::vector<domain::previews::Rect>& rects);

}  // namespace vantrel::app
