/*
 * Checks that a blocking lock waits while another handle in the same process holds the file and
 * gets it after release, and that a missing folder is an error.
 */
#include "platform/file_lock.hpp"

#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace vantrel::platform {
namespace {

using namespace std::chrono_literals;

TEST(FileLock, AWaitingLockIsTakenOnceTheHolderLetsGo) {
    test::TempHome home;
    const auto path = home.root() / "x.lock";
    auto holder = try_lock_file(path);
    ASSERT_TRUE(holder) << holder.error().text;

    std::atomic<bool> taken{false};
    std::thread waiter([&] {
        auto lock = lock_file(path);
        taken = lock.has_value();
    });
    // Gives the waiter time to reach the lock. If it is slow to start the check still passes, so a
    // loaded machine can't fail the test here.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(taken) << "taken while another handle held it";
    holder->release();
    waiter.join();
    EXPECT_TRUE(taken);

    auto missing = lock_file(home.root() / "no-such-folder" / "x.lock");
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().is_os(ENOENT));
}

}  // namespace
}  // namespace vantrel::platform
