/*
 * Talks HTTP over plain IPv4 sockets: one part builds a request text, another sends it and
 * collects raw bytes until the server closes, and a parser splits those bytes into status, headers
 * and body. The body is kept as it came, with no decoding and no check against Content-Length. An
 * exchange therefore needs the server to close the connection, which the last header line from
 * request_text asks for. Socket failures come back as an empty result, port 0 or false, not as
 * exceptions.
 */
#include "tests/support/loopback_http.hpp"

#include <fmt/format.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantrel::test {

namespace {

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // tolower is undefined for most negative values, so each char is made unsigned first.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

std::optional<RawResponse> parse(const std::string& raw) {
    auto end = raw.find("\r\n\r\n");
    if (end == std::string::npos) return std::nullopt;
    RawResponse r;
    std::string_view head(raw.data(), end);
    auto line_end = head.find("\r\n");
    std::string_view status_line = head.substr(0, line_end);
    // "HTTP/1.1 200" has exactly 12 characters, with the code in the three from index 9; a shorter
    // line would hold no full code.
    if (!status_line.starts_with("HTTP/1.") || status_line.size() < 12) return std::nullopt;
    r.status = std::atoi(std::string(status_line.substr(9, 3)).c_str());
    while (line_end != std::string_view::npos) {
        head.remove_prefix(line_end + 2);
        line_end = head.find("\r\n");
        std::string_view line = head.substr(0, line_end);
        auto colon = line.find(':');
        // line_end already marks the end of this line, so skipping one without a colon still moves
        // the loop on.
        if (colon == std::string_view::npos) continue;
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        r.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    r.body = raw.substr(end + 4);
    return r;
}

}  // namespace

std::optional<std::string> RawResponse::header(std::string_view name) const {
    for (const auto& [n, v] : headers)
        if (iequals(n, name)) return v;
    return std::nullopt;
}

int RawResponse::count(std::string_view name) const {
    int n = 0;
    for (const auto& h : headers)
        if (iequals(h.first, name)) ++n;
    return n;
}

std::uint16_t free_loopback_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in addr = loopback(0);
    std::uint16_t port = 0;
    socklen_t len = sizeof addr;
    // Binding to port 0 lets the system choose, and getsockname reads the choice back; when any
    // step fails, 0 is returned.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

LoopbackListener::LoopbackListener(std::uint32_t address) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(address);
    socklen_t len = sizeof addr;
    // The port is set only once all three calls succeed, so 0 means there is no usable port; the
    // destructor closes the socket either way.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd_, 4) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port_ = ntohs(addr.sin_port);
}

LoopbackListener::~LoopbackListener() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<RawResponse> raw_exchange(std::uint16_t port, std::string_view request, std::chrono::milliseconds timeout) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    sockaddr_in addr = loopback(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return std::nullopt;
    while (!request.empty()) {
        // Without MSG_NOSIGNAL a send to a closed connection could kill the process with SIGPIPE.
        // A send may take only part of the text, so the loop goes on with the rest.
        ssize_t n = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        request.remove_prefix(static_cast<size_t>(n));
    }
    std::string raw;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    char buf[8192];
    for (;;) {
        // Worked out anew each round, so bytes that trickle in don't extend the deadline, which
        // counts from the end of sending.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Another receive error, such as a reset, ends the reading, and what has arrived is
            // still parsed.
            break;
        }
        if (n == 0) break;
        raw.append(buf, static_cast<size_t>(n));
    }
    return parse(raw);
}

std::string request_text(std::string_view method, std::string_view target, std::string_view host,
                         const std::vector<std::string>& extra_headers, std::string_view body) {
    std::string out = fmt::format("{} {} HTTP/1.1\r\n", method, target);
    if (!host.empty()) out += fmt::format("Host: {}\r\n", host);
    for (const auto& h : extra_headers) out += h + "\r\n";
    // A POST without a body still states its length as 0.
    if (!body.empty() || method == "POST") out += fmt::format("Content-Length: {}\r\n", body.size());
    out += "Connection: close\r\n\r\n";
    out += body;
    return out;
}

bool wait_for_health(std::uint16_t port, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    const std::string req = request_text("GET", "/health", fmt::format("127.0.0.1:{}", port));
    while (std::chrono::steady_clock::now() < deadline) {
        // An attempt begun just before the deadline may wait for its answer up to two seconds past
        // it. A refused connection fails at once, so the pause below keeps the loop from spinning.
        auto r = raw_exchange(port, req, std::chrono::seconds(2));
        if (r && r->status == 200) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace vantrel::test
