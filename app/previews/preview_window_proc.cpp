/*
 * Turns pointer events into clicks, drags, width changes and menus. The progress of a gesture
 * lives in PreviewState between events: a left press sets `pressed`, enough motion trades it for
 * `drag`, and the release ends whichever is there. While a menu is open, it gets the events
 * instead. A new place is stored when the drag ends, not while the window moves.
 */
#include "app/previews/preview_window_proc.hpp"

#include "app/previews/preview_layout.hpp"
#include "app/previews/preview_menu.hpp"
#include "app/previews/preview_set.hpp"

#include <algorithm>
#include <cstdlib>

namespace vantrel::app {

namespace geo = domain::previews;
using platform::PreviewEvent;

namespace {

void press(PreviewState& state, const PreviewEvent& e) {
    state.pressed = true;
    state.press_point = {e.x, e.y};
    state.press_window = e.window;
}

void start_drag(PreviewState& state, const PreviewEvent& e) {
    // Cleared before the window is looked up: if its place can't be read, the gesture is over and
    // the release does nothing.
    state.pressed = false;
    auto rect = state.display.window_rect(e.window);
    if (!rect) return;
    // The window manager never moves an override-redirect window: we do, with the pointer held.
    (void)state.display.grab_pointer(e.window, false);
    // Measured from the press, not from the present point, so the pixels moved before the
    // threshold count too.
    state.drag = PreviewDrag{e.window, state.press_point, {rect->left, rect->top}};
}

void follow_drag(PreviewState& state, const PreviewEvent& e) {
    const PreviewDrag& d = *state.drag;
    // Worked out from the start values each time, so steps don't add up errors: a window at x 100,
    // pressed at 310 with the pointer now at 330, goes to 120.
    state.display.move_window(d.window, d.window_start.x + e.x - d.pointer_start.x, d.window_start.y + e.y - d.pointer_start.y);
}

void end_drag(PreviewState& state) {
    // A copy, because the reset on the next line destroys the original.
    const PreviewDrag d = *state.drag;
    state.drag.reset();
    state.display.ungrab_pointer();
    auto rect = state.display.window_rect(d.window);
    if (!rect) return;
    const geo::ScreenPoint place{rect->left, rect->top};
    // The strip is tested first, since its cells carry the strip window as their own: the search
    // below would store the strip's place under one pilot.
    if (state.strip_window == d.window) {
        state.settings.strip_pos = place;
    } else {
        auto it = std::ranges::find(state.previews, std::optional<X11Window>(d.window), &ClientPreview::window);
        if (it == state.previews.end()) return;
        state.settings.pos[preview_row_key(*it)] = place;
    }
    save_preview_state(state);
}

void click(PreviewState& state, const PreviewEvent& e) {
    state.pressed = false;
    const ClientPreview* hit = preview_at_point(state, e.window, {e.x, e.y});
    if (hit) switch_to_client(state, hit->client_window);
}

void wheel(PreviewState& state, bool up) {
    Settings& s = state.settings;
    s.width = geo::clamp_preview_width(s.width + (up ? kWheelStep : -kWheelStep));
    bool changed = false;
    // The call stands left of `||` so that it runs for each preview; the other way round, the
    // first change would skip the rest.
    for (size_t i = 0; i < state.previews.size(); ++i) changed = refresh_preview_size(state, i) || changed;
    if (changed) resize_previews(state);
    save_preview_state(state);
}

}  // namespace

// The result points into `state.previews` and is good only until that list changes.
const ClientPreview* preview_at_point(PreviewState& state, X11Window window, geo::Point point) {
    // The strip is listed with client 0 and goes on to the cell test. A separate window shows one
    // client, so the point doesn't matter there.
    if (auto it = state.windows.find(window); it != state.windows.end() && it->second != 0) {
        auto p = std::ranges::find(state.previews, it->second, &ClientPreview::client_window);
        return p == state.previews.end() ? nullptr : &*p;
    }
    auto rect = state.display.window_rect(window);
    if (!rect) return nullptr;
    const geo::Point in{point.x - rect->left, point.y - rect->top};
    for (const auto& p : state.previews) {
        if (p.window != window || !p.shown) continue;
        // Right and bottom edges are outside: a cell at x 0 with width 200 holds 0 to 199, and 200
        // falls to a neighbour starting there.
        if (in.x >= p.cell.x && in.x < p.cell.x + p.size.w && in.y >= p.cell.y && in.y < p.cell.y + p.size.h) return &p;
    }
    return nullptr;
}

void on_preview_pointer(PreviewState& state, const PreviewEvent& e) {
    if (state.menu) {
        on_preview_menu_event(state, e);
        return;
    }
    if (!state.windows.contains(e.window)) return;
    switch (e.kind) {
        case PreviewEvent::Kind::Press:
            if (e.button == 1 && !state.drag) press(state, e);
            // X11 reports wheel turns as presses of button 4 (up) and 5 (down).
            if (e.button == 4 || e.button == 5) wheel(state, e.button == 4);
            break;
        case PreviewEvent::Kind::Motion:
            if (state.drag) {
                follow_drag(state, e);
            } else if (e.left_held && state.pressed && e.window == state.press_window &&
                       std::abs(e.x - state.press_point.x) + std::abs(e.y - state.press_point.y) >= kDragThreshold) {
                start_drag(state, e);
                // Catches up at once with the distance already moved; there is no drag if the
                // window's place couldn't be read.
                if (state.drag) follow_drag(state, e);
            }
            break;
        case PreviewEvent::Kind::Release:
            if (e.button == 1) {
                if (state.drag)
                    end_drag(state);
                else if (state.pressed && e.window == state.press_window)
                    click(state, e);
                // A release over another window is no click, but the press must still be dropped.
                state.pressed = false;
            } else if (e.button == 3) {
                open_preview_menu(state, e.window, {e.x, e.y}, preview_at_point(state, e.window, {e.x, e.y}));
            }
            break;
        default: break;
    }
}

}  // namespace vantrel::app
