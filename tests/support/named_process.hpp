// A process started under an argv[0] of the test's choosing, as Wine starts the
// game under its Windows path: `/bin/sleep` by default, killed and reaped with
// the object. For the tests that tell game clients by their process. Header-only.
#pragma once
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace vantrel::test {

class NamedProcess {
public:
    explicit NamedProcess(const std::string& argv0, const std::filesystem::path& program = "/bin/sleep") {
        std::vector<std::string> args = {argv0, "60"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            pid_ = 0;
            return;
        }
        // The spawn returns once the child has begun its exec, a moment before
        // the kernel shows its new arguments: wait until they read as given.
        const auto path = "/proc/" + std::to_string(pid_) + "/cmdline";
        for (int i = 0; i < 400; ++i) {
            std::ifstream in(path);
            std::string first;
            if (std::getline(in, first, '\0') && first == argv0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ~NamedProcess() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    NamedProcess(const NamedProcess&) = delete;
    NamedProcess& operator=(const NamedProcess&) = delete;

    // 0 when it couldn't be started.
    uint32_t pid() const { return static_cast<uint32_t>(pid_); }

private:
    pid_t pid_ = 0;
};

}  // namespace vantrel::test
