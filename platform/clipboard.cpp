/*
 * Runs a clipboard program as a child process and feeds it text through a pipe. copy_to_clipboard
 * takes the override writer when one is set, else picks a command from the environment for
 * run_clipboard_program. That spawns the child, writes the text, closes the pipe and waits for the
 * exit, all against one deadline. The override is shared between threads under writer_mutex.
 */
#include "platform/clipboard.hpp"

#include "base/shutdown.hpp"
#include "platform/process.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vantrel::platform {

namespace {

std::mutex writer_mutex;
ClipboardWriter writer_override;

using Clock = std::chrono::steady_clock;

// A variable set to an empty text counts as unset, so an empty WAYLAND_DISPLAY falls through to
// DISPLAY.
bool env_set(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
}

// Owns one descriptor, with -1 for none. It can't be copied, as two owners would close the same
// number twice.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// A write to a program that already ended raises SIGPIPE, which would end the
// whole server: the signal is blocked on this thread while writing, and one it
// raised is taken off the thread again.
class SigpipeBlock {
public:
    SigpipeBlock() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        // Noted so that a SIGPIPE that was already waiting is left pending, and not taken for one
        // raised by our write.
        was_pending_ = sigismember(&pending, SIGPIPE) == 1;
        blocked_ = ::pthread_sigmask(SIG_BLOCK, &pipe_, &previous_) == 0;
    }
    ~SigpipeBlock() {
        if (!blocked_) return;
        if (!was_pending_) {
            const timespec zero{0, 0};
            // The signal must come off before the old mask returns, or it would be delivered at
            // that moment. The zero timeout makes this a check that doesn't wait.
            while (::sigtimedwait(&pipe_, nullptr, &zero) == SIGPIPE) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;

private:
    sigset_t pipe_{}, previous_{};
    bool was_pending_ = false;
    bool blocked_ = false;
};

// Less than a whole millisecond counts as zero, so 0.9 ms left already means the time is up.
std::chrono::milliseconds left_until(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? left : std::chrono::milliseconds(0);
}

// Writes everything unless the reader goes away or the deadline passes.
bool write_all(int fd, std::string_view text, Clock::time_point deadline) {
    while (!text.empty()) {
        if (shutdown_requested()) return false;
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n > 0) {
            text.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // EAGAIN means the pipe is full and is waited out below; another error, such as EPIPE from
        // a closed reader, ends the write.
        if (n < 0 && errno != EAGAIN) return false;
        const auto left = left_until(deadline);
        if (left.count() == 0) return false;
        pollfd p{fd, POLLOUT, 0};
        // Short slices so a shutdown is seen soon.
        ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
    }
    return true;
}

void kill_and_reap(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// The exit status of the started process, or nothing when the deadline or the
// shutdown came first (the process is then killed).
std::optional<int> wait_for(pid_t pid, Clock::time_point deadline) {
    for (;;) {
        int status = 0;
        // Looked at before the deadline, so a process that has already ended still gives its
        // status when the time is up.
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) return status;
        if (r < 0 && errno != EINTR) return std::nullopt;   // not ours to wait for any more
        if (Clock::now() >= deadline || shutdown_requested()) {
            kill_and_reap(pid);
            return std::nullopt;
        }
        sleep_unless_shutdown(std::chrono::milliseconds(2));
    }
}

}  // namespace

std::optional<std::vector<std::string>> clipboard_command() {
    if (env_set("WAYLAND_DISPLAY")) return std::vector<std::string>{"wl-copy"};
    if (env_set("DISPLAY")) return std::vector<std::string>{"xclip", "-selection", "clipboard"};
    return std::nullopt;
}

bool run_clipboard_program(const std::vector<std::string>& argv, std::string_view text,
                           std::chrono::milliseconds limit) {
    if (argv.empty()) return false;
    const auto deadline = Clock::now() + limit;
    int ends[2];
    // Close-on-exec keeps the child from holding the write end itself, or it would never see the
    // end of its input. The dup2 copy on descriptor 0 stays open across exec.
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    Fd read_end(ends[0]), write_end(ends[1]);

    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0) return false;
    ::posix_spawn_file_actions_adddup2(&actions, read_end.get(), 0);
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    // The program must not inherit what the server blocks (its stop signals) or
    // the SIGPIPE default it may have changed.
    posix_spawnattr_t attr;
    if (init_spawn_attributes(attr) != 0) {
        ::posix_spawn_file_actions_destroy(&actions);
        return false;
    }

    // cargs points into these writable copies, so args must stay unchanged until the spawn is
    // done.
    std::vector<std::string> args = argv;
    std::vector<char*> cargs;
    for (auto& a : args) cargs.push_back(a.data());
    cargs.push_back(nullptr);

    pid_t pid = 0;
    const int err = ::posix_spawnp(&pid, cargs[0], &actions, &attr, cargs.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attr);
    if (err != 0) return false;
    // With our own read end still open, a write after the child has gone would fill the pipe
    // instead of failing with EPIPE.
    read_end.reset();

    bool written = false;
    {
        SigpipeBlock block;
        const int flags = ::fcntl(write_end.get(), F_GETFL);
        if (flags >= 0) ::fcntl(write_end.get(), F_SETFL, flags | O_NONBLOCK);
        written = write_all(write_end.get(), text, deadline);
        // Closing tells the child its input is complete. It must come before wait_for, or a
        // program that reads to the end would run into the deadline.
        write_end.reset();
    }
    const auto status = wait_for(pid, deadline);
    return written && status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

bool copy_to_clipboard(std::string_view text) {
    ClipboardWriter writer;
    {
        // The writer is copied under the lock and called outside it, so a slow one doesn't hold up
        // other callers and may itself call set_clipboard_writer.
        std::lock_guard lock(writer_mutex);
        writer = writer_override;
    }
    if (writer) return writer(text);
    const auto command = clipboard_command();
    if (!command) return false;
    return run_clipboard_program(*command, text);
}

ClipboardWriter set_clipboard_writer(ClipboardWriter writer) {
    std::lock_guard lock(writer_mutex);
    return std::exchange(writer_override, std::move(writer));
}

}  // namespace vantrel::platform
