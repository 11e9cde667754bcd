// Opening an address in the user's default browser, the Linux way: xdg-open with
// the address as its one argument, started without a shell. The login calls it;
// tests put a recording opener in its place.
#pragma once
#include "base/result.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace vantrel::platform {

inline constexpr const char* kBrowserLauncher = "xdg-open";

// "Couldn't open the page in your browser ({code})." with the system's error number.
std::string browser_failed_text(int code);

// Starts the launcher and returns without waiting for it: a browser it starts may
// run for hours, so the launcher is reaped on a thread of its own.
Status open_in_browser(std::string_view url);

using BrowserOpener = std::function<Status(std::string_view url)>;
// Tests: every open_in_browser call goes to this opener instead (an empty one
// puts the launcher back). Returns the opener that was in place.
BrowserOpener set_browser_opener(BrowserOpener opener);

}  // namespace vantrel::platform
