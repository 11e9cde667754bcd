// The process-wide logger: every module logs records (level, target, message)
// through it to one sink. It knows nothing of files, so the modules that write
// them may log too: the sealed log (sealed_log.hpp) installs the programs' sink,
// tests put a sink of their own in its place.
#pragma once
#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>

namespace vantrel::core {

enum class Level { Error, Warn, Info, Debug, Trace };

std::string_view level_name(Level level);  // "ERROR", "WARN", "INFO", "DEBUG", "TRACE"

using LogSink = std::function<void(Level, std::string_view target, std::string_view message)>;

// Replaces the sink (an empty one drops every record). Returns the previous one,
// which is called no more once this returns: calls other threads were making
// through it have ended, so its owner may free what it reaches. A sink may
// replace itself; its own call is not waited for.
LogSink set_log_sink(LogSink sink);

// One record. DEBUG and TRACE are not formatted unless a sink wants them.
void log_record(Level level, std::string_view target, std::string_view message);

// The line of a record at a time (Unix seconds, fraction ignored):
// "2025-03-07 09:05:41Z INFO vantrel::timing: app started 0.7.23".
std::string format_log_line(double unix_seconds, Level level, std::string_view target, std::string_view message);

template <class... A>
void log_error(std::string_view target, fmt::format_string<A...> f, A&&... a) {
    log_record(Level::Error, target, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void log_warn(std::string_view target, fmt::format_string<A...> f, A&&... a) {
    log_record(Level::Warn, target, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void log_info(std::string_view target, fmt::format_string<A...> f, A&&... a) {
    log_record(Level::Info, target, fmt::format(f, std::forward<A>(a)...));
}
// False unless a test's sink asks for DEBUG records with set_debug_logging(true).
bool debug_enabled();
void set_debug_logging(bool on);
template <class... A>
void log_debug(std::string_view target, fmt::format_string<A...> f, A&&... a) {
    if (debug_enabled()) log_record(Level::Debug, target, fmt::format(f, std::forward<A>(a)...));
}

}  // namespace vantrel::core
