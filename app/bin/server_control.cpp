/*
 * Carries out the console's server words, with the most care spent on deciding which process
 * `stop` may end. stop_dashboard goes from the pid file's text to a pid, from the pid to the path
 * of its executable, and only then to ending it. System calls on processes come in through
 * ProcessControl, and the overload without arguments fills in the real ones. run_serve stays
 * inside run_dashboard_server until that returns, then turns its result into the exit code.
 */
#include "app/bin/server_control.hpp"
#include "base/ascii.hpp"

#include "app/bin/wiring.hpp"
#include "app/shell/pages.hpp"
#include "app/server/server.hpp"
#include "core/storage/config.hpp"
#include "base/utf8.hpp"
#include "platform/process.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

namespace vantrel::app::cli {

namespace {

// Nothing for a file that can't be opened or breaks off while being read. An empty file gives an
// empty text, which parse_pid_text then refuses.
std::optional<std::string> read_text_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream buf;
    buf << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return buf.str();
}

// With an error code passed in, a missing or locked file raises no exception, so the answer of
// `stop` doesn't depend on the removal.
void remove_quietly(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
}

std::filesystem::path pid_file_path() { return core::config()->data_dir / "server.pid"; }

}  // namespace

std::string stopped_text(std::uint32_t pid) { return fmt::format("Stopped dashboard (pid {}).", pid); }
std::string could_not_stop_text(std::uint32_t pid) { return fmt::format("Couldn't stop pid {}.", pid); }
std::string server_failed_text(std::string_view error) { return fmt::format("Vantrel server failed: {}", error); }

std::string dashboard_address(std::uint16_t port, std::string_view token) {
    return fmt::format("http://127.0.0.1:{}/?k={}", port, token);
}

// " +4120\n" gives 4120; "+", "-5", "12a", "0" and "4294967296" give nothing, the last because it
// overflows 32 bits.
std::optional<std::uint32_t> parse_pid_text(std::string_view text) {
    text = trim_white_space(text);
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint32_t pid = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (ec != std::errc{} || end != text.data() + text.size() || pid == 0) return std::nullopt;
    return pid;
}

ProcessControl system_process_control() {
    return {platform::process_executable_path, platform::terminate_process};
}

Result<std::string> stop_dashboard(const std::filesystem::path& pid_file, const ProcessControl& processes) {
    auto text = read_text_file(pid_file);
    auto pid = text ? parse_pid_text(*text) : std::nullopt;
    if (!pid) {
        remove_quietly(pid_file);
        return std::string(kNotRunning);
    }
    // The id may have been reused by another program since the server wrote it.
    const std::string path = ascii_lower(utf8_lossy(processes.executable_path(*pid)));
    // The path was lower-cased, so capitals in a folder or program name still match. A pid without
    // a process has an empty path and is treated as stale here too.
    if (path.find("vantrel") == std::string::npos) {
        remove_quietly(pid_file);
        return std::string(kStalePidRemoved);
    }
    // The file goes even when ending the process failed, so the next `stop` doesn't try this pid
    // again unless the file has been written anew.
    auto ended = processes.terminate(*pid);
    remove_quietly(pid_file);
    if (!ended) return fail(could_not_stop_text(*pid));
    return stopped_text(*pid);
}

Result<std::string> stop_dashboard() { return stop_dashboard(pid_file_path(), system_process_control()); }

std::vector<std::string> screen_lines() {
    std::vector<std::string> lines;
    for (const auto& page : dashboard_pages()) lines.push_back(fmt::format("{}\t{}", page.path, page.tip));
    return lines;
}

int run_serve(Args, Streams io) {
    // The address comes first, so it is shown even when the port turns out to be taken.
    io.out << kOpenAddressLine << '\n' << dashboard_address(dashboard_port(), session_token()) << '\n';
    // The next call holds this thread while the server runs; unflushed, the address could sit in
    // the buffer all that time.
    io.out.flush();
    auto served = run_dashboard_server(served_features());
    if (!served) {
        io.err << server_failed_text(served.error().text) << '\n';
        return kExitFailed;
    }
    return kExitOk;
}

int run_stop(Args, Streams io) { return print_result(io, stop_dashboard()); }

int run_screens(Args, Streams io) { return print_lines(io, screen_lines()); }

}  // namespace vantrel::app::cli
