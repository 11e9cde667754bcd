/*
 * Runs the previews on one thread, which owns the PreviewState. run_loop waits for display events,
 * queued commands and timer ticks, and passes each to its handler with the state taken from the
 * slot. Other threads reach it by queueing a command and waking it, and read what it publishes,
 * such as the strip index and flags. A nonzero thread id tells them that the loop takes commands.
 * start_previews starts this thread and a second one for the labels.
 */
#include "app/previews/previews_thread.hpp"

#include "app/localwatch/watch_state.hpp"
#include "app/previews/preview_hotkeys.hpp"
#include "app/previews/preview_labels.hpp"
#include "app/previews/preview_layout.hpp"
#include "app/previews/preview_menu.hpp"
#include "app/previews/preview_paint.hpp"
#include "app/previews/preview_set.hpp"
#include "app/previews/preview_window_proc.hpp"
#include "app/previews/preview_shared.hpp"
#include "app/server/workers.hpp"
#include "base/shutdown.hpp"
#include "core/storage/logger.hpp"
#include "platform/process.hpp"
#include "platform/wake_events.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <stop_token>

#include <pthread.h>

namespace vantrel::app {

namespace geo = domain::previews;
using namespace std::chrono;

namespace {

// The longest wait with nothing to do; the timer ticks well within it.
constexpr auto kIdleWait = milliseconds(1000);

void settings_changed(PreviewState& state) {
    // Layout and switch are kept from before the reload to choose the path below: "strip" to
    // "free" destroys and remakes the previews, while a new opacity alone is applied to the
    // windows in place.
    const std::string layout = state.settings.layout;
    const bool enabled = state.settings.enabled;
    state.settings = load_preview_settings();
    state.strip_index = geo::strip_index_map(pilot_strip_order(state.settings.order));
    preview_strip_index().set(state.strip_index);
    register_preview_hotkeys(state);

    if (state.settings.layout != layout || state.settings.enabled != enabled) {
        destroy_all_previews(state);
        state.last_sync.reset();
        sync_previews(state);
        refresh_preview_visibility(state);
    } else {
        bool resized = false;
        // The call stands before `|| resized` on purpose: the other way round, the first preview
        // that changed would keep the rest from being refreshed.
        for (size_t i = 0; i < state.previews.size(); ++i) resized = refresh_preview_size(state, i) || resized;
        const uint8_t alpha = geo::opacity_alpha(state.settings.opacity);
        for (const auto& [window, client] : state.windows) state.display.set_alpha(window, alpha);
        state.strip_members.clear();
        // In a strip, a new order or direction changes the layout while each preview keeps its
        // size, so `resized` alone wouldn't show it.
        if (resized || state.settings.layout == "strip") resize_previews(state);
        refresh_preview_visibility(state);
        publish_preview_flags(state);
    }
    // Counted last, so a change counts as applied only after the steps above have returned; an
    // exception in one of them leaves it uncounted.
    previews_thread_side::count_applied();
}

void forget_positions(PreviewState& state) {
    // The places are cleared and saved before the previews are destroyed, so sync_previews finds
    // no stored place when it makes them again.
    state.settings.pos.clear();
    state.settings.strip_pos.reset();
    save_preview_state(state);
    destroy_all_previews(state);
    state.last_sync.reset();
    sync_previews(state);
    refresh_preview_visibility(state);
}

void copy_statuses(PreviewState& state) {
    const auto statuses = preview_pilot_status().get();
    if (!statuses) return;
    for (auto& p : state.previews) {
        auto it = statuses->find(p.pilot);
        // A pilot missing from the published map keeps the last status, and an unchanged status
        // causes no repaint.
        if (it == statuses->end() || it->second == p.status) continue;
        p.status = it->second;
        if (p.window) state.display.repaint(*p.window);
    }
}

void show_alerts(PreviewState& state, PreviewClock::time_point now) {
    const auto alerts = local_alerts_for_previews();
    const auto since = duration_cast<milliseconds>(now - state.blink_clock).count();
    // Whole blink periods since blink_clock are counted, and even counts are the "on" phase. If a
    // period were 500 ms, 1200 ms would give 2 (on) and 1700 ms would give 3 (off).
    const bool phase = (since / kPreviewsBlink.count()) % 2 == 0;
    const bool same_phase = phase == state.blink_phase;
    state.blink_phase = phase;
    std::vector<X11Window> repaint;
    for (auto& p : state.previews) {
        const std::pair<std::string, std::string>* found = nullptr;
        if (!alerts.empty() && !p.pilot.empty())
            if (auto it = std::ranges::find(alerts, p.pilot, &std::pair<std::string, std::string>::first); it != alerts.end())
                found = &*it;
        if (found) {
            // An alert with the same text is repainted only when the phase flips; a new or changed
            // one is painted at once, and an ended one once more to clear it.
            if (p.alert == found->second && same_phase) continue;
            p.alert = found->second;
        } else {
            if (!p.alert) continue;
            p.alert.reset();
        }
        if (p.window) repaint.push_back(*p.window);
    }
    // The strip window comes once per member.
    const auto [first, last] = std::ranges::unique(repaint);
    // unique removes neighbouring repeats only, which is enough for a strip: 7, 7, 7 becomes 7.
    repaint.erase(first, last);
    for (X11Window w : repaint) state.display.repaint(w);
}

void raise_shown_windows(PreviewState& state) {
    for (const auto& [window, client] : state.windows) {
        bool shown = false;
        // The strip window is shared by its members, so its own flag decides; a separate window is
        // raised only if its preview is shown.
        if (window == state.strip_window)
            shown = state.strip_shown;
        else
            shown = std::ranges::any_of(state.previews, [&](const ClientPreview& p) { return p.window == window && p.shown; });
        if (shown) state.display.raise_window(window);
    }
    // An open menu stays above the previews it was opened on.
    if (state.menu) state.display.raise_window(state.menu->window);
}

// Capped before the cast so that a huge payload can't turn negative: 2 stays 2, and 5000000000
// becomes 2147483647.
int monitor_number(uint64_t payload) { return static_cast<int>(std::min<uint64_t>(payload, INT_MAX)); }

void run_loop(platform::PreviewDisplay& display) {
    PreviewState state(display, load_preview_settings(), PreviewClock::now());
    PreviewSlot slot(state);
    register_preview_hotkeys(state);
    platform::RepeatingTimer timer(kPreviewsTick);
    // The end of the program wakes the loop, which then ends.
    std::stop_callback on_shutdown(shutdown_token(), [] { previews_thread_side::wake(); });
    // Set once state, hot keys and timer are ready, because from here on the routes post commands
    // to this thread.
    previews_thread_side::set_thread_id(platform::current_thread_id());
    const std::array<int, 3> fds = {display.connection_fd(), previews_thread_side::wake_fd(), timer.fd()};
    while (!shutdown_requested()) {
        // Events already read into the display's queue no longer make its descriptor readable, so
        // with some waiting the loop must not sleep. The order of `fds` fixes the indexes below: 1
        // is the wake, 2 the timer.
        const auto ready = platform::wait_readable(fds, display.events_queued() ? milliseconds(0) : kIdleWait);
        // A handler that fails is logged; the loop goes on with the next.
        for (const auto& event : display.take_events())
            if (auto held = slot.take()) run_contained_as(kPreviewsTarget, "previews event", [&] { on_preview_event(**held, event); });
        // The commands are taken only once the slot has given out the state, so otherwise they
        // stay in the queue.
        if (ready[1])
            if (auto held = slot.take())
                run_contained_as(kPreviewsTarget, "previews commands",
                                 [&] { apply_preview_commands(**held, previews_thread_side::take_commands()); });
        if (ready[2] && timer.drain() > 0)
            if (auto held = slot.take())
                run_contained_as(kPreviewsTarget, "previews cycle", [&] { previews_tick(**held, PreviewClock::now()); });
        display.flush();
    }
    run_contained_as(kPreviewsTarget, "previews end", [&] { destroy_all_previews(state); });
    display.flush();
}

}  // namespace

// Commands run in the order they were queued, and an unknown kind is passed over.
void apply_preview_commands(PreviewState& state, std::span<const PreviewCommand> commands) {
    for (const PreviewCommand& c : commands) {
        if (c.kind == kPreviewsSettingsChanged)
            settings_changed(state);
        else if (c.kind == kPreviewsLineUp)
            line_up_previews(state, monitor_number(c.payload));
        else if (c.kind == kPreviewsForgetPositions)
            forget_positions(state);
    }
}

void previews_tick(PreviewState& state, PreviewClock::time_point now) {
    // An empty last_sync counts as overdue. The time is noted before the sync, so one that throws
    // is tried again after the full interval and not on the next tick.
    if (!state.last_sync || now - *state.last_sync >= kPreviewsSyncEvery) {
        state.last_sync = now;
        sync_previews(state);
    }
    if (duration_cast<seconds>(now - state.status_clock) >= kPreviewsStatusEvery) {
        state.status_clock = now;
        copy_statuses(state);
    }
    show_alerts(state, now);
    refresh_preview_visibility(state);
}

void on_preview_event(PreviewState& state, const platform::PreviewEvent& event) {
    using Kind = platform::PreviewEvent::Kind;
    switch (event.kind) {
    case Kind::Foreground: {
        refresh_preview_visibility(state);
        const auto front = state.display.foreground();
        if (!front || !state.windows.contains(*front)) raise_shown_windows(state);
        break;
    }
    case Kind::ClientState: {
        auto it = std::ranges::find(state.previews, event.window, &ClientPreview::client_window);
        if (it == state.previews.end()) break;
        const bool minimised = state.display.minimised(event.window);
        // Only a real change of the minimised state updates the thumbnail; other events for that
        // client end here.
        if (minimised == it->minimised) break;
        it->minimised = minimised;
        update_thumbnail(state, static_cast<size_t>(it - state.previews.begin()));
        if (it->window) state.display.repaint(*it->window);
        break;
    }
    case Kind::Paint:
        if (state.windows.contains(event.window))
            paint_preview_window(state, event.window);
        else if (state.menu && state.menu->window == event.window)
            paint_preview_menu(state);
        break;
    case Kind::Press:
    case Kind::Release:
    case Kind::Motion:
    case Kind::Escape: on_preview_pointer(state, event); break;
    case Kind::HotKey: on_preview_hotkey(state, event.hotkey); break;
    }
}

void previews_thread(const PreviewDisplayOpener& open_display) {
    pthread_setname_np(pthread_self(), "previews");
    std::unique_ptr<platform::PreviewDisplay> display = open_display ? open_display() : nullptr;
    if (!display) {
        core::log_warn(kPreviewsTarget, "previews: no X display");
        return;
    }
    for (int i = 0; i < display->fonts_missing(); ++i) core::log_warn(kPreviewsTarget, "previews: couldn't load the Inter font");
    // Once the loop has ended nothing takes the queue: the previews no longer run.
    struct NotRunning {
        // Runs on an exception from run_loop too, and before `display` is destroyed, as that was
        // declared earlier.
        ~NotRunning() { previews_thread_side::set_thread_id(0); }
    } not_running;
    run_loop(*display);
}

bool start_previews(PreviewDisplayOpener open_display) {
    // The opener is called on the new thread, so the display is opened and used on the same one.
    const bool previews = spawn_detached("previews", [open = std::move(open_display)] { previews_thread(open); });
    const bool labels = spawn_detached("preview-labels", [] {
        pthread_setname_np(pthread_self(), "preview-labels");
        preview_labels_loop();
    });
    // Both results are taken first, so the labels thread is started even when the previews thread
    // couldn't be.
    return previews && labels;
}

}  // namespace vantrel::app
