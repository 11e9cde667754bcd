#include "platform/loopback_exchange.hpp"

#include <algorithm>
#include <cerrno>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantrel::platform {

namespace {

// A wait is cut into steps this long so a stop is seen soon.
constexpr std::chrono::milliseconds kStopCheck{100};

class Socket {
public:
    Socket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Whether the socket became ready for `events` within the limit.
bool wait_for(int fd, short events, std::chrono::milliseconds limit, const std::stop_token& stop) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (stop.stop_requested()) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() < 0) return false;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(std::min(left, kStopCheck).count()));
        if (n < 0 && errno != EINTR) return false;
        if (n > 0) return true;
    }
}

}  // namespace

std::optional<std::string> loopback_exchange(uint16_t port, std::string_view request, const LoopbackLimits& limits) {
    Socket s;
    if (s.get() < 0) return std::nullopt;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        if (errno != EINPROGRESS || !wait_for(s.get(), POLLOUT, limits.connect, limits.stop)) return std::nullopt;
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(s.get(), SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) return std::nullopt;
    }
    std::string answer;
    for (size_t sent = 0; sent < request.size();) {
        const ssize_t n = ::send(s.get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait_for(s.get(), POLLOUT, limits.write, limits.stop))
            continue;
        return answer;
    }
    char buf[4096];
    while (answer.size() < limits.most) {
        const ssize_t n = ::recv(s.get(), buf, std::min(sizeof buf, limits.most - answer.size()), 0);
        if (n > 0) {
            answer.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait_for(s.get(), POLLIN, limits.read, limits.stop))
            continue;
        break;
    }
    return answer;
}

}  // namespace vantrel::platform
