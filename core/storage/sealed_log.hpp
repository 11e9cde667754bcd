// The sealed log file: one sealed record per line of logs/app.log, rotated to
// old.log above 8 MiB, read back unsealed for the `log` command and problem
// reports, and the start-up pass that seals a log still holding plain lines.
// Also the programs' log sink (install_file_logger) that writes it.
#pragma once
#include "base/result.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::core {

namespace fs = std::filesystem;

// A log strictly larger than this moves to old.log before the next append.
inline constexpr uint64_t kLogRotateBytes = 8 * 1024 * 1024;
// The Base64 form of the sealed-file header: how a sealed line starts.
inline constexpr std::string_view kSealedLinePrefix = "AQAAANCMnd8";
inline constexpr std::string_view kUnreadableLineText = "(a line that can't be read)";
// Lines per sealed block when an old plain log is sealed.
inline constexpr size_t kSealBlockLines = 2000;

// logs/app.log in the home folder of the configuration.
fs::path log_file_path();

// The Base64 of the sealed text, then LF.
Result<std::string> seal_log_line(std::string_view text);
// The text of one stored line (without its LF); a plain line comes back as it is.
std::string unseal_log_line(std::string_view line);
// Moves a log above the threshold to old.log first, under a lock file beside it
// (app.log.lock) that orders rotations across threads and processes.
Status append_sealed_log_line(const fs::path& log_file, std::string_view record);
// Tests: runs between a writer's finding the log full and its rotation.
void set_rotation_pause_for_tests(std::function<void()> pause);
// The newest `max_lines` lines of the log and then old.log, oldest first; never fails.
std::vector<std::string> read_log(const fs::path& log_file, size_t max_lines);
// True when a log holding plain lines was sealed into old.log and removed.
Result<bool> seal_plain_log(const fs::path& log_file);

// The programs' sink: each INFO-or-above record becomes one line of app.log.
void install_file_logger();
// Appends one line of text to app.log of the home folder, sealed; errors are dropped.
void append_log_line(std::string_view text);

}  // namespace vantrel::core
