#include "platform/thread_priority.hpp"

#include <sys/resource.h>
#include <unistd.h>

namespace vantrel::platform {

namespace {
constexpr int kLowestNice = 19;
}

bool lower_this_thread_priority() {
    // On Linux the nice value belongs to the thread named by its id, not to the process.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kLowestNice) == 0;
}

}  // namespace vantrel::platform
