#include "platform/process.hpp"

#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <fcntl.h>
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

// What the update installer relies on: a session of its own, the variables it
// is given, the working folder, and no descriptor of ours (a listening socket
// among them would keep the port from the program it restarts).
TEST(Process, ADetachedProgramGetsItsOwnSessionAndNoneOfOurDescriptors) {
    test::TempHome home;
    const int inherited = ::open("/dev/null", O_RDONLY);   // no O_CLOEXEC: a child would keep it
    ASSERT_GE(inherited, 0);
    home.set_env("DETACHED_SHARED", "from the parent");
    home.set_env("DETACHED_REPLACED", "old");
    const std::filesystem::path out = home.root() / "out";

    DetachedProgram p;
    p.program = "/bin/sh";
    p.argv = {"/bin/sh", "-c",
              "{ ls /proc/self/fd | sort -n | tr '\\n' ' '; echo; echo \"$DETACHED_SHARED|$DETACHED_REPLACED|$1\"; "
              "pwd; set -- $(cat /proc/$$/stat); echo \"$6\"; echo $$; } > out.tmp; mv out.tmp out",
              "sh", "with a blank"};
    p.env = {{"DETACHED_REPLACED", "new"}};
    p.working_dir = home.root();
    ASSERT_TRUE(start_detached(p));
    for (int i = 0; i < 250 && !std::filesystem::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::close(inherited);

    const std::string text = test::read_file(out);
    std::vector<std::string> lines;
    for (size_t start = 0, nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    ASSERT_EQ(lines.size(), 5u) << text;
    EXPECT_EQ(lines[0], "0 1 2 3 ") << "only standard input, output, error and ls's own listing";
    EXPECT_EQ(lines[1], "from the parent|new|with a blank");
    EXPECT_EQ(lines[2], home.root().string());
    EXPECT_EQ(lines[3], lines[4]) << "the shell leads a session of its own";

    p.program = home.root() / "no-such-program";
    auto failed = start_detached(p);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text, "No such file or directory");
}

}  // namespace
}  // namespace vantrel::platform
