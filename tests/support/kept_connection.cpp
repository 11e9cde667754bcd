/*
 * Speaks plain HTTP/1.1 over one blocking loopback socket. The constructor connects, and each
 * get() sends a whole request and then lets read_more() fill buffer_ until one full answer is
 * there. buffer_ outlives the call, so bytes past that answer stay for the next one.
 */
#include "tests/support/kept_connection.hpp"

#include "app/server/server.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantrel::test {

KeptConnection::KeptConnection(std::uint16_t port) : port_(port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd_);
        // With -1 here get() gives nothing at once and the destructor has no descriptor to close.
        fd_ = -1;
        return;
    }
    // Nagle's algorithm could hold back a small segment while earlier data is unacknowledged,
    // which would count as page time.
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

KeptConnection::~KeptConnection() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<std::pair<int, std::string>> KeptConnection::get(std::string_view target) {
    if (fd_ < 0) return std::nullopt;
    const std::string host = fmt::format("127.0.0.1:{}", port_);
    const std::string request = fmt::format("GET {} HTTP/1.1\r\nHost: {}\r\nx-vantrel-token: {}\r\nOrigin: http://{}\r\n\r\n",
                                            target, host, app::session_token(), host);
    // send() may take only part of the request, so it goes on from the bytes already sent.
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE.
    for (size_t sent = 0; sent < request.size();) {
        const ssize_t n = ::send(fd_, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return std::nullopt;
        sent += static_cast<size_t>(n);
    }
    size_t head_end;
    while ((head_end = buffer_.find("\r\n\r\n")) == std::string::npos)
        if (!read_more()) return std::nullopt;
    const std::string head = buffer_.substr(0, head_end);
    size_t length = 0;
    for (size_t at = head.find("\r\n"); at != std::string::npos; at = head.find("\r\n", at + 2)) {
        std::string line = head.substr(at + 2, head.find("\r\n", at + 2) - at - 2);
        std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return std::tolower(c); });
        // The name was lowered because header names ignore case. It is 15 characters long with its
        // colon, and strtoull skips the space after it.
        if (line.starts_with("content-length:")) length = std::strtoull(line.c_str() + 15, nullptr, 10);
    }
    while (buffer_.size() < head_end + 4 + length)
        if (!read_more()) return std::nullopt;
    // In "HTTP/1.1 200 OK" the status starts at offset 9.
    const int status = head.size() > 12 ? std::atoi(head.c_str() + 9) : 0;
    std::string body = buffer_.substr(head_end + 4, length);
    buffer_.erase(0, head_end + 4 + length);
    return std::make_pair(status, std::move(body));
}

bool KeptConnection::read_more() {
    char chunk[65536];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<size_t>(n));
    return true;
}

}  // namespace vantrel::test
