/*
 * Binds the console's window checks to the real display, clocks and stored pilots, so the checks
 * themselves need not know where these come from.
 */
#include "app/bin/window_checks.hpp"

#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"

#include <limits>
#include <thread>

namespace vantrel::app::cli {

WindowCheckDesk real_window_check_desk() {
    // The entries fill WindowCheckDesk by position, so a member added or moved there must be added
    // or moved here.
    return WindowCheckDesk{
        [] { return platform::game_clients::list_top_level_windows(); },
        [](X11Window w) { return platform::client_area_size(w); },
        [](X11Window w) { return platform::capture_window_bitmap(w); },
        [](X11Window w, uint32_t left, uint32_t top, uint32_t width, uint32_t height) -> std::optional<Picture> {
            // A client area is never that large: such a place is off the window.
            constexpr uint32_t kMax = std::numeric_limits<int32_t>::max();
            // The capture takes signed corners: a left of 3000000000 would turn negative in the
            // cast below.
            if (left > kMax || top > kMax) return std::nullopt;
            return platform::capture_window_region(w, static_cast<int32_t>(left), static_cast<int32_t>(top), width,
                                                   height);
        },
        [] { return std::chrono::steady_clock::now(); },
        [] { return core::unix_now_f64(); },
        [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); },
    };
}

PilotMap stored_pilot_map() {
    PilotMap pilots;
    // emplace keeps the first entry, so of two characters with the same name the one listed first
    // counts.
    if (auto store = core::load_characters())
        for (const core::Character& c : core::list_characters(*store)) pilots.emplace(c.name, c.character_id);
    return pilots;
}

// 1.9 ms gives 1; an end before the start gives a negative number or 0.
int64_t elapsed_ms(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point end) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(end - start).count();
}

}  // namespace vantrel::app::cli
