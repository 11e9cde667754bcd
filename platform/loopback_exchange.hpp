// One plain request to a server on this machine and whatever it answers, with
// a bound on every step: for callers that speak to the dashboard's own port
// without an HTTP client (the desktop start-up's /health wait, the trade
// ticket's hotkeys).
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace vantrel::platform {

struct LoopbackLimits {
    std::chrono::milliseconds connect{500};
    std::chrono::milliseconds write{500};   // each write
    std::chrono::milliseconds read{500};    // the longest wait for more of the answer
    size_t most = 65536;                    // bytes of the answer read at most
    std::stop_token stop;                   // ends a wait early when asked
};

// Connects to 127.0.0.1 on the port, writes the request and reads until the
// peer closes, an error, a wait longer than `read` or `most` bytes: what arrived
// by then. None when no connection was made within `connect`.
std::optional<std::string> loopback_exchange(uint16_t port, std::string_view request, const LoopbackLimits& limits);

}  // namespace vantrel::platform
