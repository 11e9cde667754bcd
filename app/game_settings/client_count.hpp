// How many game clients run, for the writers of account settings files: a
// client at character select already holds the account's settings and saves
// over them at its end, so nothing is written while one runs. A scan that
// can't read the process list counts as one client. The overview install,
// restore and page call these.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kClientImageName = "exefile.exe";

// The processes of the installed process scan that run the client; 1 when
// the scan fails.
size_t count_game_clients();

// "2 EVE clients are open: close every client (not just log out) first".
std::string open_clients_text(size_t clients);

}  // namespace vantrel::app
