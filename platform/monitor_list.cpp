/*
 * Keeps one process-wide lister under a mutex and calls a copy of it with the lock released, so a
 * slow lister doesn't hold up set_monitor_lister.
 */
#include "platform/monitor_list.hpp"

#include <mutex>
#include <utility>

namespace vantrel::platform {

namespace {

std::mutex lister_mutex;
MonitorLister installed;

}  // namespace

std::vector<Monitor> list_monitors() {
    MonitorLister lister;
    {
        std::lock_guard lock(lister_mutex);
        lister = installed;
    }
    if (!lister) return {};
    return lister();
}

MonitorLister set_monitor_lister(MonitorLister lister) {
    std::lock_guard lock(lister_mutex);
    return std::exchange(installed, std::move(lister));
}

}  // namespace vantrel::platform
