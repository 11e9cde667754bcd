// The console's login words: `login` adds a pilot through EVE SSO in the browser
// and waits at the local callback; `scopes` prints the scopes a login asks for.
// Reached from the command table (cli).
#pragma once
#include "app/bin/cli.hpp"
#include "base/result.hpp"

#include <ostream>
#include <string>
#include <string_view>

namespace vantrel::app::cli {

inline constexpr std::string_view kOpeningLoginText = "Opening EVE login. If the browser stays closed, visit:";

// Starts the login, writes the address line to `out` (flushed before the browser
// opens, so it is on the screen whatever the browser does) and waits for the
// browser to come back. Gives the pilot's name.
Result<std::string> login_command(std::string_view account_label, std::ostream& out);

int run_login(Args args, Streams io);    // "Logged in {}"
int run_scopes(Args args, Streams io);   // the scopes joined by blanks

}  // namespace vantrel::app::cli
