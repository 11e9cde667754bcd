/*
 * Builds, opens, paints and answers the previews' right-click menu, whose whole state is the
 * optional `state.menu`. Opening turns the lines into rows, makes the window, takes the pointer
 * and stores the menu last, so the event, paint and choice functions do nothing while it is empty.
 * Pointer events are turned into window coordinates, matched to a row and passed on to
 * choose_preview_menu_line. That function closes the menu before it acts, then saves settings,
 * refreshes or rebuilds the previews, or posts a desktop event.
 */
#include "app/previews/preview_menu.hpp"

#include "app/previews/preview_layout.hpp"
#include "app/previews/preview_paint.hpp"
#include "app/previews/preview_set.hpp"
#include "app/server/server_state.hpp"
#include "base/encoding.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace vantrel::app {

namespace geo = domain::previews;
using platform::PaintOp;
using platform::PreviewEvent;
using platform::PreviewFont;

namespace {

// kEdge is the gap above the first row and below the last, kTextInset the gap on both sides of the
// text, kNarrowest the least width. Two lines with a separator between them are 4 + 24 + 9 + 24 +
// 4 = 65 high.
constexpr int32_t kLineHeight = 24, kSeparatorHeight = 9, kEdge = 4, kTextInset = 14, kNarrowest = 180;

// The right and bottom edges lie outside, so a point where two rows meet belongs to one of them:
// with rows 4 to 28 and 28 to 52, y = 28 is in the second.
bool inside(const geo::Rect& r, geo::Point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The line under the point (inside the menu's window), separators left out.
std::optional<size_t> line_at(const PreviewMenu& menu, geo::Point p) {
    // `rows` and `items` run in parallel, one row for one item, so the index found here serves
    // both.
    for (size_t i = 0; i < menu.rows.size(); ++i)
        if (menu.items[i].id != 0 && inside(menu.rows[i], p)) return i;
    return std::nullopt;
}

// Does nothing when no menu is open. The reset comes last because the window's handle lives in the
// menu, and references into `*state.menu` are dead afterwards.
void close_menu(PreviewState& state) {
    if (!state.menu) return;
    state.display.ungrab_pointer();
    state.display.destroy_window(state.menu->window);
    state.menu.reset();
}

// The number of the monitor the window lies on. A window whose place can't be read counts as on
// the primary monitor, and with no monitors at all the answer is 1.
int monitor_number_of(PreviewState& state, X11Window window) {
    size_t primary = 0;
    const auto monitors = preview_monitors(state, &primary);
    if (monitors.empty()) return 1;
    auto rect = state.display.window_rect(window);
    const size_t index = rect ? geo::monitor_of_window(monitors, {rect->left, rect->top, rect->right, rect->bottom}, primary)
                              : primary;
    return monitors[index].number;
}

// A preview keeps the window it was given when it was made, so a change of layout destroys them
// and lets sync_previews make them again the new way.
void rebuild_previews(PreviewState& state) {
    destroy_all_previews(state);
    state.last_sync.reset();
    sync_previews(state);
    refresh_preview_visibility(state);
}

}  // namespace

std::vector<PreviewMenuItem> preview_menu_items(const PreviewState& state, const ClientPreview* hit) {
    std::vector<PreviewMenuItem> items;
    // An id of 0 marks a separator. Without a hit the menu starts at the layout lines, and a
    // client with no pilot name gets no line to open one.
    if (hit) {
        items.push_back({kMenuBringToFront, fmt::format("Bring {} to front", platform::game_clients::preview_label(hit->pilot))});
        if (!hit->pilot.empty()) items.push_back({kMenuOpenPilot, fmt::format("Open {} in Vantrel", hit->pilot)});
        items.push_back({kMenuHidePreview, "Hide this preview"});
        items.push_back({0, {}});
    }
    // A layout value other than "strip" counts as separate previews. The turn line names the
    // direction it would change to, not the present one.
    if (state.settings.layout == "strip") {
        items.push_back({kMenuTurnStrip, state.settings.strip_dir == "down" ? "Lay the strip across" : "Lay the strip down"});
        items.push_back({kMenuSeparate, "Separate thumbnails (move each one)"});
    } else {
        items.push_back({kMenuLineUp, "Line up all previews on this screen"});
        items.push_back({kMenuJoin, "Join them into one strip"});
    }
    items.push_back({kMenuSettings, "Preview settings…"});
    return items;
}

void open_preview_menu(PreviewState& state, X11Window owner, geo::Point at, const ClientPreview* hit) {
    close_menu(state);
    PreviewMenu menu;
    menu.owner = owner;
    menu.items = preview_menu_items(state, hit);
    // The client's details are copied, because the list `hit` points into can change while the
    // menu is open.
    if (hit) {
        menu.client_window = hit->client_window;
        menu.pilot = hit->pilot;
        menu.row_key = preview_row_key(*hit);
    }
    // The width isn't known until the last text is measured, so the rows get a right edge of 0
    // here and the real one after the loop. A text 100 wide needs 128 and the menu stays at 180;
    // one 200 wide makes it 228.
    int32_t width = kNarrowest, y = kEdge;
    for (const auto& item : menu.items) {
        const int32_t h = item.id == 0 ? kSeparatorHeight : kLineHeight;
        width = std::max(width, state.display.text_width(PreviewFont::Detail, item.text) + 2 * kTextInset);
        menu.rows.push_back({0, y, 0, y + h});
        y += h;
    }
    for (auto& r : menu.rows) r.right = width;
    menu.size = {width, y + kEdge};
    menu.origin = geo::menu_place(preview_monitors(state), at, menu.size);
    auto window = state.display.create_window({.x = menu.origin.x,
                                               .y = menu.origin.y,
                                               .w = menu.size.w,
                                               .h = menu.size.h,
                                               .title = std::string(kPreviewMenuTitle),
                                               .menu = true});
    if (!window) return;
    menu.window = *window;
    state.display.show_window(menu.window, true);
    state.display.raise_window(menu.window);
    if (!state.display.grab_pointer(menu.window, true)) {
        // A menu that can't hold the pointer could never be closed by a click elsewhere.
        state.display.destroy_window(menu.window);
        return;
    }
    // Stored only now, so the early returns above leave `state.menu` empty.
    state.menu = std::move(menu);
}

void on_preview_menu_event(PreviewState& state, const PreviewEvent& event) {
    if (!state.menu) return;
    PreviewMenu& menu = *state.menu;
    // With the menu at (500, 300), an event at (520, 310) becomes (20, 10), which is in the first
    // row, 4 to 28.
    const geo::Point p{event.x - menu.origin.x, event.y - menu.origin.y};
    const bool in_menu = inside({0, 0, menu.size.w, menu.size.h}, p);
    switch (event.kind) {
        case PreviewEvent::Kind::Motion: {
            const auto hover = line_at(menu, p);
            // Repaints when the row changes, including to no row, and not for movement within a
            // row.
            if (hover != menu.hover) {
                menu.hover = hover;
                state.display.repaint(menu.window);
            }
            break;
        }
        case PreviewEvent::Kind::Press:
            // A press inside waits for its release. Both this and the release end the menu's life,
            // so `menu` must not be used after the call.
            if (!in_menu) choose_preview_menu_line(state, 0);
            break;
        case PreviewEvent::Kind::Release:
            // A release over a separator, the edge or outside finds no line and leaves the menu
            // open.
            if (auto line = line_at(menu, p)) choose_preview_menu_line(state, menu.items[*line].id);
            break;
        case PreviewEvent::Kind::Escape: choose_preview_menu_line(state, 0); break;
        default: break;
    }
}

void paint_preview_menu(PreviewState& state) {
    if (!state.menu) return;
    const PreviewMenu& menu = *state.menu;
    std::vector<PaintOp> ops;
    // The panel is filled one pixel inside the frame colour, which leaves a one-pixel border; the
    // hover fill below keeps off it in the same way.
    ops.push_back({.kind = PaintOp::Kind::Fill, .rect = {0, 0, menu.size.w, menu.size.h}, .rgb = kFrameRgb});
    ops.push_back({.kind = PaintOp::Kind::Fill, .rect = {1, 1, menu.size.w - 1, menu.size.h - 1}, .rgb = kPanelRgb});
    for (size_t i = 0; i < menu.items.size(); ++i) {
        const geo::Rect& r = menu.rows[i];
        if (menu.items[i].id == 0) {
            // A separator row from 52 to 61 gets its one-pixel line at y = 56.
            const int32_t mid = (r.top + r.bottom) / 2;
            ops.push_back({.kind = PaintOp::Kind::Fill, .rect = {8, mid, r.right - 8, mid + 1}, .rgb = kFrameRgb});
            continue;
        }
        if (menu.hover == i)
            ops.push_back({.kind = PaintOp::Kind::Fill, .rect = {1, r.top, r.right - 1, r.bottom}, .rgb = kActivePanelRgb});
        ops.push_back({.kind = PaintOp::Kind::Text,
                       .rect = {kTextInset, r.top, r.right - kTextInset, r.bottom},
                       .rgb = kNameRgb,
                       .font = PreviewFont::Detail,
                       .text = menu.items[i].text});
    }
    state.display.paint(menu.window, ops);
}

void choose_preview_menu_line(PreviewState& state, int id) {
    if (!state.menu) return;
    // A copy, since close_menu destroys the original and the lines below still need its client,
    // pilot, key and owner.
    const PreviewMenu menu = *state.menu;
    close_menu(state);
    Settings& s = state.settings;
    switch (id) {
        case kMenuBringToFront:
            if (menu.client_window) switch_to_client(state, *menu.client_window);
            break;
        case kMenuOpenPilot: post_desktop_event("/previews/open?name=" + url_encode(menu.pilot)); break;
        case kMenuHidePreview:
            s.hidden.push_back(menu.row_key);
            save_preview_state(state);
            refresh_preview_visibility(state);
            break;
        case kMenuLineUp: line_up_previews(state, monitor_number_of(state, menu.owner)); break;
        case kMenuSettings: post_desktop_event("/previews"); break;
        case kMenuTurnStrip:
            s.strip_dir = s.strip_dir == "down" ? "right" : "down";
            save_preview_state(state);
            // A turn leaves the strip's members as they were, so the list is emptied to have the
            // refresh work them out again.
            state.strip_members.clear();
            refresh_preview_visibility(state);
            break;
        case kMenuSeparate:
        case kMenuJoin:
            s.layout = id == kMenuSeparate ? "free" : "strip";
            save_preview_state(state);
            rebuild_previews(state);
            break;
        default: break;
    }
}

}  // namespace vantrel::app
