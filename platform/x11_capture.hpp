// Pictures of windows on X11, in place of PrintWindow and BitBlt: a window's
// whole client area as the window draws it (also while other windows cover
// it), and a rectangle of a window as the screen shows it, taken only when the
// window itself is what the screen shows there. The Local and scan watches take
// their pictures with these. Sizes are physical pixels: X11 has no DPI modes.
#pragma once
#include "base/picture.hpp"
#include "platform/desktop/x11_windows.hpp"

#include <cstdint>
#include <optional>
#include <vector>

typedef struct _XImage XImage;

namespace vantrel::platform {

// The size of the window's client area, as GetClientRect measures it; none
// when the window can't be read.
struct ClientSize {
    uint32_t width = 0, height = 0;
    bool operator==(const ClientSize&) const = default;
};
std::optional<ClientSize> client_area_size(X11Window window);

// The window's whole client area, from the server's off-screen copy of the
// window (XComposite). The window is redirected on its first capture and left
// so: redirecting makes the window draw itself again, so that first capture
// may come before it has. None for a client area under 200 × 200, a window
// that is not shown, a visual that is not true colour, or any X error.
std::optional<Picture> capture_window_bitmap(X11Window window);

// The rectangle at client position (x, y) as the screen shows it. None under
// 8 × 8, and none unless at each of nine probe points (2 in from the edges and
// the middles) the topmost window of the screen is the window's own
// top-level window.
std::optional<Picture> capture_window_region(X11Window window, int32_t x, int32_t y, uint32_t width, uint32_t height);

// An image's pixels as picture bytes, by its own channel masks (any depth of
// channel scaled to 8 bits). None when a mask is missing.
std::optional<std::vector<uint8_t>> ximage_rgb(const XImage& image);

// Tests: the captures' own display connection is closed (its redirections
// end) so the next capture connects again; and whether shared memory (XShm)
// may be used for reading pixels, else XGetImage alone.
void reset_x11_capture_for_tests();
void set_x11_capture_shm_for_tests(bool allowed);

}  // namespace vantrel::platform
