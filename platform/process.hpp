// Processes by id, the Linux way: this process's id, whether another still runs,
// the executable path of another (from /proc/<pid>/exe), a polite request to
// end (SIGTERM), and starting a program that outlives this one. Used by the
// dashboard server for server.pid, by `vantrel stop`, by the atomic file write,
// which clears what dead writers left, and by the update installer.
#pragma once
#include "base/result.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <spawn.h>

namespace vantrel::platform {

std::uint32_t current_process_id();
// The calling thread's id (never 0).
std::uint32_t current_thread_id();

// False only when no process of that id exists; another user's process counts
// as running, and so does an id that can't be asked about.
bool process_is_running(std::uint32_t pid);

// The executable's path, or the empty text when no such process exists or its
// link cannot be read (another user's process): callers treat both as "not ours".
std::string process_executable_path(std::uint32_t pid);

// Sends SIGTERM; fails with the system's text when the signal cannot be sent.
Status terminate_process(std::uint32_t pid);

// Readies spawn attributes so a started program inherits neither the signals
// this process blocks (the server blocks its stop signals in every thread) nor
// an ignored SIGPIPE. Gives posix_spawnattr_init's error, 0 on success; on
// success the caller destroys the attributes.
int init_spawn_attributes(posix_spawnattr_t& attr);

// A program to start in a session of its own, so that it keeps running when this
// process ends (the update installer, which stops and replaces this program).
struct DetachedProgram {
    std::filesystem::path program;                               // run as it is, unless search_path
    std::vector<std::string> argv;                               // argv[0] included
    std::vector<std::pair<std::string, std::string>> env;        // added to (or replacing) this process's
    std::filesystem::path working_dir;
    bool search_path = false;                                    // a bare program name is looked for on PATH
};

// posix_spawn with the argument vector (never through a shell): its own session,
// standard input and output on /dev/null, no descriptor of this process beyond
// those three (a listening socket left open would keep the port from the
// program's next start). A child that ends is reaped. Fails with the system's text.
Status start_detached(const DetachedProgram& p);

// Waits for the started child on a detached thread, so it leaves no zombie.
void reap_in_background(pid_t pid);

}  // namespace vantrel::platform
