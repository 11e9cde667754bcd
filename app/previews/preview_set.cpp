/*
 * Keeps the previews in step with the game clients the display reports, along with their windows
 * and thumbnails. sync_previews is the main pass: it takes up published lists, removes previews
 * that no longer match a client, adds or updates the others, then publishes the pilots and flags.
 * `state.windows` maps a preview window to its client, and the strip window, shared by the
 * previews in that layout, to 0. Adding and removing move the elements of `state.previews`, so the
 * helpers are given an index or a client window instead of a reference.
 */
#include "app/previews/preview_set.hpp"

#include "app/previews/preview_layout.hpp"
#include "app/previews/preview_shared.hpp"
#include "core/storage/logger.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace vantrel::app {

namespace geo = domain::previews;
using platform::game_clients::GameClient;
using platform::game_clients::preview_label;

namespace {

bool contains(const std::vector<std::string>& list, std::string_view name) {
    return std::ranges::find(list, name) != list.end();
}

// An absent or unchanged index costs nothing. A new one empties the member list, so that the
// strip's members are worked out again.
void take_published_strip_index(PreviewState& state) {
    auto index = preview_strip_index().get();
    if (!index || *index == state.strip_index) return;
    state.strip_index = std::move(*index);
    state.strip_members.clear();
}

// Only previews whose lookout mark flips get their size worked out again, and the windows are
// resized once at the end, however many flipped.
void take_published_lookouts(PreviewState& state) {
    auto lookouts = preview_lookouts().get();
    if (!lookouts || *lookouts == state.lookouts) return;
    state.lookouts = std::move(*lookouts);
    bool any = false;
    for (size_t i = 0; i < state.previews.size(); ++i) {
        ClientPreview& p = state.previews[i];
        const bool lookout = contains(state.lookouts, p.pilot);
        if (lookout == p.lookout) continue;
        p.lookout = lookout;
        any = true;
        (void)refresh_preview_size(state, i);
    }
    if (any) {
        state.strip_members.clear();
        resize_previews(state);
    }
}

// The new preview's window: its own, or the strip window (made with the first).
bool give_window(PreviewState& state, ClientPreview& p) {
    if (state.settings.layout != "strip") {
        const std::string key = preview_row_key(p);
        geo::Point place;
        auto saved = state.settings.pos.find(key);
        // A saved place counts only if a preview of the present size would lie on a monitor there;
        // one saved on a monitor since unplugged gives way to a new place.
        if (saved != state.settings.pos.end() && saved_place_on_a_monitor(state, {saved->second.first, saved->second.second}, p.size))
            place = {saved->second.first, saved->second.second};
        else
            place = new_preview_place(state, p.client_window, p.size);
        auto window = create_preview_window(state, state.settings.opacity, place, p.size,
                                            fmt::format("Preview: {}", preview_label(p.pilot)));
        if (!window) return false;
        // Recorded so that the window can be traced back to its client; remove_preview erases the
        // entry again.
        state.windows[*window] = p.client_window;
        p.window = *window;
        set_rounded_region(state, *window, {{0, 0, p.size.w, p.size.h}});
        return true;
    }
    if (!state.strip_window) {
        // A first size of 16 by 9 at the set width, since the strip window isn't shaped after one
        // client.
        const geo::Size size = geo::preview_size(state.settings.width, 16, 9);
        auto window = create_preview_window(state, state.settings.opacity, strip_window_place(state, p.client_window, size),
                                            size, "EVE client previews");
        if (!window) return false;
        state.strip_window = *window;
        // 0 because the strip window belongs to no single client.
        state.windows[*window] = 0;
    }
    p.window = state.strip_window;
    return true;
}

// The preview joins the list before it has a window, because sizing works by index and the
// window's place depends on the size.
void add_preview(PreviewState& state, const GameClient& client) {
    ClientPreview fresh;
    fresh.pilot = client.pilot;
    fresh.client_window = client.window;
    fresh.process_id = client.process_id;
    fresh.minimised = client.minimised;
    fresh.lookout = contains(state.lookouts, client.pilot);
    state.previews.push_back(std::move(fresh));
    const size_t index = state.previews.size() - 1;
    (void)refresh_preview_size(state, index);
    // Without a window the entry is taken back. The client then stays unknown, so the next sync
    // tries it again.
    if (!give_window(state, state.previews[index])) {
        state.previews.pop_back();
        return;
    }
    ClientPreview& p = state.previews[index];
    state.display.watch_client(p.client_window);
    // A failed thumbnail costs only the live picture: the preview stays, and update_thumbnail
    // skips it.
    if (auto thumbnail = state.display.add_thumbnail(*p.window, p.client_window))
        p.thumbnail = *thumbnail;
    else
        core::log_warn(kPreviewsTarget, "previews: DWM thumbnail for {} failed ({})", preview_label(p.pilot),
                       thumbnail.error().text);
    // Takes a status that was published before this preview existed; without one the fields keep
    // their defaults.
    if (!p.pilot.empty())
        if (auto statuses = preview_pilot_status().get())
            if (auto it = statuses->find(p.pilot); it != statuses->end()) p.status = it->second;
    update_thumbnail(state, index);
    refresh_preview_visibility(state);
}

}  // namespace

// Brings the previews in line with the clients there are now. Turned off, it removes them and
// publishes the flags without asking for clients.
void sync_previews(PreviewState& state) {
    if (!state.settings.enabled) {
        destroy_all_previews(state);
        publish_preview_flags(state);
        return;
    }
    take_published_strip_index(state);
    take_published_lookouts(state);
    const std::vector<GameClient> clients = state.display.game_clients();

    // A client whose pilot changed (a login at the character selection) gets a new preview.
    std::vector<X11Window> gone;
    // Window and pilot must both match. A client known with an empty pilot that now reports a name
    // is removed here and added afresh by the loop below.
    for (const auto& p : state.previews)
        if (std::ranges::none_of(clients, [&](const GameClient& c) { return c.window == p.client_window && c.pilot == p.pilot; }))
            gone.push_back(p.client_window);
    // Removal erases from the list walked above, so the windows are gathered first.
    for (X11Window w : gone) remove_preview(state, w);

    for (const GameClient& client : clients) {
        auto known = std::ranges::find(state.previews, client.window, &ClientPreview::client_window);
        if (known == state.previews.end()) {
            add_preview(state, client);
            continue;
        }
        const auto index = static_cast<size_t>(known - state.previews.begin());
        // Size is looked at when the minimised state stayed the same. A change of that state
        // instead hides or shows the thumbnail and repaints, for the text over a minimised client.
        if (known->minimised == client.minimised) {
            if (refresh_preview_size(state, index)) resize_previews(state);
        } else {
            known->minimised = client.minimised;
            update_thumbnail(state, index);
            if (known->window) state.display.repaint(*known->window);
        }
    }

    // Clients without a pilot name are left out of the published list.
    std::vector<std::string> pilots;
    for (const auto& p : state.previews)
        if (!p.pilot.empty()) pilots.push_back(p.pilot);
    preview_shown_pilots().set(std::move(pilots));
    publish_preview_flags(state);
}

// Logs a failure itself and returns nothing, so callers just give up on the window.
std::optional<X11Window> create_preview_window(PreviewState& state, int32_t opacity, geo::Point place, geo::Size size,
                                               std::string_view title) {
    auto window = state.display.create_window({
        .x = place.x,
        .y = place.y,
        .w = size.w,
        .h = size.h,
        .title = std::string(title),
        .alpha = geo::opacity_alpha(opacity),
    });
    if (!window) {
        core::log_warn(kPreviewsTarget, "previews: couldn't create a window ({})", window.error().text);
        return std::nullopt;
    }
    return *window;
}

// An unknown client window is ignored, so calling this twice for one client does no more than
// calling it once.
void remove_preview(PreviewState& state, X11Window client_window) {
    auto it = std::ranges::find(state.previews, client_window, &ClientPreview::client_window);
    if (it == state.previews.end()) return;
    // Moved out first, because the erase ends `it` while the thumbnail and window handles are
    // still needed.
    ClientPreview gone = std::move(*it);
    state.previews.erase(it);
    if (state.active_window == client_window) state.active_window.reset();
    if (gone.thumbnail) state.display.remove_thumbnail(*gone.thumbnail);
    // The strip window stays for the other previews; destroy_all_previews is what takes it down.
    if (gone.window && gone.window != state.strip_window) {
        state.windows.erase(*gone.window);
        state.display.destroy_window(*gone.window);
    }
}

void destroy_all_previews(PreviewState& state) {
    while (!state.previews.empty()) remove_preview(state, state.previews.front().client_window);
    // The strip window outlives the removals above, so it goes here, with its map entry and shown
    // flag; the next preview in strip layout makes a new one.
    if (state.strip_window) {
        state.windows.erase(*state.strip_window);
        state.display.destroy_window(*state.strip_window);
        state.strip_window.reset();
        state.strip_shown = false;
    }
    state.strip_members.clear();
}

void update_thumbnail(PreviewState& state, size_t index) {
    const ClientPreview& p = state.previews[index];
    if (!p.thumbnail) return;
    const geo::Rect r = geo::picture_rect(p.cell, p.size);
    // In the strip the window stays up while single previews are hidden, so `shown` must decide
    // for the thumbnail. With a window of its own, only being minimised hides it.
    const bool own_window = p.window && p.window != state.strip_window;
    state.display.place_thumbnail(*p.thumbnail, {r.left, r.top, r.right, r.bottom},
                                  !p.minimised && (own_window || p.shown));
}

// Stores the new size and returns whether it differs, leaving it to the caller to resize the
// windows.
bool refresh_preview_size(PreviewState& state, size_t index) {
    ClientPreview& p = state.previews[index];
    // A minimised client isn't asked, and an empty size is ignored, so the last good one stays: a
    // client seen at 1920 by 1080 keeps that shape while minimised.
    if (!p.minimised)
        if (auto size = state.display.client_size(p.client_window); size && size->first > 0 && size->second > 0)
            p.client_size = {size->first, size->second};
    const Settings& s = state.settings;
    const geo::Size next = p.lookout ? geo::lookout_size(s.width, s.lookout_pct, p.client_size.w, p.client_size.h)
                                     : geo::preview_size(s.width, p.client_size.w, p.client_size.h);
    const bool changed = next != p.size;
    p.size = next;
    return changed;
}

}  // namespace vantrel::app
