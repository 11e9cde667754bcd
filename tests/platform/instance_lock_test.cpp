// The desktop program's one-copy lock: its name, its folder, and that it is held
// against this process's own second attempt and never by a program it starts.
#include "platform/instance_lock.hpp"

#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

// POSIX leaves the declaration of environ to the program; posix_spawn below hands it on to the
// child.
extern char** environ;

namespace vantrel::platform {
namespace {

namespace fs = std::filesystem;
using test::TempHome;

// With the flag false the port is ignored, so 8770 and 9000 give one name and a different port
// doesn't allow a second copy. With it true each port has a lock of its own.
TEST(InstanceLock, NamedAfterThePortOnlyForATestHome) {
    EXPECT_EQ(instance_lock_name(false, 8770), "Vantrel");
    EXPECT_EQ(instance_lock_name(false, 9000), "Vantrel");
    EXPECT_EQ(instance_lock_name(true, 8770), "Vantrel-test-8770");
    EXPECT_EQ(instance_lock_name(true, 9001), "Vantrel-test-9001");
}

TEST(InstanceLock, LivesInTheRuntimeFolderElseBesideTheSealKey) {
    TempHome home;
    const fs::path run = home.root() / "run";
    fs::create_directories(run);
    struct Case {
        std::optional<std::string> runtime;
        fs::path want;
    };
    // The runtime folder is used only when the variable holds an absolute path to a folder that
    // exists. Unset, empty, relative and missing all fall back to the same folder under the config
    // home.
    const Case cases[] = {
        {run.string(), run},
        {std::nullopt, home.config_home() / "vantrel"},
        {"", home.config_home() / "vantrel"},
        {"relative/run", home.config_home() / "vantrel"},
        {(home.root() / "missing").string(), home.config_home() / "vantrel"},
    };
    for (const auto& c : cases) {
        home.set_env("XDG_RUNTIME_DIR", c.runtime);
        EXPECT_EQ(instance_lock_folder(), c.want) << c.runtime.value_or("(unset)");
    }
}

TEST(InstanceLock, HeldAgainstASecondTryEvenInTheSameProcess) {
    TempHome home;
    const fs::path folder = home.root() / "locks" / "deeper";   // made when missing
    // The result has two layers: the outer one fails when the lock couldn't be tried, the inner
    // one is empty when somebody else holds it.
    auto first = take_instance_lock(folder, "Vantrel-test-1");
    ASSERT_TRUE(first && *first) << (first ? "" : first.error().text);
    struct stat st{};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A held lock is no error, just an empty inner value. A POSIX record lock belongs to the
    // process and would be granted a second time here, so a lock of that kind alone would not
    // pass.
    auto second = take_instance_lock(folder, "Vantrel-test-1");
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->has_value());
    auto other = take_instance_lock(folder, "Vantrel-test-2");   // another port: another lock
    ASSERT_TRUE(other && *other);

    // Resetting the inner value gives the lock up while the outer result stays valid.
    first->reset();
    auto again = take_instance_lock(folder, "Vantrel-test-1");
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->has_value());
}

TEST(InstanceLock, AProgramStartedWhileItIsHeldDoesNotKeepIt) {
    TempHome home;
    auto lock = take_instance_lock(home.root(), "Vantrel");
    ASSERT_TRUE(lock && *lock);
    // A browser started from the window lives on after Vantrel ends.
    std::string sleep = "/bin/sleep", seconds = "30";
    // posix_spawn wants writable char pointers and a null at the end, hence the named strings and
    // data().
    char* argv[] = {sleep.data(), seconds.data(), nullptr};
    pid_t child = 0;
    // No file actions are given, so the child inherits each descriptor that isn't marked
    // close-on-exec. An inherited lock descriptor could keep the lock held after the reset below.
    ASSERT_EQ(::posix_spawn(&child, argv[0], nullptr, nullptr, argv, environ), 0);
    lock->reset();
    auto next = take_instance_lock(home.root(), "Vantrel");
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // Checked only after the child has been killed and reaped, so a failed assertion doesn't leave
    // it running.
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->has_value());
}

TEST(InstanceLock, AFolderThatCantBeMadeIsAnError) {
    TempHome home;
    // A plain file stands where a parent folder is needed, so creating the folder fails even for
    // root.
    test::write_file(home.root() / "a-file", "x");
    auto lock = take_instance_lock(home.root() / "a-file" / "below", "Vantrel");
    ASSERT_FALSE(lock);
    EXPECT_NE(lock.error().text.find("a-file"), std::string::npos) << lock.error().text;
    // An empty folder path is an error too, not the current folder.
    EXPECT_FALSE(take_instance_lock({}, "Vantrel"));
}

}  // namespace
}  // namespace vantrel::platform
