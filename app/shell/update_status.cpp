/*
 * Keeps one process-wide optional version behind a mutex, so a check on one thread and a poll on
 * another never meet a half-assigned string.
 */
#include "app/shell/update_status.hpp"

#include <mutex>

namespace vantrel::app {

namespace {

struct PendingUpdate {
    std::mutex mu;
    std::optional<std::string> version;
};

PendingUpdate& pending_update() {
    static auto* p = new PendingUpdate;   // jobs may still check while statics go
    return *p;
}

}  // namespace

void note_pending_update(std::optional<std::string> version) {
    auto& p = pending_update();
    std::scoped_lock lock(p.mu);
    // Replaces the whole value, so passing none withdraws an earlier notice.
    p.version = std::move(version);
}

std::string update_available_text() {
    auto& p = pending_update();
    std::scoped_lock lock(p.mu);
    return p.version ? "Update " + *p.version + " available" : std::string();
}

}  // namespace vantrel::app
