// The problem report: the program's version and set-up, a summary of the
// pilots, the status line and the last 200 log lines, with everything private
// taken out; and the list of removed pilots it keeps so their names still go.
// GET /report shows it; removing a pilot on EVE access notes the pilot.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kReportLogTarget = "vantrel::report";
inline constexpr std::string_view kRemovedPilotsSetting = "removed_pilots";
inline constexpr size_t kReportLogLines = 200;

// "own" when the configured EVE application differs from the build's own
// (both trimmed), else "built in" when the build has one, else "not set".
std::string_view eve_application_text(std::string_view configured_id, std::string_view built_in_id);

// The system's name (PRETTY_NAME of /etc/os-release) and the kernel's, or "unknown".
std::string system_text();

// The whole report, scrubbed. Never fails: each part that can't be read has
// its own fallback. Blocks (files, databases): callers run it on a blocking task.
std::string problem_report_text();

// Puts the pilot at the front of the removed pilots (once per id, 50 at most);
// a failed store is logged.
void note_removed_pilot(int64_t character_id, std::string_view name);

}  // namespace vantrel::app
