/*
 * Counts the client's processes through the installed process scan and words that count for the
 * user.
 */
#include "app/game_settings/client_count.hpp"

#include "core/storage/logger.hpp"
#include "platform/process_scan.hpp"

#include <fmt/format.h>

namespace vantrel::app {

size_t count_game_clients() {
    auto processes = platform::process_scan()->running();
    if (!processes) {
        core::log_warn("vantrel::overview", "can't list the running processes: {}", processes.error().text);
        return 1;
    }
    return platform::count_processes_running(*processes, kClientImageName);
}

std::string open_clients_text(size_t clients) {
    // For 1 this gives "1 EVE client is open", for 0 or 2 "clients are".
    return fmt::format("{} EVE client{} open: close every client (not just log out) first", clients,
                       clients == 1 ? " is" : "s are");
}

}  // namespace vantrel::app
