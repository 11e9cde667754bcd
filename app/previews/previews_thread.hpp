// The thread "previews": one connection to the window system of its own, a
// loop that waits on that connection, the command queue and a 200 ms timer,
// and what it does on each (commands, the cycle with its sync every 1.5 s,
// statuses every 2 s and the 400 ms alert blink, and the window events). The
// desktop start-up starts it with "preview-labels" once the server answers.
#pragma once
#include "app/previews/preview_queue.hpp"
#include "app/previews/preview_state.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <span>

namespace vantrel::app {

inline constexpr auto kPreviewsTick = std::chrono::milliseconds(200);
inline constexpr auto kPreviewsSyncEvery = std::chrono::milliseconds(1500);
inline constexpr auto kPreviewsStatusEvery = std::chrono::seconds(2);
inline constexpr auto kPreviewsBlink = std::chrono::milliseconds(400);

// Opens the previews' connection; null when there is no display.
using PreviewDisplayOpener = std::function<std::unique_ptr<platform::PreviewDisplay>()>;

// The queued commands, in posting order.
void apply_preview_commands(PreviewState& state, std::span<const PreviewCommand> commands);
// One 200 ms cycle at `now`.
void previews_tick(PreviewState& state, PreviewClock::time_point now);
// The front window changed, a client's state changed, or a window needs paint.
void on_preview_event(PreviewState& state, const platform::PreviewEvent& event);

// The thread's body: runs until the program stops. Without a display it logs
// one WARN line and ends, and the previews count as not running.
void previews_thread(const PreviewDisplayOpener& open_display);

// Starts "previews" and "preview-labels"; false when a thread could not start.
bool start_previews(PreviewDisplayOpener open_display);

}  // namespace vantrel::app
