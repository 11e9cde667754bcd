// What the previews thread needs of the window system, as one small interface
// over a connection of the thread's own: the game clients and the window in
// front, the monitors, the preview windows (override-redirect, never focused,
// kept above, shaped into rounded tiles) and the small menu window, the live
// pictures of the clients composed into them by the X server, painting a list
// of shapes and texts with the compiled-in fonts, the pointer (presses, drags,
// the wheel) and the switch keys taken for the whole desktop, and the events
// that say the front window or a client's state changed, a window needs
// painting, the pointer acted or a switch key was pressed. The X11 form is
// platform/desktop/x11_preview_display, linked only by vantrel_desk; tests put
// a double in its place.
#pragma once
#include "base/result.hpp"
#include "platform/desktop/game_clients.hpp"
#include "platform/desktop_ui.hpp"
#include "platform/global_keys.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::platform {

using ThumbnailId = uint64_t;

struct PreviewEvent {
    enum class Kind {
        Foreground,    // another window came in front
        ClientState,   // a watched client's window state changed (minimised or back)
        Paint,         // one of our windows must be painted again (an Expose)
        Press,         // a pointer button went down on our window (4 and 5: the wheel)
        Release,       // and came up
        Motion,        // the pointer moved over our window, or anywhere while grabbed
        HotKey,        // a switch key was pressed (once however long it is held)
        Escape,        // the Escape key while the keyboard is grabbed
    };
    Kind kind = Kind::Foreground;
    X11Window window = 0;     // the client (ClientState) or our window
    int32_t x = 0, y = 0;     // the pointer on the screen (Press, Release, Motion)
    int button = 0;           // Press and Release: 1 left, 3 right, 4 and 5 the wheel
    bool left_held = false;   // Motion
    int32_t hotkey = 0;       // HotKey: the id it was taken under
    bool operator==(const PreviewEvent&) const = default;
};

struct PreviewWindowSpec {
    int32_t x = 0, y = 0, w = 0, h = 0;
    std::string title;
    uint8_t alpha = 255;   // _NET_WM_WINDOW_OPACITY, 255 opaque
    // A menu reports the pointer moving without a button; a preview only while
    // the left button is held, and shows the hand.
    bool menu = false;
};

// The four faces: Inter SemiBold (the name) and Inter (the details), at 12 and
// 11 pixels.
enum class PreviewFont : uint8_t { Name, NameSmall, Detail, DetailSmall };

// One step of painting a window; positions are inside the window.
struct PaintOp {
    enum class Kind : uint8_t {
        Fill,        // the rectangle
        RoundFill,   // the rectangle with its corners rounded, `corner` across
        Ellipse,     // the ellipse inside the rectangle
        Text,        // one line, centred top to bottom in the rectangle
    };
    Kind kind = Kind::Fill;
    ScreenRect rect;
    uint32_t rgb = 0;
    int32_t corner = 0;
    PreviewFont font = PreviewFont::Name;
    bool centred = false;   // Text: centred across, else from the left, cut with "…" at the right
    std::string text;
    bool operator==(const PaintOp&) const = default;
};

class PreviewDisplay {
public:
    virtual ~PreviewDisplay() = default;

    // The connection's descriptor: readable when the server sent something.
    virtual int connection_fd() = 0;
    // What the server sent since the last call, in order. Live pictures whose
    // client changed are composed again here, without an event.
    virtual std::vector<PreviewEvent> take_events() = 0;
    // Whether events were read off the connection already and wait in its queue
    // (the descriptor then stays quiet).
    virtual bool events_queued() = 0;
    // How many of the two compiled-in fonts could not be loaded (a substitute
    // font draws instead).
    virtual int fonts_missing() = 0;

    virtual std::vector<game_clients::GameClient> game_clients() = 0;
    virtual std::optional<X11Window> foreground() = 0;
    // _NET_WM_PID of a window; 0 when it has none.
    virtual uint32_t window_process(X11Window window) = 0;
    // In number order; empty when none can be read.
    virtual std::vector<Monitor> monitors() = 0;
    // A window's place on the screen, its frame included.
    virtual std::optional<ScreenRect> window_rect(X11Window window) = 0;
    // The client area's width and height.
    virtual std::optional<std::pair<int32_t, int32_t>> client_size(X11Window window) = 0;
    virtual bool minimised(X11Window window) = 0;
    // From now on the client's state changes come as ClientState events.
    virtual void watch_client(X11Window client) = 0;

    // Not shown until show_window. The failure's text when it can't be made.
    virtual Result<X11Window> create_window(const PreviewWindowSpec& spec) = 0;
    virtual void destroy_window(X11Window window) = 0;
    virtual void set_alpha(X11Window window, uint8_t alpha) = 0;
    virtual void show_window(X11Window window, bool shown) = 0;
    virtual void move_window(X11Window window, int32_t x, int32_t y) = 0;
    virtual void resize_window(X11Window window, int32_t w, int32_t h) = 0;
    // To the top of the stack, above the clients.
    virtual void raise_window(X11Window window) = 0;
    // The window is the union of the rectangles; none makes it rectangular again.
    virtual void set_shape(X11Window window, std::span<const ScreenRect> rects) = 0;
    // A Paint event for the window follows.
    virtual void repaint(X11Window window) = 0;
    // How wide the text is in that face, in pixels.
    virtual int32_t text_width(PreviewFont font, std::string_view text) = 0;
    // Paints the steps off screen, copies the result to the window in one go,
    // then composes the window's live pictures over it.
    virtual void paint(X11Window window, std::span<const PaintOp> ops) = 0;

    // The pointer's events go to this window until ungrab_pointer, wherever the
    // pointer is; with `keyboard`, Escape comes as an event too. False when
    // another program holds the pointer.
    virtual bool grab_pointer(X11Window window, bool keyboard) = 0;
    virtual void ungrab_pointer() = 0;

    // Takes the combination for the whole desktop under the id; its presses come
    // as HotKey events, one per press however long it is held. False when another
    // program (or the window system itself) holds it.
    virtual bool grab_hotkey(int32_t id, KeyCombination keys) = 0;
    virtual void ungrab_hotkey(int32_t id) = 0;

    // The client's live picture in our window; the failure's text when the
    // client can't be composed.
    virtual Result<ThumbnailId> add_thumbnail(X11Window window, X11Window client) = 0;
    // Where in the window the picture goes (scaled to fill it) and whether it shows.
    virtual void place_thumbnail(ThumbnailId thumbnail, ScreenRect target, bool visible) = 0;
    virtual void remove_thumbnail(ThumbnailId thumbnail) = 0;

    // Sends what was asked to the server.
    virtual void flush() = 0;
};

}  // namespace vantrel::platform
