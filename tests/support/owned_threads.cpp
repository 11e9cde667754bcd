#include "tests/support/owned_threads.hpp"

#include "app/server/workers.hpp"
#include "app/shell/players_online.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace vantrel::test {

void join_owned_threads_now() { end_test_threads("after the shutdown"); }

namespace {

// Every test ends the threads it started before the next one begins, whether
// or not it joined them itself: work a test leaves behind would otherwise
// write into the next test's log sink, read its clock and settings, or reach
// the home folder the last one removed. No suite keeps owned threads running
// from one test to the next; the page cache's writer, which the shutdown also
// ends, starts again at the next write.
class OwnedThreadsEndWithTheTest : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo&) override { join_owned_threads_now(); }
};

// Appended once the flags are read, after the result printer, so a leftover
// thread's failure counts for the test that left it and is printed with it.
class JoinAfterEachTest : public ::testing::Environment {
public:
    void SetUp() override {
        ::testing::UnitTest::GetInstance()->listeners().Append(new OwnedThreadsEndWithTheTest);
    }
};

[[maybe_unused]] ::testing::Environment* const g_join_after_each_test =
    ::testing::AddGlobalTestEnvironment(new JoinAfterEachTest);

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
        end_test_threads("once every test has run");
        app::end_owned_work(std::chrono::steady_clock::now() + app::kShutdownWait);
    }
};

[[maybe_unused]] ::testing::Environment* const g_owned_work_end =
    ::testing::AddGlobalTestEnvironment(new OwnedWorkEnd);

}  // namespace
}  // namespace vantrel::test
