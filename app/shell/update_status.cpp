#include "app/shell/update_status.hpp"

#include "app/update/update_check.hpp"

namespace vantrel::app {

std::string update_available_text() {
    auto release = pending_release();
    return release ? "Update " + release->version + " available" : std::string();
}

}  // namespace vantrel::app
