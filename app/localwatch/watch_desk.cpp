/*
 * Keeps one shared table of desktop and clock functions and forwards the watch_* calls to it. The
 * table is made from the real functions on first use and isn't changed once installed:
 * set_watch_desk fills the gaps in a new one and swaps the pointer under the lock. Each call
 * fetches the current table first, so a swap takes effect from the next call on.
 */
#include "app/localwatch/watch_desk.hpp"

#include "app/previews/window_focus.hpp"
#include "core/storage/config.hpp"
#include "platform/toast.hpp"

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace vantrel::app {

namespace {

// Filled by position, so the order must be that of WatchDesk's members.
WatchDesk real_desk() {
    return WatchDesk{
        [] { return platform::game_clients::list_top_level_windows(); },
        [] { return platform::game_clients::foreground_window(); },
        [](X11Window w) { return focus_window(w); },
        [](std::string_view title, std::string_view body) {
            platform::show_toast(title, body, platform::kToastSilentSound);
        },
        [] { return core::unix_now_f64(); },
        [] {
            // Counted from an arbitrary start, so only the difference between two readings means
            // something.
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        },
        [](double seconds) {
            if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        },
        [](X11Window w) { return platform::client_area_size(w); },
        [](X11Window w, int32_t x, int32_t y, uint32_t width, uint32_t height) {
            return platform::capture_window_region(w, x, y, width, height);
        },
        [](X11Window w) { return platform::capture_window_bitmap(w); },
    };
}

std::mutex desk_mutex;
std::shared_ptr<const WatchDesk> installed;

// The copied pointer keeps the table alive through the caller's call even if another thread swaps
// it meanwhile. The lock is already free by then, so a long watch_sleep doesn't hold up other
// callers.
std::shared_ptr<const WatchDesk> desk() {
    std::lock_guard lock(desk_mutex);
    if (!installed) installed = std::make_shared<const WatchDesk>(real_desk());
    return installed;
}

template <class F>
void fill(F& member, const F& real) {
    if (!member) member = real;
}

}  // namespace

WatchDesk set_watch_desk(WatchDesk next) {
    const WatchDesk real = real_desk();
    fill(next.list_clients, real.list_clients);
    fill(next.foreground, real.foreground);
    fill(next.focus, real.focus);
    fill(next.toast, real.toast);
    fill(next.wall_now, real.wall_now);
    fill(next.mono_now, real.mono_now);
    fill(next.sleep, real.sleep);
    fill(next.client_size, real.client_size);
    fill(next.screen_copy, real.screen_copy);
    fill(next.window_copy, real.window_copy);
    // desk() takes the same non-recursive mutex, so it must finish before the lock below. It also
    // installs the real desk when none was set, so `before` is never null.
    auto before = desk();
    std::lock_guard lock(desk_mutex);
    installed = std::make_shared<const WatchDesk>(std::move(next));
    return *before;
}

std::vector<GameClient> watch_clients() { return desk()->list_clients(); }
std::optional<X11Window> watch_foreground() { return desk()->foreground(); }
bool watch_focus(X11Window window) { return desk()->focus(window); }
void watch_toast(std::string_view title, std::string_view body) { desk()->toast(title, body); }
double watch_now() { return desk()->wall_now(); }
double watch_mono() { return desk()->mono_now(); }
void watch_sleep(double seconds) { desk()->sleep(seconds); }
std::optional<ClientSize> watch_client_size(X11Window window) { return desk()->client_size(window); }
std::optional<Picture> watch_screen_copy(X11Window window, int32_t x, int32_t y, uint32_t width, uint32_t height) {
    return desk()->screen_copy(window, x, y, width, height);
}
std::optional<Picture> watch_window_copy(X11Window window) { return desk()->window_copy(window); }

}  // namespace vantrel::app
