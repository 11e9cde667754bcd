// The process's one stop signal. The server requests it when SIGTERM or SIGINT
// arrives; every long wait (retry sleeps, waiting screens, transfers, worker
// loops) watches it, so the threads the program started can end and be joined
// before main returns.
#pragma once
#include <chrono>
#include <stop_token>

namespace vantrel {

void request_shutdown();
bool shutdown_requested();

// A token that is stopped once the shutdown is requested.
std::stop_token shutdown_token();

// Sleeps for `d` unless the shutdown is (or gets) requested first. False when
// the shutdown cut the sleep short.
bool sleep_unless_shutdown(std::chrono::nanoseconds d);
// The same for any stop token.
bool sleep_unless_stopped(std::chrono::nanoseconds d, std::stop_token stop);

// Tests: a fresh, unrequested signal.
void reset_shutdown_for_tests();

}  // namespace vantrel
