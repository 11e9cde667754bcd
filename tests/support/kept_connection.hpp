// One kept-alive connection to the dashboard on 127.0.0.1 for the benchmarks
// that time pages over a real socket: GETs with the session token and the
// same-origin header, each answer read by its Content-Length so the next
// request goes down the same connection.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vantrel::test {

class KeptConnection {
public:
    explicit KeptConnection(std::uint16_t port);
    ~KeptConnection();
    KeptConnection(const KeptConnection&) = delete;
    KeptConnection& operator=(const KeptConnection&) = delete;

    // The status and body of one GET, or nothing when the exchange failed.
    std::optional<std::pair<int, std::string>> get(std::string_view target);

private:
    bool read_more();

    std::uint16_t port_;
    int fd_ = -1;
    std::string buffer_;
};

}  // namespace vantrel::test
