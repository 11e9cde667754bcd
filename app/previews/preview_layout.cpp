/*
 * Places, sizes, shows and hides the previews in two modes: one strip window holding a cell per
 * member, or a window per preview. refresh_preview_visibility is the hub: it reads the foreground
 * window, settles which client is active and from that decides what is shown, laying the strip out
 * again when its members change. The geometry comes from rules in domain::previews; the code here
 * gathers rectangles for them and applies the answers to the display. The methods share the
 * PreviewState passed in, and places chosen by lining up are written to its settings and saved.
 */
#include "app/previews/preview_layout.hpp"

#include "app/previews/preview_set.hpp"
#include "app/previews/window_focus.hpp"
#include "platform/process.hpp"

#include <algorithm>

namespace vantrel::app {

namespace geo = domain::previews;

namespace {

bool contains(const std::vector<std::string>& list, std::string_view key) {
    return std::ranges::find(list, key) != list.end();
}

geo::Rect to_rect(const platform::ScreenRect& r) { return {r.left, r.top, r.right, r.bottom}; }
platform::ScreenRect to_screen(const geo::Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

// Gives an index into monitors, not a monitor number: nothing for an empty list, and the primary
// when the client's rectangle can't be read.
std::optional<size_t> client_monitor(PreviewState& state, const std::vector<geo::MonitorArea>& monitors,
                                     size_t primary, X11Window client_window) {
    if (monitors.empty()) return std::nullopt;
    auto rect = state.display.window_rect(client_window);
    if (!rect) return primary;
    return geo::monitor_of_window(monitors, to_rect(*rect), primary);
}

void show(PreviewState& state, std::optional<X11Window> window, bool shown) {
    if (!window) return;
    state.display.show_window(*window, shown);
}

}  // namespace

// The primary comes back as an index into the returned list, so 1 when only the second monitor is
// flagged. It is 0 when none is flagged and also when the list is empty, so check for emptiness
// before indexing.
std::vector<geo::MonitorArea> preview_monitors(PreviewState& state, size_t* primary) {
    std::vector<geo::MonitorArea> out;
    std::optional<size_t> first_primary;
    for (const platform::Monitor& m : state.display.monitors()) {
        if (m.primary && !first_primary) first_primary = out.size();
        out.push_back({m.number, to_rect(m.area), to_rect(m.work)});
    }
    if (primary) *primary = first_primary.value_or(0);
    return out;
}

bool saved_place_on_a_monitor(PreviewState& state, geo::Point place, geo::Size size) {
    // A place of 100, 50 with a size of 300 by 200 is tested as the rectangle 100, 50 to 400, 250.
    return geo::monitor_of_rect(preview_monitors(state), {place.x, place.y, place.x + size.w, place.y + size.h})
        .has_value();
}

geo::Point new_preview_place(PreviewState& state, X11Window client_window, geo::Size size) {
    std::vector<geo::Rect> existing;
    for (const auto& p : state.previews)
        if (p.window)
            if (auto r = state.display.window_rect(*p.window)) existing.push_back(to_rect(*r));
    size_t primary = 0;
    const auto monitors = preview_monitors(state, &primary);
    return geo::new_preview_place(monitors, existing, client_monitor(state, monitors, primary, client_window), size);
}

geo::Point strip_window_place(PreviewState& state, X11Window client_window, geo::Size size) {
    size_t primary = 0;
    const auto monitors = preview_monitors(state, &primary);
    std::optional<geo::Point> saved;
    if (state.settings.strip_pos) saved = geo::Point{state.settings.strip_pos->first, state.settings.strip_pos->second};
    return geo::strip_place(monitors, saved, client_monitor(state, monitors, primary, client_window), size,
                            state.settings.strip_dir);
}

void line_up_previews(PreviewState& state, int monitor_number) {
    const auto monitors = preview_monitors(state);
    if (monitors.empty() || state.previews.empty()) return;
    // Matches the monitor's number, not its index; a number that isn't there falls back to the
    // first monitor.
    auto target = std::ranges::find(monitors, monitor_number, &geo::MonitorArea::number);
    const geo::Rect& work = (target == monitors.end() ? monitors.front() : *target).work;

    if (state.settings.layout == "strip") {
        if (!state.strip_window) return;
        auto rect = state.display.window_rect(*state.strip_window);
        if (!rect) return;
        // A downward strip sits at the right edge, so its own width counts: on a work area ending
        // at 1920, a strip 300 wide starts at 1620 less the gap. Other directions start at the
        // left edge.
        const int32_t x = state.settings.strip_dir == "down" ? work.right - (rect->right - rect->left) - geo::kPlaceGap
                                                             : work.left + geo::kPlaceGap;
        const int32_t y = work.top + geo::kPlaceGap;
        state.display.move_window(*state.strip_window, x, y);
        state.settings.strip_pos = geo::ScreenPoint{x, y};
        save_preview_state(state);
        return;
    }
    const std::vector<size_t> order = sorted_preview_indices(state);
    int32_t w = 0, h = 0;
    // One cell size has to fit every preview, so width and height are maximised apart: 300 by 200
    // and 250 by 220 give 300 by 220.
    for (const auto& p : state.previews) w = std::max(w, p.size.w), h = std::max(h, p.size.h);
    const auto cells = geo::line_up_grid(order.size(), work, w, h, geo::kPlaceGap);
    for (size_t i = 0; i < order.size(); ++i) {
        const ClientPreview& p = state.previews[order[i]];
        if (p.window) state.display.move_window(*p.window, cells[i].x, cells[i].y);
        state.settings.pos[preview_row_key(p)] = {cells[i].x, cells[i].y};
    }
    save_preview_state(state);
}

void refresh_preview_visibility(PreviewState& state) {
    const std::optional<X11Window> front = state.display.foreground();
    const auto is_client = [&](X11Window w) {
        return std::ranges::any_of(state.previews, [&](const ClientPreview& p) { return p.client_window == w; });
    };
    // A front window that isn't a client leaves the active one as it was, so the mark stays on the
    // last client while another program is in front.
    if (front && is_client(*front)) state.active_window = front;

    bool show_all = !state.settings.only_with_eve;
    // With only_with_eve on, the previews stay up for a client, a window in state.windows or any
    // window of this process; otherwise using the program itself would hide them. With no front
    // window they are hidden.
    if (!show_all && front)
        show_all = is_client(*front) || state.windows.contains(*front) ||
                   state.display.window_process(*front) == platform::current_process_id();

    bool marks_changed = false;
    for (auto& p : state.previews) {
        const bool active = state.active_window && p.client_window == *state.active_window;
        if (active == p.is_active) continue;
        p.is_active = active;
        marks_changed = true;
        if (p.window) state.display.repaint(*p.window);
    }

    if (state.settings.layout == "strip") {
        std::optional<std::string> active_key;
        if (auto a = std::ranges::find_if(state.previews, &ClientPreview::is_active); a != state.previews.end())
            active_key = preview_row_key(*a);
        std::vector<std::string> keys;
        for (size_t i : sorted_preview_indices(state)) keys.push_back(preview_row_key(state.previews[i]));
        auto members = geo::strip_members(keys, active_key, state.settings.active_client, state.settings.hidden);
        // A new layout is made only when the members differ. show_all plays no part in that: it
        // just shows or hides the strip window below.
        if (members != state.strip_members) {
            state.strip_members = std::move(members);
            layout_strip(state);
            publish_preview_flags(state);
        }
        const bool strip_shown = show_all && !state.strip_members.empty();
        if (state.strip_window && strip_shown != state.strip_shown) {
            state.strip_shown = strip_shown;
            show(state, state.strip_window, strip_shown);
        }
        if (marks_changed) publish_preview_flags(state);
        return;
    }

    const bool hide_active = state.settings.active_client == "hide";
    bool noted = marks_changed;
    for (auto& p : state.previews) {
        const bool shown = show_all && !contains(state.settings.hidden, preview_row_key(p)) && !(hide_active && p.is_active);
        if (shown == p.shown) continue;
        p.shown = shown;
        show(state, p.window, shown);
        noted = true;
    }
    if (noted) publish_preview_flags(state);
}

// The wanted client is recorded before the focus request, whose result isn't used. The refresh
// then updates marks and visibility at once, though a client it finds in front takes precedence.
void switch_to_client(PreviewState& state, X11Window client_window) {
    state.active_window = client_window;
    (void)focus_window(client_window);
    refresh_preview_visibility(state);
}

// Lays out the previews named in state.strip_members, so that list has to be set first, as
// refresh_preview_visibility does.
void layout_strip(PreviewState& state) {
    if (!state.strip_window) return;
    std::vector<size_t> main, lookouts;
    for (const auto& key : state.strip_members) {
        auto it = std::ranges::find_if(state.previews, [&](const ClientPreview& p) { return preview_row_key(p) == key; });
        if (it == state.previews.end()) continue;
        (it->lookout ? lookouts : main).push_back(static_cast<size_t>(it - state.previews.begin()));
    }
    std::vector<geo::Size> main_sizes, lookout_sizes;
    for (size_t i : main) main_sizes.push_back(state.previews[i].size);
    for (size_t i : lookouts) lookout_sizes.push_back(state.previews[i].size);
    const auto geometry = geo::strip_geometry(main_sizes, lookout_sizes, state.settings.strip_dir, geo::kStripGap);

    // Cleared for all first, so a preview that left the strip ends up not shown.
    for (auto& p : state.previews) p.shown = false;
    // Main previews come before lookouts, the order in which their sizes went to strip_geometry,
    // because positions are matched by index: with 3 main and 1 lookout, positions[3] is the
    // lookout's.
    std::vector<size_t> members = main;
    members.insert(members.end(), lookouts.begin(), lookouts.end());
    std::vector<geo::Size> sizes;
    for (size_t k = 0; k < members.size(); ++k) {
        ClientPreview& p = state.previews[members[k]];
        p.cell = geometry.positions[k];
        p.shown = true;
        sizes.push_back(p.size);
    }
    // An empty strip keeps its old size; refresh_preview_visibility hides it instead.
    if (!members.empty()) state.display.resize_window(*state.strip_window, geometry.extent.w, geometry.extent.h);
    set_rounded_region(state, *state.strip_window, geo::cell_rects(geometry.positions, sizes));
    // Runs over all previews, not just the members, so those that dropped out are updated too.
    for (size_t i = 0; i < state.previews.size(); ++i) update_thumbnail(state, i);
    state.display.repaint(*state.strip_window);
}

void resize_previews(PreviewState& state) {
    if (state.settings.layout == "strip") {
        layout_strip(state);
        return;
    }
    for (size_t i = 0; i < state.previews.size(); ++i) {
        const ClientPreview& p = state.previews[i];
        if (!p.window) continue;
        state.display.resize_window(*p.window, p.size.w, p.size.h);
        // The rectangle is relative to the window, so it starts at 0, 0 wherever the window
        // stands. It is built from the preview's size and so has to be set again after a resize.
        set_rounded_region(state, *p.window, {{0, 0, p.size.w, p.size.h}});
        update_thumbnail(state, i);
        state.display.repaint(*p.window);
    }
}

void set_rounded_region(PreviewState& state, X11Window window, std::initializer_list<geo::Rect> rects) {
    set_rounded_region(state, window, std::vector<geo::Rect>(rects));
}

void set_rounded_region(PreviewState& state, X11Window window, const std::vector<geo::Rect>& rects) {
    std::vector<platform::ScreenRect> spans;
    for (const geo::Rect& r : geo::rounded_tiles(rects, geo::kTileCorner)) spans.push_back(to_screen(r));
    state.display.set_shape(window, spans);
}

}  // namespace vantrel::app
