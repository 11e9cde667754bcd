// The threads the desktop program starts itself (the dashboard server, the
// old-copies pass, the profile clean-up) and their end: when the window closes,
// every one is asked to stop and joined within a bound before the process exits.
// Called by the desktop start-up and the window's close.
#pragma once
#include <chrono>
#include <functional>
#include <string_view>

namespace vantrel::app {

// How long the close waits for the desktop's threads before it exits anyway.
inline constexpr std::chrono::seconds kThreadStopBound{5};

// Starts a thread that runs the work, catching and logging anything it throws.
// False (and an ERROR line) when the system could not start a thread.
bool start_desktop_thread(std::string_view what, std::function<void()> work);

// Joins every started thread that ends before the deadline; true when all did.
// Those still running are left behind (the process is about to exit).
bool join_desktop_threads(std::chrono::steady_clock::time_point deadline);

}  // namespace vantrel::app
