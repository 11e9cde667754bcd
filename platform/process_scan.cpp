/*
 * Lists processes by walking a proc file system and decides which of them run a given image. Each
 * entry with a numeric name gives one record, filled from its comm and cmdline files, and the
 * matching functions work on such records alone. The scan that callers share sits behind a mutex
 * and is handed out as a shared pointer, so one that is replaced while in use lives until its last
 * user lets go.
 */
#include "platform/process_scan.hpp"

#include "base/ascii.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <mutex>
#include <system_error>

namespace vantrel::platform {

namespace {

// The number must take up the whole name: "4021" gives 4021, while "12a" stops at the "a" and
// "self" fails at once, so neither counts as a process.
std::optional<uint32_t> pid_of(const std::string& name) {
    uint32_t pid = 0;
    const char* end = name.data() + name.size();
    auto [ptr, ec] = std::from_chars(name.data(), end, pid);
    if (ec != std::errc{} || ptr != end || name.empty() || pid == 0) return std::nullopt;
    return pid;
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::mutex scan_mutex;
std::shared_ptr<ProcessScan> installed_scan;

}  // namespace

bool image_name_is(std::string_view path, std::string_view image) {
    const size_t cut = path.find_last_of("/\\");
    return ascii_iequals(cut == std::string_view::npos ? path : path.substr(cut + 1), image);
}

bool process_runs_image(const RunningProcess& process, std::string_view image) {
    // The command name is cut to 15 bytes, so a longer image name can match only through the first
    // argument.
    return ascii_iequals(process.command, image) || image_name_is(process.argv0, image);
}

size_t count_processes_running(std::span<const RunningProcess> processes, std::string_view image) {
    return static_cast<size_t>(
        std::ranges::count_if(processes, [&](const RunningProcess& p) { return process_runs_image(p, image); }));
}

Result<std::vector<RunningProcess>> ProcFileScan::running() {
    std::error_code ec;
    std::filesystem::directory_iterator it(root_, ec);
    if (ec) return fail(ec.message());
    std::vector<RunningProcess> out;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) return fail(ec.message());
        const auto pid = pid_of(it->path().filename().string());
        if (!pid) continue;
        auto comm = read_file(it->path() / "comm");
        auto cmdline = read_file(it->path() / "cmdline");
        if (!comm || !cmdline) continue;   // ended meanwhile
        if (!comm->empty() && comm->back() == '\n') comm->pop_back();
        RunningProcess p{*pid, std::move(*comm), {}};
        // NUL bytes separate the arguments. An empty cmdline, as kernel threads have, leaves argv0
        // empty.
        p.argv0 = cmdline->substr(0, cmdline->find('\0'));
        out.push_back(std::move(p));
    }
    return out;
}

std::shared_ptr<ProcessScan> process_scan() {
    std::lock_guard lock(scan_mutex);
    if (!installed_scan) installed_scan = std::make_shared<ProcFileScan>();
    return installed_scan;
}

std::shared_ptr<ProcessScan> set_process_scan(std::shared_ptr<ProcessScan> scan) {
    std::lock_guard lock(scan_mutex);
    return std::exchange(installed_scan, std::move(scan));
}

}  // namespace vantrel::platform
