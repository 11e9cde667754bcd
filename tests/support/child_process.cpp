/*
 * Starts a program with posix_spawn, its streams joined to pipes, and gathers its output in out_
 * and err_, which only grow. Reads go through poll first, so the blocking descriptors never hold a
 * caller beyond its time-out. A constructor that fails leaves pid_ at -1, which started() reports
 * and the other methods check. status_ is set once the child has been reaped, and from then on the
 * pid is no longer used.
 */
#include "tests/support/child_process.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vantrel::test {

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::map<std::string, std::optional<std::string>>& env, Input input) {
    std::vector<std::string> env_text;
    // Inherited variables named in env are skipped here, and those with a value are added below.
    // So {"LANG", "C"} replaces LANG, while {"LANG", nullopt} leaves it out.
    for (char** e = environ; *e; ++e) {
        std::string_view kv(*e);
        auto eq = kv.find('=');
        if (env.count(std::string(kv.substr(0, eq)))) continue;
        env_text.emplace_back(kv);
    }
    for (const auto& [name, value] : env)
        if (value) env_text.push_back(name + "=" + *value);
    // Pointers are taken only once env_text is complete: a later push_back could move the strings
    // and leave them dangling.
    std::vector<char*> envp;
    for (auto& s : env_text) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (auto& s : args) argp.push_back(s.data());
    argp.push_back(nullptr);

    int out_pipe[2], err_pipe[2];
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) return;
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
        ::close(out_pipe[0]);
        ::close(out_pipe[1]);
        return;
    }
    // Close-on-exec, so no other child started meanwhile holds the test's end
    // open and keeps this child from seeing it closed.
    int in_pipe[2] = {-1, -1};
    if (input == Input::Pipe && ::pipe2(in_pipe, O_CLOEXEC) != 0) {
        for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) ::close(fd);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The pipe ends are close-on-exec, but dup2 clears that flag on the copy, so the program keeps
    // just 0, 1 and 2 of these.
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    if (input == Input::Pipe) posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    else posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    // The child has its own copies by now. The write ends held here must be closed, or reading
    // would never meet end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    if (input == Input::Pipe) ::close(in_pipe[0]);
    out_fd_ = out_pipe[0];
    err_fd_ = err_pipe[0];
    // Stays -1 without a piped input, which makes close_stdin() do nothing.
    in_fd_ = in_pipe[1];
    if (rc == 0) pid_ = pid;
}

ChildProcess::~ChildProcess() {
    // A reaped pid may already belong to another process, so only a child without a status is
    // killed.
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        int st = 0;
        ::waitpid(pid_, &st, 0);
    }
    close_stdin();
    if (out_fd_ >= 0) ::close(out_fd_);
    if (err_fd_ >= 0) ::close(err_fd_);
}

void ChildProcess::close_stdin() {
    if (in_fd_ >= 0) ::close(in_fd_);
    in_fd_ = -1;
}

// Without block_until_eof, takes what is there and returns at once. With it, reads to end of file,
// but gives up after 2 seconds of silence, as when a grandchild still holds the pipe open.
void ChildProcess::drain(int fd, std::string& into, bool block_until_eof) {
    if (fd < 0) return;
    char buf[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        int ready = ::poll(&p, 1, block_until_eof ? 2000 : 0);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return;
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        into.append(buf, static_cast<size_t>(n));
    }
}

template <class Enough>
void ChildProcess::read_stdout(Enough enough, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    char buf[4096];
    // The condition is tested before the clock, so output already in out_ is enough even with a
    // limit of zero.
    while (!enough()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || out_fd_ < 0) break;
        pollfd p{out_fd_, POLLIN, 0};
        int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        ssize_t n = ::read(out_fd_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out_.append(buf, static_cast<size_t>(n));
    }
}

std::string ChildProcess::read_stdout_lines(int lines, std::chrono::milliseconds limit) {
    // Counts from the program's start, not from the previous call: after two lines were read,
    // asking for 3 waits for one more.
    read_stdout([&] { return std::count(out_.begin(), out_.end(), '\n') >= lines; }, limit);
    return out_;
}

bool ChildProcess::read_stdout_until(std::string_view text, std::chrono::milliseconds limit) {
    read_stdout([&] { return out_.find(text) != std::string::npos; }, limit);
    return out_.find(text) != std::string::npos;
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds limit) {
    if (status_) return status_;
    if (pid_ <= 0) return std::nullopt;
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Keep the pipes flowing so a chatty child never blocks on a full pipe.
        drain(out_fd_, out_, false);
        drain(err_fd_, err_, false);
        int st = 0;
        pid_t r = ::waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            // Exit code 3 gives 3; an end by SIGKILL (9) gives 128 + 9 = 137.
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            drain(out_fd_, out_, true);
            drain(err_fd_, err_, true);
            return status_;
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void ChildProcess::signal(int sig) {
    if (pid_ > 0 && !status_) ::kill(pid_, sig);
}

std::string ChildProcess::out() {
    drain(out_fd_, out_, false);
    return out_;
}

std::string ChildProcess::err() {
    drain(err_fd_, err_, false);
    return err_;
}

}  // namespace vantrel::test
