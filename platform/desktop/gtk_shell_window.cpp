/*
 * GTK signals, idle posts and one timeout all become WindowEvents and pass through dispatch to the
 * handler given to run; the LoopControl it returns disarms the timer, sets it again or ends the
 * loop. open comes first, then open_web_view, then run. A signal that arrives before run has set
 * the handler is dropped, while a posted event stays queued until the main context runs. On Exit
 * the window is destroyed and its pointers cleared, after which state, load and present do
 * nothing. Only ended_ is atomic, because post may be called from other threads; the rest belongs
 * to the GTK thread.
 */
#include "platform/desktop/gtk_shell_window.hpp"

#include "platform/desktop/webkit_view.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
// Xlib's macro of that name would stand in for ours below.
#undef Status

#include <algorithm>

namespace vantrel::platform {

namespace {

// Carries one event to the GTK thread. The idle source owns it and frees it through free_posted
// when the source is removed; the window is only pointed to, so it has to outlive what is queued.
struct Posted {
    GtkShellWindow* window;
    WindowEvent event;
};

gboolean on_posted(gpointer data) {
    auto* posted = static_cast<Posted*>(data);
    posted->window->dispatch(posted->event);
    return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) { delete static_cast<Posted*>(data); }

gboolean on_configure(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<GtkShellWindow*>(self)->dispatch({WindowEvent::Kind::MovedOrResized, {}});
    // FALSE lets GTK's own handling of the new size go on.
    return FALSE;
}

gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    // Focus changes come this way too; only a change of shape matters to the place.
    constexpr int kShape = GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN;
    if (event->changed_mask & kShape) static_cast<GtkShellWindow*>(self)->dispatch({WindowEvent::Kind::MovedOrResized, {}});
    return FALSE;
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<GtkShellWindow*>(self)->dispatch({WindowEvent::Kind::CloseRequested, {}});
    // The handler decides: the window is destroyed when the loop ends.
    return TRUE;
}

// Under X11 every monitor shares GDK's one window scale.
int display_scale() {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
    // Not every display names a primary monitor, so the first one stands in. Without any the scale
    // is 1, and it is never lower, so open can divide by it.
    if (!monitor && display && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    return monitor ? std::max(1, gdk_monitor_get_scale_factor(monitor)) : 1;
}

}  // namespace

Status GtkShellWindow::open(const WindowSpec& spec) {
    scale_ = display_scale();
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    if (!window_) return fail("gtk_window_new gave no window");
    gtk_window_set_title(GTK_WINDOW(window_), spec.title.c_str());
    if (spec.place) {
        // A given place is in physical pixels and GTK takes logical ones: at scale 2 a width of
        // 1600 is asked for as 800. The default size below is passed on undivided.
        gtk_window_set_default_size(GTK_WINDOW(window_), spec.place->w / scale_, spec.place->h / scale_);
        gtk_window_move(GTK_WINDOW(window_), spec.place->x / scale_, spec.place->y / scale_);
    } else {
        gtk_window_set_default_size(GTK_WINDOW(window_), spec.default_w, spec.default_h);
    }
    // The size and position set above remain the ones the window goes back to when it is
    // unmaximised.
    if (spec.maximized) gtk_window_maximize(GTK_WINDOW(window_));
    g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(on_state), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
    gtk_widget_show(window_);
    return ok();
}

Status GtkShellWindow::open_web_view(const WebViewSpec& spec) {
    if (!window_) return fail("there is no window for the web view");
    GtkWidget* view = TRY(make_web_view(spec));
    view_ = view;
    // The window holds the view from here on and takes it along when destroyed, which is why
    // dispatch clears both pointers together.
    gtk_container_add(GTK_CONTAINER(window_), view_);
    gtk_widget_show(view_);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view_), spec.start_url.c_str());
    return ok();
}

WindowState GtkShellWindow::state() {
    WindowState s;
    if (!window_) return s;
    GdkWindow* gdk = gtk_widget_get_window(window_);
    // A window that isn't realised has no GdkWindow yet and reads as neither minimised nor
    // maximised.
    const GdkWindowState flags = gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
    s.minimized = (flags & GDK_WINDOW_STATE_ICONIFIED) != 0;
    s.maximized = (flags & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    s.visible = gtk_widget_get_visible(window_);
    s.active = gtk_window_is_active(GTK_WINDOW(window_));
    int x = 0, y = 0, w = 0, h = 0;
    gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
    gtk_window_get_size(GTK_WINDOW(window_), &w, &h);
    // Back to physical pixels, the reverse of the division in open, so a place read here can be
    // given to open again: at scale 2, x 100 is reported as 200.
    s.x = x * scale_;
    s.y = y * scale_;
    s.w = w * scale_;
    s.h = h * scale_;
    return s;
}

void GtkShellWindow::load(const std::string& url) {
    if (view_) webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view_), url.c_str());
}

void GtkShellWindow::present() {
    if (!window_) return;
    const WindowState s = state();
    if (!s.minimized && s.visible && s.active) return;
    GdkWindow* gdk = gtk_widget_get_window(window_);
    // A real time stamp: window managers refuse activations that carry none.
    const guint32 when = gdk && GDK_IS_X11_WINDOW(gdk) ? gdk_x11_get_server_time(gdk) : GDK_CURRENT_TIME;
    gtk_window_present_with_time(GTK_WINDOW(window_), when);
}

bool GtkShellWindow::post(WindowEvent event) {
    // Pairs with the release stores in dispatch and run. A true result means the event was queued,
    // not that the handler has seen it.
    if (ended_.load(std::memory_order_acquire)) return false;
    // An idle source always queues, also on this thread before the loop runs.
    g_idle_add_full(G_PRIORITY_DEFAULT, on_posted, new Posted{this, std::move(event)}, free_posted);
    return true;
}

int GtkShellWindow::run(const std::function<LoopControl(const WindowEvent&)>& handler) {
    // Only borrowed: the handler belongs to run's caller, and the pointer is cleared before run
    // returns.
    handler_ = &handler;
    // After an Exit nothing is left to call gtk_main_quit, so a further run returns the stored
    // status instead of waiting for good.
    if (!done_) gtk_main();
    ended_.store(true, std::memory_order_release);
    handler_ = nullptr;
    return status_;
}

void GtkShellWindow::dispatch(const WindowEvent& event) {
    if (done_ || !handler_) return;
    const LoopControl control = (*handler_)(event);
    switch (control.kind) {
        case LoopControl::Kind::Wait: cancel_timer(); break;
        case LoopControl::Kind::WaitUntil: arm_timer(control.until); break;
        case LoopControl::Kind::Exit:
            cancel_timer();
            // Set before the window is destroyed: signals sent during the destruction, and events
            // queued behind this one, come back to dispatch and have to be turned away at its
            // first line.
            done_ = true;
            status_ = control.status;
            ended_.store(true, std::memory_order_release);
            gtk_widget_destroy(window_);
            window_ = nullptr;
            view_ = nullptr;
            gtk_main_quit();
            break;
    }
}

void GtkShellWindow::arm_timer(std::chrono::steady_clock::time_point until) {
    cancel_timer();
    // Rounded up so the timer doesn't wake the handler just before its deadline: 2.3 ms left
    // becomes 3. A deadline already past becomes 0 and fires on the loop's next turn.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    const guint ms = static_cast<guint>(std::max<std::int64_t>(0, left.count()));
    timer_ = g_timeout_add(
        ms,
        [](gpointer self) -> gboolean {
            auto* window = static_cast<GtkShellWindow*>(self);
            // This source ends by returning G_SOURCE_REMOVE, so its id is forgotten first.
            // Otherwise the handler's answer would make cancel_timer remove a source that is
            // already running out, and clearing it after dispatch would lose the id of a timer
            // just armed.
            window->timer_ = 0;
            window->dispatch({WindowEvent::Kind::Timer, {}});
            return G_SOURCE_REMOVE;
        },
        this);
}

void GtkShellWindow::cancel_timer() {
    if (timer_ != 0) g_source_remove(std::exchange(timer_, 0));
}

}  // namespace vantrel::platform
