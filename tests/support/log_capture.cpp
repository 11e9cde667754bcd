/*
 * Puts itself in as the log sink and gathers formatted lines under a mutex, so that threads can
 * log while a test reads.
 */
#include "tests/support/log_capture.hpp"

#include <fmt/format.h>

#include <utility>

namespace vantrel::test {

LogCapture::LogCapture() {
    // The sink holds this, so the object must stay alive until its destructor has put the earlier
    // sink back.
    previous_ = core::set_log_sink([this](core::Level level, std::string_view target, std::string_view message) {
        std::lock_guard lock(mutex_);
        lines_.push_back(fmt::format("{} {}: {}", core::level_name(level), target, message));
    });
}

LogCapture::~LogCapture() { core::set_log_sink(previous_); }

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<std::string> LogCapture::take() {
    std::lock_guard lock(mutex_);
    return std::exchange(lines_, {});
}

void LogCapture::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace vantrel::test
