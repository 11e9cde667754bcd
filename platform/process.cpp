#include "platform/process.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/types.h>
#include <unistd.h>

namespace vantrel::platform {

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(::getpid()); }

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
    if (::kill(static_cast<pid_t>(pid), SIGTERM) != 0) {
        int err = errno;
        return fail_os(std::strerror(err), err);
    }
    return ok();
}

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

}  // namespace vantrel::platform
