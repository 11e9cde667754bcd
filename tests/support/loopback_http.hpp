// A raw HTTP/1.1 client for tests of the dashboard server over real sockets: it
// sends exactly the request text given (any Host, any headers) to 127.0.0.1 and
// reads the answer until the server closes. Also finds a free loopback port.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::test {

struct RawResponse {
    int status = 0;
    std::vector<std::pair<std::string, std::string>> headers;   // in the order received
    std::string body;                                           // everything after the blank line

    // The first header of that name (ASCII case ignored).
    std::optional<std::string> header(std::string_view name) const;
    int count(std::string_view name) const;
};

// A port on 127.0.0.1 that was free a moment ago (bound to port 0, then released).
std::uint16_t free_loopback_port();

// Another program holding a port: a socket listening on the address (127.0.0.1
// by default, host byte order) at a free port, closed with the object.
class LoopbackListener {
public:
    explicit LoopbackListener(std::uint32_t address = 0x7F000001);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;
    std::uint16_t port() const { return port_; }   // 0 when it couldn't listen

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// Sends `request` as it stands; answers nothing when the connection fails or the
// answer cannot be read as HTTP within the timeout.
std::optional<RawResponse> raw_exchange(std::uint16_t port, std::string_view request,
                                        std::chrono::milliseconds timeout = std::chrono::seconds(10));

// "{method} {target} HTTP/1.1", the Host, each extra header line, Connection: close.
std::string request_text(std::string_view method, std::string_view target, std::string_view host,
                         const std::vector<std::string>& extra_headers = {}, std::string_view body = {});

// Asks for /health until it answers 200 or the time is up.
bool wait_for_health(std::uint16_t port, std::chrono::milliseconds limit);

}  // namespace vantrel::test
