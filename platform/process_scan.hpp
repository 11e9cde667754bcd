// The running processes by image name, in place of tasklist: each process of
// /proc with its command name (/proc/{pid}/comm) and its first argument
// (/proc/{pid}/cmdline, where Wine shows the Windows path it runs, such as
// C:\...\exefile.exe), and the count of those that run a given image. Behind a
// small interface so callers' tests can answer with a list or a failure of
// their own. The game-settings writers count game clients with it; the game
// actions look for the launcher.
#pragma once
#include "base/result.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::platform {

struct RunningProcess {
    uint32_t pid = 0;
    std::string command;   // comm: the kernel's name of the program, at most 15 bytes
    std::string argv0;     // the first argument as started
    bool operator==(const RunningProcess&) const = default;
};

// True when the part of `path` after its last "/" or "\" is `image`, ignoring ASCII case.
bool image_name_is(std::string_view path, std::string_view image);

// The process runs the image: its command name, or the last part of its first argument, is it.
bool process_runs_image(const RunningProcess& process, std::string_view image);

// How many of the processes run the image.
size_t count_processes_running(std::span<const RunningProcess> processes, std::string_view image);

class ProcessScan {
public:
    virtual ~ProcessScan() = default;
    // Every process now running; a failure when the list can't be read at all.
    virtual Result<std::vector<RunningProcess>> running() = 0;
};

// Reads the process folders (numeric names) of a proc file system; one that
// ends while it is read is left out. Fails with the system's text when the
// root can't be listed.
class ProcFileScan final : public ProcessScan {
public:
    explicit ProcFileScan(std::filesystem::path root = "/proc") : root_(std::move(root)) {}
    Result<std::vector<RunningProcess>> running() override;

private:
    std::filesystem::path root_;
};

// The scan callers use: /proc unless a test put another in its place.
std::shared_ptr<ProcessScan> process_scan();
// Replaces it (nullptr puts /proc back); gives back the one before.
std::shared_ptr<ProcessScan> set_process_scan(std::shared_ptr<ProcessScan> scan);

}  // namespace vantrel::platform
