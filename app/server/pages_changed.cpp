/*
 * Keeps one process-wide atomic time stamp, which reads 0 until the first change.
 */
#include "app/server/pages_changed.hpp"

#include <chrono>

namespace vantrel::app {

std::atomic<std::uint64_t>& pages_changed_at() {
    static std::atomic<std::uint64_t> stamp{0};
    return stamp;
}

std::uint64_t unix_now_ms() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

// No maximum is kept, so a system clock set back can move the stamp back.
void stamp_pages_changed() { pages_changed_at().exchange(unix_now_ms()); }

}  // namespace vantrel::app
