// The console's server words: `serve` prints the dashboard address and runs the
// server in the foreground, `stop` ends a running server found through
// server.pid, `screens` lists the page table. Reached from the command table (cli).
#pragma once
#include "app/bin/console.hpp"
#include "base/result.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::app::cli {

inline constexpr std::string_view kOpenAddressLine = "Open this address in your browser:";
inline constexpr std::string_view kNotRunning = "Dashboard was not running.";
inline constexpr std::string_view kStalePidRemoved = "Dashboard was not running (stale pid file removed).";

std::string stopped_text(std::uint32_t pid);          // "Stopped dashboard (pid {})."
std::string could_not_stop_text(std::uint32_t pid);   // "Couldn't stop pid {}."
std::string server_failed_text(std::string_view error);   // "Vantrel server failed: {}"

// "http://127.0.0.1:{port}/?k={token}"
std::string dashboard_address(std::uint16_t port, std::string_view token);

// server.pid's text: white space trimmed, digits with one optional "+", 1 to 2^32-1.
std::optional<std::uint32_t> parse_pid_text(std::string_view text);

// What `stop` needs of the system; tests pass doubles.
struct ProcessControl {
    std::function<std::string(std::uint32_t pid)> executable_path;   // empty: no such process
    std::function<Status(std::uint32_t pid)> terminate;
};
ProcessControl system_process_control();

// Reads the pid file, checks that its process is one of ours and ends it; the file is
// removed in every case. The answer is the message to print, or the error.
Result<std::string> stop_dashboard(const std::filesystem::path& pid_file, const ProcessControl& processes);
Result<std::string> stop_dashboard();

// One "{path}\t{label}" line per page of the page table.
std::vector<std::string> screen_lines();

int run_serve(Args args, Streams io);
int run_stop(Args args, Streams io);
int run_screens(Args args, Streams io);

}  // namespace vantrel::app::cli
