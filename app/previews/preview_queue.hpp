// How other threads talk to the previews thread: a queue of (kind, payload)
// commands under its lock, the thread's id (0 while the previews don't run:
// always in the console program), the count of settings changes it has
// applied, and the wait of a page request until new settings are taken up.
// The previews page's actions post here; the previews thread takes the queue.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace vantrel::app {

// The kinds of command the previews thread understands.
inline constexpr uint64_t kPreviewsSettingsChanged = 0;   // payload 0
inline constexpr uint64_t kPreviewsLineUp = 1;            // payload: the monitor number
inline constexpr uint64_t kPreviewsForgetPositions = 2;   // payload 0

struct PreviewCommand {
    uint64_t kind = 0;
    uint64_t payload = 0;
    bool operator==(const PreviewCommand&) const = default;
};

// Not 0 once the previews thread runs its loop.
uint32_t previews_thread_id();
uint64_t previews_applied_count();

// Queues the command, then wakes the previews thread when it runs. A command
// posted before the thread started waits for its first wake-up.
void post_to_ui_thread(uint64_t kind, uint64_t payload);

// Only while the previews run, and never on their own thread: posts a settings
// change and waits until it has been applied, 2 seconds at most.
void wait_for_previews();

struct PreviewWaitClock {
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(std::chrono::milliseconds)> sleep;
};
void wait_for_previews(const PreviewWaitClock& clock);

inline constexpr auto kPreviewsWaitLimit = std::chrono::seconds(2);
inline constexpr auto kPreviewsWaitStep = std::chrono::milliseconds(20);

// The previews thread's side.
namespace previews_thread_side {
// The descriptor that turns readable when commands were posted while it ran.
int wake_fd();
// Wakes the thread without a command (the program is ending).
void wake();
// Every queued command, oldest first, leaving the queue empty.
std::vector<PreviewCommand> take_commands();
void set_thread_id(uint32_t id);
void count_applied();
}  // namespace previews_thread_side

// Tests: an empty queue, no thread, the count at 0.
void reset_preview_queue_for_tests();

}  // namespace vantrel::app
