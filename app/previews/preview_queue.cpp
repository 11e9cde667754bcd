/*
 * Carries commands from other threads to the previews thread through a locked queue and a wake
 * counter, with atomics for the thread's id and the applied count. Posting queues first and wakes
 * second; the previews thread drains the wakes, then takes the whole queue. A waiter posts a
 * settings change and polls the count until it moves or time runs out.
 */
#include "app/previews/preview_queue.hpp"

#include "platform/process.hpp"
#include "platform/wake_events.hpp"

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

namespace vantrel::app {

namespace {

std::atomic<uint32_t> thread_id{0};
std::atomic<uint64_t> applied{0};

std::mutex queue_mutex;
std::vector<PreviewCommand> queue;

platform::WakeCounter& wake_counter() {
    // Allocated once and not freed, so threads still posting while statics are destroyed find it
    // alive.
    static auto* counter = new platform::WakeCounter;
    return *counter;
}

}  // namespace

uint32_t previews_thread_id() { return thread_id.load(); }
uint64_t previews_applied_count() { return applied.load(); }

void post_to_ui_thread(uint64_t kind, uint64_t payload) {
    {
        std::scoped_lock lock(queue_mutex);
        queue.push_back({kind, payload});
    }
    // A failed wake leaves the command queued for the next one.
    if (thread_id.load() != 0) (void)wake_counter().wake();
}

void wait_for_previews(const PreviewWaitClock& clock) {
    const uint32_t id = thread_id.load();
    if (id == 0 || id == platform::current_thread_id()) return;
    // Read before posting; read afterwards, it could already include the change and the wait would
    // run to its limit.
    const uint64_t before = applied.load();
    post_to_ui_thread(kPreviewsSettingsChanged, 0);
    const auto deadline = clock.now() + kPreviewsWaitLimit;
    while (applied.load() == before && clock.now() < deadline) clock.sleep(kPreviewsWaitStep);
}

void wait_for_previews() {
    wait_for_previews({
        .now = [] { return std::chrono::steady_clock::now(); },
        .sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); },
    });
}

namespace previews_thread_side {

int wake_fd() { return wake_counter().fd(); }

void wake() { (void)wake_counter().wake(); }

std::vector<PreviewCommand> take_commands() {
    (void)wake_counter().drain();
    // The drain comes before this: a command posted in between is taken now and its wake merely
    // finds an empty queue. The other order could swallow the wake of a command still queued.
    std::scoped_lock lock(queue_mutex);
    return std::exchange(queue, {});
}

void set_thread_id(uint32_t id) { thread_id.store(id); }
void count_applied() { applied.fetch_add(1); }

}  // namespace previews_thread_side

void reset_preview_queue_for_tests() {
    std::scoped_lock lock(queue_mutex);
    queue.clear();
    thread_id.store(0);
    applied.store(0);
    (void)wake_counter().drain();
}

}  // namespace vantrel::app
