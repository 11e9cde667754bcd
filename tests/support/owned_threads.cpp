#include "tests/support/owned_threads.hpp"

#include "app/server/workers.hpp"
#include "app/shell/players_online.hpp"
#include "base/shutdown.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace vantrel::test {

void join_owned_threads_now() {
    request_shutdown();
    const auto deadline = std::chrono::steady_clock::now() + app::kShutdownWait;
    (void)app::join_owned_threads(deadline);
    app::join_every_owned_thread_for_tests(deadline);
    reset_shutdown_for_tests();
}

namespace {

// The shell asks for the players count on every page it draws, and with no stored
// copy it starts a refresh: a real thread asking ESI that outlives the test. It
// then reads the test's fake clock after the fixture has gone, and the environment
// while the next test sets it (glibc's getenv beside a setenv that grows the list
// reads freed memory). No page a test draws starts one; a test of the refresh
// puts in a starter of its own.
class NoStatusRefresh : public ::testing::Environment {
public:
    void SetUp() override {
        (void)app::set_status_thread_starter([](std::string_view, std::function<void()>) { return false; });
    }
};

[[maybe_unused]] ::testing::Environment* const g_no_status_refresh =
    ::testing::AddGlobalTestEnvironment(new NoStatusRefresh);

// The program's own end, once every test has run: the threads tests left
// running are asked to stop and joined, and the shutdown steps run, before
// static destructors take what those threads might still use.
class OwnedWorkEnd : public ::testing::Environment {
public:
    void TearDown() override {
        const auto deadline = std::chrono::steady_clock::now() + app::kShutdownWait;
        app::end_owned_work(deadline);
        app::join_every_owned_thread_for_tests(deadline);
    }
};

[[maybe_unused]] ::testing::Environment* const g_owned_work_end =
    ::testing::AddGlobalTestEnvironment(new OwnedWorkEnd);

}  // namespace
}  // namespace vantrel::test
