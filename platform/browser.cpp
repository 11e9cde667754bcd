#include "platform/browser.hpp"

#include <cerrno>
#include <cstring>
#include <string>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace vantrel::platform {

Status open_in_browser(std::string_view url) {
    std::string program = "xdg-open", address(url);
    char* argv[] = {program.data(), address.data(), nullptr};
    pid_t pid = 0;
    if (int err = ::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ); err != 0)
        return fail(std::strerror(err), err);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return fail("xdg-open failed");
    return ok();
}

}  // namespace vantrel::platform
