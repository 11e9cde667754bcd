// Keeping the previews in line with the running game clients: the sync that
// adds a preview (with its window and live picture) for each new client and
// removes those of gone ones, the window maker, removing one or all previews,
// and applying a preview's picture place and its size. Runs on the previews
// thread with the state held.
#pragma once
#include "app/previews/preview_state.hpp"

#include <optional>
#include <string_view>

namespace vantrel::app {

void sync_previews(PreviewState& state);

// Not shown until the visibility check shows it; a WARN line when it can't be made.
std::optional<X11Window> create_preview_window(PreviewState& state, int32_t opacity, domain::previews::Point place,
                                               domain::previews::Size size, std::string_view title);

void remove_preview(PreviewState& state, X11Window client_window);
// Every preview and the strip window.
void destroy_all_previews(PreviewState& state);

// The live picture's place below the label bar, shown unless the client is
// minimised or its strip cell is not shown.
void update_thumbnail(PreviewState& state, size_t index);

// Reads the client's size (not while minimised) and works out the preview's;
// true when that changed.
bool refresh_preview_size(PreviewState& state, size_t index);

}  // namespace vantrel::app
