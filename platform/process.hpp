// Processes by id, the Linux way: this process's id, whether another still runs,
// the executable path of another (from /proc/<pid>/exe) and a polite request to
// end (SIGTERM). Used by the dashboard server for server.pid, by `vantrel stop`
// and by the atomic file write, which clears what dead writers left.
#pragma once
#include "base/result.hpp"

#include <cstdint>
#include <string>

#include <spawn.h>

namespace vantrel::platform {

std::uint32_t current_process_id();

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

}  // namespace vantrel::platform
