/*
 * Runs the previews' windows over one X connection: creates and paints them, draws scaled live
 * pictures of game clients into them and turns X events into PreviewEvents. A live picture goes
 * from the client's redirected window to a named pixmap (bind), and from there through a scaling
 * RENDER picture into our window (compose). Damage, a new target, a new client size and our own
 * paints each lead back to compose. Window sizes, pictures and redirect counts are kept in maps
 * keyed by window or thumbnail id.
 */
#include "platform/desktop/x11_preview_display.hpp"

#include "platform/desktop/game_clients.hpp"
#include "platform/desktop/preview_fonts.hpp"
#include "platform/desktop/preview_painter.hpp"
#include "platform/desktop/x11_global_keys.hpp"
#include "platform/desktop/x11_monitors.hpp"
#include "platform/desktop/x11_windows.hpp"
#include "platform/process.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xrender.h>
#include <X11/extensions/shape.h>
#include <cairo-xlib.h>

#include <algorithm>
#include <map>
#include <set>

namespace vantrel::platform {

namespace {

constexpr std::string_view kNoComposite = "the X server has no Composite extension";
constexpr std::string_view kWindowGone = "the window is gone";
constexpr std::string_view kNoPictureFormat = "its visual has no picture format";

class X11PreviewDisplay : public PreviewDisplay {
public:
    explicit X11PreviewDisplay(Display* d)
        : d_(d), trap_(std::make_unique<X11ErrorTrap>(d)), painter_(fonts_), keys_(std::make_unique<X11KeyGrabs>(d, false)) {
        root_ = DefaultRootWindow(d_);
        int major = 0, minor = 0, base = 0;
        // Composite 0.2 is the first version with XCompositeNameWindowPixmap, which bind needs.
        composite_ = XCompositeQueryExtension(d_, &base, &base) && XCompositeQueryVersion(d_, &major, &minor) &&
                     (major > 0 || minor >= 2);
        int damage_error = 0;
        damage_ = XDamageQueryExtension(d_, &damage_event_, &damage_error);
        render_ = XRenderQueryExtension(d_, &base, &base);
        shape_ = XShapeQueryExtension(d_, &base, &base);
        active_atom_ = XInternAtom(d_, "_NET_ACTIVE_WINDOW", False);
        wm_state_atom_ = XInternAtom(d_, "WM_STATE", False);
        net_state_atom_ = XInternAtom(d_, "_NET_WM_STATE", False);
        opacity_atom_ = XInternAtom(d_, "_NET_WM_WINDOW_OPACITY", False);
        pid_atom_ = XInternAtom(d_, "_NET_WM_PID", False);
        hand_ = XCreateFontCursor(d_, XC_hand2);
        // The window manager announces the active window as a property of the root, so property
        // changes there have to be selected.
        XSelectInput(d_, root_, PropertyChangeMask);
        XFlush(d_);
    }

    ~X11PreviewDisplay() override {
        for (auto& [id, t] : thumbnails_) drop_picture(t);
        for (auto& [id, t] : thumbnails_)
            if (damage_ && t.damage) XDamageDestroy(d_, t.damage);
        for (auto& [w, ours] : windows_) {
            if (ours.picture) XRenderFreePicture(d_, ours.picture);
            XDestroyWindow(d_, w);
        }
        if (hand_) XFreeCursor(d_, hand_);
        keys_.reset();   // lets go of its keys while the connection is open
        trap_.reset();   // syncs first
        XCloseDisplay(d_);
    }

    int connection_fd() override { return ConnectionNumber(d_); }
    // Events Xlib has already read no longer make the descriptor readable, so a caller waiting on
    // connection_fd has to ask here first.
    bool events_queued() override { return XQLength(d_) > 0; }
    int fonts_missing() override { return fonts_.missing(); }

    // Drains the connection without blocking. Damage, pixmap changes of clients and keyboard
    // remapping are dealt with on the spot and leave no PreviewEvent. Paint, button and motion
    // events count for windows in windows_, client state for those in watched_.
    std::vector<PreviewEvent> take_events() override {
        std::vector<PreviewEvent> out;
        while (XPending(d_) > 0) {
            XEvent e;
            XNextEvent(d_, &e);
            // The damage event's number is known only at run time, so it can't be a case label.
            if (damage_ && e.type == damage_event_ + XDamageNotify) {
                on_damage(reinterpret_cast<XDamageNotifyEvent&>(e));
                continue;
            }
            switch (e.type) {
            case PropertyNotify:
                if (e.xproperty.window == root_ && e.xproperty.atom == active_atom_)
                    push(out, {PreviewEvent::Kind::Foreground, 0});
                else if (watched_.contains(e.xproperty.window) &&
                         (e.xproperty.atom == net_state_atom_ || e.xproperty.atom == wm_state_atom_))
                    push(out, {PreviewEvent::Kind::ClientState, e.xproperty.window});
                break;
            case Expose:
                // The count says how many Expose events of the same series still follow; the last
                // one asks for the paint.
                if (e.xexpose.count == 0 && windows_.contains(e.xexpose.window))
                    push(out, {PreviewEvent::Kind::Paint, e.xexpose.window});
                break;
            case ButtonPress:
            case ButtonRelease:
                // Root coordinates stay right while the window itself moves under the pointer.
                if (windows_.contains(e.xbutton.window))
                    out.push_back({.kind = e.type == ButtonPress ? PreviewEvent::Kind::Press : PreviewEvent::Kind::Release,
                                   .window = e.xbutton.window,
                                   .x = e.xbutton.x_root,
                                   .y = e.xbutton.y_root,
                                   .button = static_cast<int>(e.xbutton.button)});
                break;
            case MotionNotify:
                if (windows_.contains(e.xmotion.window)) {
                    const PreviewEvent moved{.kind = PreviewEvent::Kind::Motion,
                                             .window = e.xmotion.window,
                                             .x = e.xmotion.x_root,
                                             .y = e.xmotion.y_root,
                                             .left_held = (e.xmotion.state & Button1Mask) != 0};
                    // Only where the pointer is now counts: a run of moves is one.
                    if (!out.empty() && out.back().kind == moved.kind && out.back().window == moved.window)
                        out.back() = moved;
                    else
                        out.push_back(moved);
                }
                break;
            case KeyPress:
            case KeyRelease:
                // Releases go through press_of too, which then forgets that the key is down. A
                // grabbed combination wins over Escape.
                if (auto id = keys_->press_of(e))
                    out.push_back({.kind = PreviewEvent::Kind::HotKey, .hotkey = *id});
                else if (e.type == KeyPress && keyboard_grabbed_ &&
                         XLookupKeysym(&e.xkey, 0) == XK_Escape)
                    out.push_back({.kind = PreviewEvent::Kind::Escape, .window = e.xkey.window});
                break;
            case MappingNotify:
                XRefreshKeyboardMapping(&e.xmapping);
                break;
            case ConfigureNotify:
            case MapNotify:
                // A new size or a mapping gives the client a new pixmap.
                rebind_client(e.type == MapNotify ? e.xmap.window : e.xconfigure.window);
                break;
            case UnmapNotify:
                // Without a source, compose skips these pictures until the client's MapNotify
                // binds a new pixmap.
                for (auto& [id, t] : thumbnails_)
                    if (t.client == e.xunmap.window) drop_picture(t);
                break;
            default:
                break;
            }
        }
        return out;
    }

    std::vector<game_clients::GameClient> game_clients() override { return game_clients::list_game_clients(d_); }
    std::optional<X11Window> foreground() override { return game_clients::foreground_window(d_); }

    uint32_t window_process(X11Window w) override {
        int format = 0;
        auto bytes = window_property(d_, w, pid_atom_, XA_CARDINAL, format);
        // Xlib stores a 32-bit property item in an unsigned long, so that is the size to check and
        // to read.
        if (!bytes || format != 32 || bytes->size() < sizeof(unsigned long)) return 0;
        return static_cast<uint32_t>(*reinterpret_cast<const unsigned long*>(bytes->data()));
    }

    std::vector<Monitor> monitors() override { return x11_monitors(d_); }

    // The attributes give a position relative to the parent, which under a window manager is often
    // its frame, so the top left corner is translated to the root.
    std::optional<ScreenRect> window_rect(X11Window w) override {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(d_, w, &a)) return std::nullopt;
        int x = 0, y = 0;
        Window child = 0;
        if (!XTranslateCoordinates(d_, w, root_, 0, 0, &x, &y, &child)) return std::nullopt;
        return ScreenRect{x, y, x + a.width, y + a.height};
    }

    std::optional<std::pair<int32_t, int32_t>> client_size(X11Window w) override {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(d_, w, &a)) return std::nullopt;
        return std::pair<int32_t, int32_t>{a.width, a.height};
    }

    bool minimised(X11Window w) override { return game_clients::window_minimised(d_, w); }

    void watch_client(X11Window client) override {
        watched_.insert(client);
        select_client_input(client);
    }

    Result<X11Window> create_window(const PreviewWindowSpec& spec) override {
        XSetWindowAttributes a{};
        a.override_redirect = True;
        a.background_pixmap = None;   // painted whole on every Expose
        a.border_pixel = 0;
        // A menu follows the pointer with no button held; other windows report motion just while
        // button 1 is down.
        a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask |
                       (spec.menu ? PointerMotionMask : Button1MotionMask);
        a.cursor = spec.menu ? None : hand_;
        const X11Window w =
            XCreateWindow(d_, root_, spec.x, spec.y, static_cast<unsigned>(std::max(spec.w, 1)),
                          static_cast<unsigned>(std::max(spec.h, 1)), 0, CopyFromParent, InputOutput, CopyFromParent,
                          CWOverrideRedirect | CWBackPixmap | CWBorderPixel | CWEventMask | CWCursor, &a);
        XWindowAttributes check{};
        XSync(d_, False);
        // XCreateWindow picks the id on our side and returns it even when the server refuses, so
        // reading the attributes back is the real test.
        if (!w || !XGetWindowAttributes(d_, w, &check)) return fail("the X server refused the window");
        XStoreName(d_, w, spec.title.c_str());
        XChangeProperty(d_, w, XInternAtom(d_, "_NET_WM_NAME", False), XInternAtom(d_, "UTF8_STRING", False), 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(spec.title.data()),
                        static_cast<int>(spec.title.size()));
        const unsigned long pid = current_process_id();
        XChangeProperty(d_, w, pid_atom_, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
        // A click must never take the focus from the game.
        XWMHints hints{};
        hints.flags = InputHint;
        hints.input = False;
        XSetWMHints(d_, w, &hints);
        Ours ours{spec.w, spec.h, 0};
        // Without RENDER or a picture format for the visual the picture stays 0, and compose draws
        // no live pictures in this window.
        if (render_)
            if (XRenderPictFormat* f = XRenderFindVisualFormat(d_, check.visual))
                ours.picture = XRenderCreatePicture(d_, w, f, 0, nullptr);
        windows_[w] = ours;
        set_alpha(w, spec.alpha);
        return w;
    }

    void destroy_window(X11Window w) override {
        auto it = windows_.find(w);
        if (it == windows_.end()) return;
        if (it->second.picture) XRenderFreePicture(d_, it->second.picture);
        windows_.erase(it);
        XDestroyWindow(d_, w);
    }

    void set_alpha(X11Window w, uint8_t alpha) override {
        // The byte is repeated four times to fill the 32-bit opacity: 128 gives 0x80808080.
        const unsigned long value = 0x01010101UL * alpha;   // 255 is 0xffffffff, opaque
        XChangeProperty(d_, w, opacity_atom_, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&value), 1);
    }

    void show_window(X11Window w, bool shown) override {
        if (shown)
            XMapRaised(d_, w);
        else
            XUnmapWindow(d_, w);
    }

    void move_window(X11Window w, int32_t x, int32_t y) override { XMoveWindow(d_, w, x, y); }

    void resize_window(X11Window w, int32_t width, int32_t height) override {
        // X has no zero-sized windows, and paint sizes its canvas from the numbers kept here.
        width = std::max(width, 1), height = std::max(height, 1);
        XResizeWindow(d_, w, static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (auto it = windows_.find(w); it != windows_.end()) it->second.w = width, it->second.h = height;
    }

    void raise_window(X11Window w) override { XRaiseWindow(d_, w); }

    void set_shape(X11Window w, std::span<const ScreenRect> rects) override {
        if (!shape_) return;
        // No rectangles means no shape: the mask None gives the window its full rectangle back,
        // while an empty list passed on to the server would leave nothing of it visible.
        if (rects.empty()) {
            XShapeCombineMask(d_, w, ShapeBounding, 0, 0, None, ShapeSet);
            return;
        }
        std::vector<XRectangle> xr;
        for (const auto& r : rects)
            xr.push_back({static_cast<short>(r.left), static_cast<short>(r.top), static_cast<unsigned short>(r.right - r.left),
                          static_cast<unsigned short>(r.bottom - r.top)});
        XShapeCombineRectangles(d_, w, ShapeBounding, 0, 0, xr.data(), static_cast<int>(xr.size()), ShapeSet, Unsorted);
    }

    // A zero width and height reach to the window's edge. With no background nothing is erased;
    // the Expose this causes comes back as a Paint event.
    void repaint(X11Window w) override { XClearArea(d_, w, 0, 0, 0, 0, True); }

    int32_t text_width(PreviewFont font, std::string_view text) override { return painter_.text_width(font, text); }

    void paint(X11Window w, std::span<const PaintOp> ops) override {
        auto it = windows_.find(w);
        if (it == windows_.end()) return;
        const int width = std::max(it->second.w, 1), height = std::max(it->second.h, 1);
        const int screen = DefaultScreen(d_);
        // XCopyArea needs both drawables at one depth: the window took the root's, which is the
        // default depth used here.
        const Pixmap canvas = XCreatePixmap(d_, w, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                            static_cast<unsigned>(DefaultDepth(d_, screen)));
        cairo_surface_t* surface = cairo_xlib_surface_create(d_, canvas, DefaultVisual(d_, screen), width, height);
        cairo_t* cr = cairo_create(surface);
        painter_.paint(cr, ops);
        cairo_destroy(cr);
        // Cairo has to hand over its pending drawing before Xlib copies the canvas directly.
        cairo_surface_flush(surface);
        cairo_surface_destroy(surface);
        // One copy to the window, so a paint never flickers.
        GC gc = XCreateGC(d_, w, 0, nullptr);
        XCopyArea(d_, canvas, w, gc, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0, 0);
        XFreeGC(d_, gc);
        XFreePixmap(d_, canvas);
        // The copy covered the live pictures too, so those of this window are drawn again on top.
        for (auto& [id, t] : thumbnails_)
            if (t.window == w) compose(t);
    }

    Result<ThumbnailId> add_thumbnail(X11Window w, X11Window client) override {
        if (!composite_ || !damage_ || !render_) return fail(std::string(kNoComposite));
        XWindowAttributes a{};
        if (!XGetWindowAttributes(d_, client, &a)) return fail(std::string(kWindowGone));
        XRenderPictFormat* format = XRenderFindVisualFormat(d_, a.visual);
        if (!format) return fail(std::string(kNoPictureFormat));
        // Several pictures may show one client, but it is redirected once: the count goes from 0
        // to 1 with the first, and removing the last undoes it. The failures return above this
        // line, so they leave no count behind. The redirect comes before bind, as only a
        // redirected window has a pixmap to name.
        if (redirects_[client]++ == 0) XCompositeRedirectWindow(d_, client, CompositeRedirectAutomatic);
        select_client_input(client);
        Thumbnail t;
        t.window = w;
        t.client = client;
        t.format = format;
        t.damage = XDamageCreate(d_, client, XDamageReportNonEmpty);
        // A client that isn't viewable now is bound by rebind_client at its MapNotify.
        if (a.map_state == IsViewable) bind(t);
        const ThumbnailId id = next_id_++;
        thumbnails_[id] = t;
        return id;
    }

    // The target is in the preview window's own coordinates. Moving or hiding a picture doesn't
    // clear its old place; that takes a paint of the window.
    void place_thumbnail(ThumbnailId id, ScreenRect target, bool visible) override {
        auto it = thumbnails_.find(id);
        if (it == thumbnails_.end()) return;
        it->second.target = target;
        it->second.visible = visible;
        compose(it->second);
    }

    void remove_thumbnail(ThumbnailId id) override {
        auto it = thumbnails_.find(id);
        if (it == thumbnails_.end()) return;
        Thumbnail t = it->second;
        thumbnails_.erase(it);
        drop_picture(t);
        if (t.damage) XDamageDestroy(d_, t.damage);
        if (--redirects_[t.client] == 0) {
            redirects_.erase(t.client);
            XCompositeUnredirectWindow(d_, t.client, CompositeRedirectAutomatic);
        }
    }

    bool grab_pointer(X11Window w, bool keyboard) override {
        const unsigned mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
        // With owner_events False, pointer events are reported against w for as long as the grab
        // lasts, so they pass the windows_ check in take_events.
        if (XGrabPointer(d_, w, False, mask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime) != GrabSuccess)
            return false;
        // The keyboard is optional: if its grab fails the pointer grab still counts, and Escape
        // isn't reported.
        if (keyboard) keyboard_grabbed_ = XGrabKeyboard(d_, w, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
        return true;
    }

    void ungrab_pointer() override {
        XUngrabPointer(d_, CurrentTime);
        if (keyboard_grabbed_) XUngrabKeyboard(d_, CurrentTime);
        keyboard_grabbed_ = false;
    }

    bool grab_hotkey(int32_t id, KeyCombination keys) override { return keys_->grab(id, keys); }
    void ungrab_hotkey(int32_t id) override { keys_->ungrab(id); }

    // Showing, moving and similar calls just queue requests in Xlib's buffer; a caller that won't
    // read events soon has to flush for them to reach the screen.
    void flush() override { XFlush(d_); }

private:
    struct Ours {
        int32_t w = 0, h = 0;
        Picture picture = 0;   // the target of its live pictures
    };
    // One live picture. The source is 0 while no pixmap of the client is bound. The format and the
    // damage object last as long as the thumbnail, while the pixmap, source and source size are
    // replaced by each successful bind.
    struct Thumbnail {
        X11Window window = 0, client = 0;
        XRenderPictFormat* format = nullptr;
        Damage damage = 0;
        Pixmap pixmap = 0;
        Picture source = 0;
        int source_w = 0, source_h = 0;
        ScreenRect target;
        bool visible = false;
    };

    // Drops an event equal to the one just before it: two Paints in a row for one window become
    // one, but with another event between them both stay.
    static void push(std::vector<PreviewEvent>& out, PreviewEvent e) {
        if (out.empty() || out.back() != e) out.push_back(e);
    }

    // XSelectInput replaces this connection's whole mask for the window, so watching and
    // previewing a client have to ask for the same one; a narrower mask from either would cut off
    // the other's events.
    void select_client_input(X11Window client) {
        XSelectInput(d_, client, PropertyChangeMask | StructureNotifyMask);
    }

    void drop_picture(Thumbnail& t) {
        if (t.source) XRenderFreePicture(d_, t.source);
        if (t.pixmap) XFreePixmap(d_, t.pixmap);
        t.source = 0;
        t.pixmap = 0;
    }

    // The client's current pixmap as the source of its picture.
    void bind(Thumbnail& t) {
        // A named pixmap keeps its old size after the client is resized, so it is let go and a new
        // name taken.
        drop_picture(t);
        const Pixmap p = XCompositeNameWindowPixmap(d_, t.client);
        Window root = 0;
        int x = 0, y = 0;
        unsigned w = 0, h = 0, border = 0, depth = 0;
        XSync(d_, False);
        // An unviewable client has no pixmap: the name fails, and so does this.
        if (!XGetGeometry(d_, p, &root, &x, &y, &w, &h, &border, &depth)) return;
        t.pixmap = p;
        t.source_w = static_cast<int>(w);
        t.source_h = static_cast<int>(h);
        XRenderPictureAttributes pa{};
        pa.subwindow_mode = IncludeInferiors;
        t.source = XRenderCreatePicture(d_, p, t.format, CPSubwindowMode, &pa);
        XRenderSetPictureFilter(d_, t.source, FilterBilinear, nullptr, 0);
    }

    void rebind_client(X11Window client) {
        for (auto& [id, t] : thumbnails_)
            if (t.client == client) {
                bind(t);
                compose(t);
            }
    }

    void on_damage(const XDamageNotifyEvent& e) {
        // Emptied before drawing: a change that comes in meanwhile then counts as new damage and
        // sends another event, so the last frame isn't missed.
        XDamageSubtract(d_, e.damage, None, None);
        for (auto& [id, t] : thumbnails_)
            if (t.damage == e.damage) compose(t);
    }

    // The X server scales the client's pixmap into the picture area.
    void compose(Thumbnail& t) {
        auto ours = windows_.find(t.window);
        const int tw = t.target.right - t.target.left, th = t.target.bottom - t.target.top;
        // A target of zero or negative size is turned away here, before the scale is divided by
        // it.
        if (!t.visible || !t.source || ours == windows_.end() || !ours->second.picture || tw <= 0 || th <= 0) return;
        XTransform scale{};
        // The transform maps target pixels to source pixels, so the factor is source over target:
        // 1920 into 320 is 6.0, and target column 100 reads source column 600.
        scale.matrix[0][0] = XDoubleToFixed(static_cast<double>(t.source_w) / tw);
        scale.matrix[1][1] = XDoubleToFixed(static_cast<double>(t.source_h) / th);
        scale.matrix[2][2] = XDoubleToFixed(1.0);
        XRenderSetPictureTransform(d_, t.source, &scale);
        XRenderComposite(d_, PictOpSrc, t.source, None, ours->second.picture, 0, 0, 0, 0, t.target.left, t.target.top,
                         static_cast<unsigned>(tw), static_cast<unsigned>(th));
    }

    Display* d_;
    std::unique_ptr<X11ErrorTrap> trap_;
    // Declared ahead of painter_, which keeps a reference to it and so has to be built after it
    // and destroyed before it.
    PreviewFonts fonts_;
    PreviewPainter painter_;
    std::unique_ptr<X11KeyGrabs> keys_;
    Cursor hand_ = 0;
    bool keyboard_grabbed_ = false;
    X11Window root_ = 0;
    bool composite_ = false, damage_ = false, render_ = false, shape_ = false;
    int damage_event_ = 0;
    Atom active_atom_ = 0, wm_state_atom_ = 0, net_state_atom_ = 0, opacity_atom_ = 0, pid_atom_ = 0;
    std::map<X11Window, Ours> windows_;
    std::map<ThumbnailId, Thumbnail> thumbnails_;
    std::map<X11Window, int> redirects_;
    std::set<X11Window> watched_;
    ThumbnailId next_id_ = 1;
};

}  // namespace

// Asks by the names under which the server lists its extensions. An empty result means all four
// are there.
std::vector<std::string> missing_preview_extensions(Display* d) {
    std::vector<std::string> out;
    for (const char* name : {"Composite", "DAMAGE", "RENDER", "SHAPE"}) {
        int opcode = 0, event = 0, error = 0;
        if (!XQueryExtension(d, name, &opcode, &event, &error)) out.emplace_back(name);
    }
    return out;
}

std::unique_ptr<PreviewDisplay> open_x11_preview_display() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return nullptr;
    // The connection belongs to the object from here on; its destructor closes it.
    return std::make_unique<X11PreviewDisplay>(d);
}

}  // namespace vantrel::platform
