// The "Add a character" flow of the dashboard: starts a login (status line,
// pending slot, login thread, browser) and gives the panel that waits for its
// outcome by watching the status line. The /login route runs it as a blocking task.
#pragma once
#include "base/result.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kWaitingForLoginText = "Waiting for the EVE login in your browser…";
inline constexpr std::string_view kNoLabelText = "unassigned until you set one";
inline constexpr std::string_view kLoginThreadFailedText = "The login couldn't be started: no thread for it.";

// The panel of a login that could not start, with the message escaped.
std::string login_failure_panel(std::string_view message);

// The panel of a started login: the link to `url`, the label (kNoLabelText when
// empty) and the script that waits for "Logged in " or "Login didn't finish: " in
// the status line, ignoring `before`, the status seen when the panel was made.
std::string login_waiting_panel(std::string_view url, std::string_view account_label, std::string_view before);

// The whole first half of a login for the label. Its own failures come back as the
// failure panel; the error is only for a login thread that could not be started,
// which leaves the slot and the status line as they were.
Result<std::string> run_login_flow(std::string_view account_label);

// Tests: what starts the login thread (false when it couldn't); empty puts back
// the server's own threads.
using LoginThreadStarter = std::function<bool(std::function<void()> body)>;
void set_login_thread_starter_for_tests(LoginThreadStarter starter);

}  // namespace vantrel::app
