#include "platform/toast.hpp"

#include "platform/process.hpp"

#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

extern char** environ;

namespace vantrel::platform {

namespace {

// The notice programs started and not yet reaped. A notice program lives well
// under a second, so the list stays short between two notices.
std::mutex children_mutex;
std::vector<pid_t> children;

size_t reap_locked() {
    std::erase_if(children, [](pid_t pid) {
        int status = 0;
        pid_t r = 0;
        do {
            r = ::waitpid(pid, &status, WNOHANG);
        } while (r < 0 && errno == EINTR);
        // Gone from under us (ECHILD) counts as reaped.
        return r != 0;
    });
    return children.size();
}

void spawn_notice(std::string_view title, std::string_view body, std::string_view sound) {
    std::string app_name = "--app-name=Vantrel";
    std::string hint = sound == kToastReminderSound ? "--hint=string:sound-name:alarm-clock-elapsed"
                                                    : "--hint=boolean:suppress-sound:true";
    std::string end_of_options = "--";
    std::string summary(title);
    std::string text = pango_escape(body);
    char* argv[] = {const_cast<char*>(kNotifyProgram), app_name.data(), hint.data(), end_of_options.data(),
                    summary.data(), text.data(), nullptr};

    posix_spawn_file_actions_t files;
    if (::posix_spawn_file_actions_init(&files) != 0) return;
    // The notice program gets nothing of ours: no terminal, no sockets, no database.
    bool ready = ::posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0) == 0 &&
                 ::posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0) == 0 &&
                 ::posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0) == 0 &&
                 ::posix_spawn_file_actions_addclosefrom_np(&files, 3) == 0;
    posix_spawnattr_t attr;
    if (ready && init_spawn_attributes(attr) == 0) {
        children.reserve(children.size() + 1);   // so a started child is never lost to a failed push
        pid_t pid = 0;
        if (::posix_spawnp(&pid, kNotifyProgram, &files, &attr, argv, environ) == 0) children.push_back(pid);
        ::posix_spawnattr_destroy(&attr);
    }
    ::posix_spawn_file_actions_destroy(&files);
}

}  // namespace

std::string pango_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

void show_toast(std::string_view title, std::string_view body, std::string_view sound) {
    try {
        std::scoped_lock lock(children_mutex);
        reap_locked();
        spawn_notice(title, body, sound);
    } catch (...) {
        // A notice is a courtesy: out of memory here loses this one notice only.
    }
}

size_t reap_toasts() {
    std::scoped_lock lock(children_mutex);
    return reap_locked();
}

}  // namespace vantrel::platform
