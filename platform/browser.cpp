#include "platform/browser.hpp"

#include "platform/process.hpp"

#include <fmt/format.h>

#include <mutex>
#include <string>
#include <utility>

#include <spawn.h>
#include <sys/types.h>

extern char** environ;

namespace vantrel::platform {

namespace {

std::mutex opener_mutex;
BrowserOpener opener_override;

Status spawn_launcher(std::string_view url) {
    std::string address(url);
    char* argv[] = {const_cast<char*>(kBrowserLauncher), address.data(), nullptr};

    // The browser must not inherit what this process blocks or ignores (the server
    // blocks its stop signals in every thread), or it could not be closed the usual way.
    posix_spawnattr_t attr;
    if (int err = init_spawn_attributes(attr); err != 0) return fail_os(browser_failed_text(err), err);

    pid_t pid = 0;
    const int err = ::posix_spawnp(&pid, kBrowserLauncher, nullptr, &attr, argv, environ);
    ::posix_spawnattr_destroy(&attr);
    if (err != 0) return fail_os(browser_failed_text(err), err);

    reap_in_background(pid);
    return ok();
}

}  // namespace

std::string browser_failed_text(int code) { return fmt::format("Couldn't open the page in your browser ({}).", code); }

Status open_in_browser(std::string_view url) {
    BrowserOpener opener;
    {
        std::lock_guard lock(opener_mutex);
        opener = opener_override;
    }
    if (opener) return opener(url);
    return spawn_launcher(url);
}

BrowserOpener set_browser_opener(BrowserOpener opener) {
    std::lock_guard lock(opener_mutex);
    return std::exchange(opener_override, std::move(opener));
}

}  // namespace vantrel::platform
