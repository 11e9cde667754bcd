/*
 * Plays both sides of the previews command queue: the callers that post and wait, and the thread
 * that takes batches and counts what it applied. A registered thread id is what makes a wait post
 * and block, while plain posting works without one. The id, commands and count outlive a test, so
 * the fixture resets them around it.
 */
#include "app/previews/preview_queue.hpp"

#include "platform/process.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;

class PreviewQueue : public ::testing::Test {
protected:
    PreviewQueue() { reset_preview_queue_for_tests(); }
    ~PreviewQueue() override { reset_preview_queue_for_tests(); }
};

TEST_F(PreviewQueue, CommandsWaitForTheThreadAndComeInOneBatchInOrder) {
    post_to_ui_thread(kPreviewsLineUp, 2);
    wait_for_previews();   // not running: at once, nothing posted
    EXPECT_EQ(previews_thread_side::take_commands(), (std::vector<PreviewCommand>{{kPreviewsLineUp, 2}}));

    previews_thread_side::set_thread_id(12345);
    post_to_ui_thread(kPreviewsSettingsChanged, 0);
    post_to_ui_thread(kPreviewsForgetPositions, 0);
    EXPECT_EQ(previews_thread_side::take_commands(),
              (std::vector<PreviewCommand>{{kPreviewsSettingsChanged, 0}, {kPreviewsForgetPositions, 0}}));
    EXPECT_TRUE(previews_thread_side::take_commands().empty());
}

TEST_F(PreviewQueue, WaitEndsWhenTheChangeIsAppliedOrAfterTwoSeconds) {
    previews_thread_side::set_thread_id(12345);
    auto now = std::chrono::steady_clock::time_point{};
    int sleeps = 0;
    // Sleeping moves the fake time on, so 2000 ms in steps of 20 ms makes 100 sleeps and costs no
    // real time.
    const PreviewWaitClock clock{[&] { return now; }, [&](std::chrono::milliseconds d) { now += d, ++sleeps; }};
    wait_for_previews(clock);
    EXPECT_EQ(sleeps, 100) << "2 s in 20 ms steps, then it gives up";
    // Giving up leaves the wait's own command queued. It is taken here so that the thread below
    // counts just the next one.
    EXPECT_EQ(previews_thread_side::take_commands(), (std::vector<PreviewCommand>{{kPreviewsSettingsChanged, 0}}));

    std::atomic<bool> done{false};
    // The loop ignores the stop token, so done must be set before the jthread's destructor joins.
    std::jthread previews([&] {
        while (!done)
            if (!previews_thread_side::take_commands().empty()) previews_thread_side::count_applied();
    });
    wait_for_previews();
    done = true;
    EXPECT_EQ(previews_applied_count(), 1u);

    previews_thread_side::set_thread_id(platform::current_thread_id());
    sleeps = 0;
    wait_for_previews(clock);
    EXPECT_EQ(sleeps, 0) << "never waits on the previews thread itself";
}

}  // namespace
}  // namespace vantrel::app
