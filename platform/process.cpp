/*
 * Asks about processes by id, ends them, and starts programs that outlive the call. start_detached
 * builds the child's arguments, environment, descriptors and signal state before spawning, then
 * hands the pid to reap_in_background, so its caller has nothing to wait for. The posix_spawn
 * functions return their error number instead of setting errno, which is why it is passed along by
 * value.
 */
#include "platform/process.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vantrel::platform {

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(::getpid()); }

std::uint32_t current_thread_id() { return static_cast<std::uint32_t>(::gettid()); }

// Ids that kill would read as a process group count as running, and so does a process that refuses
// the signal (EPERM): only ESRCH means gone.
bool process_is_running(std::uint32_t pid) {
    if (pid == 0 || pid > static_cast<std::uint32_t>(INT32_MAX)) return true;
    // Signal 0 checks for the process without sending anything.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

std::string process_executable_path(std::uint32_t pid) {
    if (pid == 0) return {};
    const std::string link = fmt::format("/proc/{}/exe", pid);
    std::string buf(4096, '\0');
    for (;;) {
        ssize_t n = ::readlink(link.c_str(), buf.data(), buf.size());
        if (n < 0) return {};
        // readlink cuts a long path without saying so. A result that fills the buffer may be cut,
        // so it is read again with 8192 bytes, then 16384.
        if (static_cast<size_t>(n) < buf.size()) {
            buf.resize(static_cast<size_t>(n));
            return buf;
        }
        buf.resize(buf.size() * 2);
    }
}

Status terminate_process(std::uint32_t pid) {
    // pid_t is signed: an id above its range would name a process group.
    if (pid == 0 || pid > static_cast<std::uint32_t>(INT32_MAX)) return fail_os(std::strerror(ESRCH), ESRCH);
    // Success means the signal was sent, not that the process has ended.
    if (::kill(static_cast<pid_t>(pid), SIGTERM) != 0) {
        int err = errno;
        return fail_os(std::strerror(err), err);
    }
    return ok();
}

namespace {

std::unexpected<Error> spawn_fail(int err) { return fail_os(std::system_category().message(err), err); }

// This process's environment with the program's own variables put in place.
std::vector<std::string> child_environment(const std::vector<std::pair<std::string, std::string>>& added) {
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        const std::string_view name = entry.substr(0, entry.find('='));
        bool replaced = false;
        // An inherited variable that is also in `added` is dropped, so the child sees the name
        // once: adding LANG=C removes an inherited LANG=en.
        for (const auto& [n, v] : added) replaced = replaced || n == name;
        if (!replaced) out.emplace_back(entry);
    }
    for (const auto& [n, v] : added) out.push_back(n + "=" + v);
    return out;
}

// The pointers borrow from `texts`, which must stay alive and unchanged until the spawn returns.
// The null marks the end of the array.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    out.reserve(texts.size() + 1);
    for (auto& t : texts) out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

// A blocked-signal mask and an ignored SIGPIPE would otherwise pass through exec into the new
// program. After a return of 0 the caller must destroy `attr`.
int init_spawn_attributes(posix_spawnattr_t& attr) {
    if (int err = ::posix_spawnattr_init(&attr); err != 0) return err;
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    ::posix_spawnattr_setsigmask(&attr, &none);
    ::posix_spawnattr_setsigdefault(&attr, &defaults);
    ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    return 0;
}

Status start_detached(const DetachedProgram& p) {
    std::vector<std::string> args = p.argv;
    std::vector<std::string> env = child_environment(p.env);
    std::vector<char*> argv = pointers(args), envp = pointers(env);

    posix_spawn_file_actions_t actions;
    if (int err = ::posix_spawn_file_actions_init(&actions); err != 0) return spawn_fail(err);
    // The actions run in the child in this order: 2 is copied from 1 once that is open, and
    // closing starts at 3 to leave them standing. The folder change comes before the exec, so a
    // relative program path counts from working_dir.
    int err = ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (err == 0) err = ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (err == 0) err = ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (err == 0) err = ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (err == 0 && !p.working_dir.empty())
        err = ::posix_spawn_file_actions_addchdir_np(&actions, p.working_dir.c_str());
    posix_spawnattr_t attr;
    if (err == 0) err = init_spawn_attributes(attr);
    // `attr` is initialised last, so on this path there is none to destroy.
    if (err != 0) {
        ::posix_spawn_file_actions_destroy(&actions);
        return spawn_fail(err);
    }
    // setflags replaces the whole set; without reading it first, the signal settings would be
    // lost.
    short flags = 0;
    ::posix_spawnattr_getflags(&attr, &flags);
    ::posix_spawnattr_setflags(&attr, static_cast<short>(flags | POSIX_SPAWN_SETSID));

    pid_t pid = 0;
    // The search uses this process's PATH, not one given in p.env.
    err = p.search_path ? ::posix_spawnp(&pid, p.program.c_str(), &actions, &attr, argv.data(), envp.data())
                        : ::posix_spawn(&pid, p.program.c_str(), &actions, &attr, argv.data(), envp.data());
    ::posix_spawnattr_destroy(&attr);
    ::posix_spawn_file_actions_destroy(&actions);
    if (err != 0) return spawn_fail(err);

    reap_in_background(pid);
    return ok();
}

void reap_in_background(pid_t pid) {
    // The thread only waits for the child; it touches nothing else, so the
    // process may end while it still waits.
    try {
        // The pid is captured by value because the detached thread outlives this call.
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // Without a thread the child stays a zombie until this process ends,
        // which costs a process-table entry and nothing the user sees.
    }
}

}  // namespace vantrel::platform
