#include "platform/process.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace vantrel::platform {
namespace {

TEST(Process, OnlyAnEndedProcessCountsAsNotRunning) {
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    struct Case {
        std::uint32_t pid;
        bool running;
    };
    const Case cases[] = {
        {current_process_id(), true},
        {1, true},   // init: another user's process in most setups, and always there
        {static_cast<std::uint32_t>(child), false},
        {0, true},           // not a process id: nothing may be cleared in its name
        {0x80000000u, true},
    };
    for (const auto& c : cases) EXPECT_EQ(process_is_running(c.pid), c.running) << c.pid;
}

}  // namespace
}  // namespace vantrel::platform
