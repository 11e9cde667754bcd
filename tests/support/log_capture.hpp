// Every log record written while the object lives, as "LEVEL target: message"
// lines, for tests that compare what was logged. The sink in place before is
// put back at the end. Used by the ESI test surroundings and the characters
// file tests.
#pragma once
#include "core/storage/logger.hpp"

#include <mutex>
#include <string>
#include <vector>

namespace vantrel::test {

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    // The lines so far, which are forgotten.
    std::vector<std::string> take();
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    core::LogSink previous_;
};

}  // namespace vantrel::test
