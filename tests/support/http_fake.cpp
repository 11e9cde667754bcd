/*
 * Runs a small threaded server behind the scripted routes. The acceptor thread gives each
 * connection it keeps a thread in serve(), which parses requests, has answer() log them and pick a
 * handler, and then applies the reply's misbehaviours. mutex_ guards the routes, the fallback, the
 * log, the connection list and stopping_, while handlers run outside it. stop() makes the eventfd
 * readable and nothing ever reads it, so it wakes all present and later polls. Threads are joined
 * before their descriptors are closed.
 */
#include "tests/support/http_fake.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace vantrel::test {

namespace {

// Limits what is buffered while a line or head end is still missing: 1,048,576 bytes. It is tested
// before each read, so buf can pass it by up to one 16384-byte chunk.
constexpr std::size_t kMaxHead = 1 << 20;

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The sizes are compared first because std::equal takes its length from a alone and would read
// past a shorter b.
bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// A code not listed, such as 418, gets the filler "Status", so the status line still has its three
// parts.
std::string_view reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 201: return "Created";
        case 204: return "No Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 420: return "Error Limited";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        default: return "Status";
    }
}

// send() may take only part of the data, so the loop drops what went out and sends the rest.
// MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE could end
// the whole test process.
bool send_all(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

// A missing header and one sent with an empty value both give an empty string; has_header() tells
// them apart.
std::string FakeRequest::header(std::string_view name) const {
    for (const auto& [n, v] : headers)
        if (iequals(n, name)) return v;
    return {};
}

bool FakeRequest::has_header(std::string_view name) const {
    return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return iequals(h.first, name); });
}

FakeReply FakeReply::json(int status, std::string body) {
    FakeReply r;
    r.status = status;
    r.body = std::move(body);
    r.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
    return r;
}

FakeReply FakeReply::text(int status, std::string body) {
    FakeReply r;
    r.status = status;
    r.body = std::move(body);
    r.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
    return r;
}

// Appends without replacing: a second Content-Type on a json() reply is sent beside the first.
FakeReply& FakeReply::with_header(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

HttpFake::HttpFake() {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) throw std::runtime_error(std::string("http fake: socket: ") + std::strerror(errno));
    int one = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname() reads back below, so parallel
    // tests don't collide.
    addr.sin_port = 0;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd_, 64) != 0) {
        // Saved first, since close() may overwrite errno. The socket is closed by hand because a
        // constructor that throws never reaches the destructor.
        int err = errno;
        ::close(listen_fd_);
        throw std::runtime_error(std::string("http fake: bind: ") + std::strerror(err));
    }
    socklen_t len = sizeof addr;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd_ < 0) {
        ::close(listen_fd_);
        throw std::runtime_error("http fake: eventfd failed");
    }
    // Started last: the thread uses both descriptors at once, and serves requests as soon as it
    // runs.
    acceptor_ = std::thread([this] { accept_loop(); });
}

HttpFake::~HttpFake() { stop(); }

std::string HttpFake::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void HttpFake::on(std::string method, std::string path, FakeHandler handler) {
    // A request already in answer() holds its own copy of the old handler, so a replaced route
    // takes effect from the next lookup.
    std::lock_guard lock(mutex_);
    routes_[{std::move(method), std::move(path)}] = std::move(handler);
}

void HttpFake::reply(std::string method, std::string path, FakeReply reply) {
    on(std::move(method), std::move(path), [reply = std::move(reply)](const FakeRequest&) { return reply; });
}

void HttpFake::reply_sequence(std::string method, std::string path, std::vector<FakeReply> replies) {
    // Also keeps size() - 1 below from wrapping round on an empty list.
    if (replies.empty()) throw std::invalid_argument("http fake: an empty reply sequence");
    struct Sequence {
        std::mutex m;
        std::vector<FakeReply> replies;
        std::size_t next = 0;
    };
    // answer() copies the handler for each request, so the position lives behind a shared pointer;
    // held by value, every copy would start again at the first reply. It has its own mutex because
    // connection threads call the handler without mutex_.
    auto seq = std::make_shared<Sequence>();
    seq->replies = std::move(replies);
    on(std::move(method), std::move(path), [seq](const FakeRequest&) {
        std::lock_guard lock(seq->m);
        // With two replies the indices run 0, 1, 1, 1 and so on.
        std::size_t i = std::min(seq->next, seq->replies.size() - 1);
        ++seq->next;
        return seq->replies[i];
    });
}

void HttpFake::set_fallback(FakeHandler handler) {
    std::lock_guard lock(mutex_);
    fallback_ = std::move(handler);
}

void HttpFake::answer_nothing() {
    set_fallback([](const FakeRequest&) {
        FakeReply never;
        never.hang = true;
        return never;
    });
}

std::vector<FakeRequest> HttpFake::requests() const {
    std::lock_guard lock(mutex_);
    return log_;
}

std::vector<FakeRequest> HttpFake::requests_to(std::string_view method, std::string_view path) const {
    std::lock_guard lock(mutex_);
    std::vector<FakeRequest> out;
    for (const auto& r : log_)
        if (r.method == method && r.path == path) out.push_back(r);
    return out;
}

std::size_t HttpFake::count(std::string_view method, std::string_view path) const {
    return requests_to(method, path).size();
}

void HttpFake::clear_log() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

void HttpFake::stop() {
    {
        // The first caller does the work; later ones, the destructor included, return here and so
        // never close a descriptor twice.
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
    }
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake_fd_, &one, sizeof one);
    // Ends the delays in wait_or_stop(), which sleep on the condition variable and don't see the
    // eventfd.
    stop_cv_.notify_all();
    // Joined before the list is taken, so no connection can be added after the swap.
    if (acceptor_.joinable()) acceptor_.join();
    std::list<std::pair<int, std::thread>> conns;
    {
        // The list is moved out so that the joins run without mutex_, which a serving thread may
        // still need in answer() or wait_or_stop().
        std::lock_guard lock(mutex_);
        conns.swap(connections_);
    }
    // The shutdown ends a send() blocked on a client that doesn't read, which the eventfd can't
    // wake.
    for (auto& [fd, thread] : conns) {
        ::shutdown(fd, SHUT_RDWR);
        if (thread.joinable()) thread.join();
        ::close(fd);
    }
    ::close(listen_fd_);
    ::close(wake_fd_);
}

void HttpFake::accept_loop() {
    for (;;) {
        pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
        int rc = ::poll(fds, 2, -1);
        if (rc < 0 && errno == EINTR) continue;
        if (rc < 0 || (fds[1].revents & POLLIN)) return;
        if (!(fds[0].revents & POLLIN)) continue;
        int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Held over both the check and the insertion: a connection is either in the list before
        // stop() sets the flag, or closed here.
        std::lock_guard lock(mutex_);
        if (stopping_) {
            ::close(fd);
            return;
        }
        // The descriptor stays open until stop(), so its number is never reused
        // while stop() may still shut it down.
        connections_.emplace_back(fd, std::thread([this, fd] { serve(fd); }));
    }
}

// True when the server stops, false when the time ran out. The wait releases mutex_, so other
// connections go on meanwhile, and a spurious wake doesn't shorten it.
bool HttpFake::wait_or_stop(std::chrono::milliseconds d) {
    std::unique_lock lock(mutex_);
    return stop_cv_.wait_for(lock, d, [&] { return stopping_; });
}

// True on a stop or a failed poll, false once the client is gone. Incoming bytes are read and
// dropped, since unread ones would keep poll() returning and hide the close behind them.
bool HttpFake::hang_until_closed(int fd) {
    char scratch[4096];
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
        int rc = ::poll(fds, 2, -1);
        if (rc < 0 && errno == EINTR) continue;
        if (rc < 0 || (fds[1].revents & POLLIN)) return true;
        ssize_t n = ::recv(fd, scratch, sizeof scratch, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;   // the client gave up
    }
}

FakeReply HttpFake::answer(const FakeRequest& req) {
    FakeHandler handler;
    {
        std::lock_guard lock(mutex_);
        // Logged before the handler runs, so a handler that calls requests() finds its own request
        // there.
        log_.push_back(req);
        auto it = routes_.find({req.method, req.path});
        // Copied under the lock and called outside it: a handler may itself call on() or
        // requests(), and a slow one doesn't hold up other connections.
        if (it != routes_.end()) handler = it->second;
        else handler = fallback_;
    }
    if (!handler) return FakeReply::text(404, "no route");
    // An exception leaving a connection thread would terminate the process, so it becomes a 500
    // the test can see.
    try {
        return handler(req);
    } catch (const std::exception& e) {
        return FakeReply::text(500, std::string("handler failed: ") + e.what());
    } catch (...) {
        return FakeReply::text(500, "handler failed");
    }
}

void HttpFake::serve(int fd) {
    // Outlives a single request: bytes read past the end of one stay here and begin the next on
    // the same connection.
    std::string buf;
    // Reads more bytes into buf; false when the peer closed or the server stops.
    auto read_more = [&]() -> bool {
        char chunk[16384];
        for (;;) {
            pollfd fds[2] = {{fd, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
            int rc = ::poll(fds, 2, -1);
            if (rc < 0 && errno == EINTR) continue;
            if (rc < 0 || (fds[1].revents & POLLIN)) return false;
            ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            buf.append(chunk, static_cast<std::size_t>(n));
            return true;
        }
    };
    auto read_line = [&](std::string& line) -> bool {
        std::size_t end;
        while ((end = buf.find("\r\n")) == std::string::npos) {
            if (buf.size() > kMaxHead || !read_more()) return false;
        }
        line = buf.substr(0, end);
        buf.erase(0, end + 2);
        return true;
    };
    // Appends to out, so successive chunks gather in one body. On failure out is left as it was.
    auto read_exact = [&](std::size_t n, std::string& out) -> bool {
        while (buf.size() < n)
            if (!read_more()) return false;
        out.append(buf, 0, n);
        buf.erase(0, n);
        return true;
    };

    for (;;) {
        std::size_t head_end;
        // Searches before reading, because an earlier read may already have brought the next head.
        while ((head_end = buf.find("\r\n\r\n")) == std::string::npos) {
            if (buf.size() > kMaxHead || !read_more()) {
                ::shutdown(fd, SHUT_RDWR);
                return;
            }
        }
        std::string head = buf.substr(0, head_end);
        buf.erase(0, head_end + 4);

        FakeRequest req;
        std::string_view rest(head);
        auto line_end = rest.find("\r\n");
        std::string_view request_line = rest.substr(0, line_end);
        rest = line_end == std::string_view::npos ? std::string_view{} : rest.substr(line_end + 2);
        auto sp1 = request_line.find(' ');
        // For "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters
        // from 4, split below into path "/a" and query "x=1".
        auto sp2 = request_line.find(' ', sp1 == std::string_view::npos ? 0 : sp1 + 1);
        if (sp1 == std::string_view::npos || sp2 == std::string_view::npos) {
            send_all(fd, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            ::shutdown(fd, SHUT_RDWR);
            return;
        }
        req.method = std::string(request_line.substr(0, sp1));
        req.target = std::string(request_line.substr(sp1 + 1, sp2 - sp1 - 1));
        auto q = req.target.find('?');
        req.path = req.target.substr(0, q);
        if (q != std::string::npos) req.query = req.target.substr(q + 1);
        while (!rest.empty()) {
            auto e = rest.find("\r\n");
            std::string_view line = rest.substr(0, e);
            rest = e == std::string_view::npos ? std::string_view{} : rest.substr(e + 2);
            auto colon = line.find(':');
            if (colon == std::string_view::npos) continue;
            req.headers.emplace_back(std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
        }

        bool body_ok = true;
        // Chunked wins over Content-Length when both are sent.
        if (iequals(req.header("Transfer-Encoding"), "chunked")) {
            for (;;) {
                std::string size_line;
                if (!read_line(size_line)) {
                    body_ok = false;
                    break;
                }
                // Hexadecimal, and parsing stops at the first other character: "1a;x=y" gives 26.
                std::size_t size = std::strtoul(size_line.c_str(), nullptr, 16);
                if (size == 0) {
                    // Trailer lines are read and dropped up to the empty line, else they would be
                    // taken for the next request's head.
                    std::string trailer;
                    do {
                        if (!read_line(trailer)) body_ok = false;
                    } while (body_ok && !trailer.empty());
                    break;
                }
                // The line end after a chunk isn't counted in its size and must be consumed
                // separately.
                std::string crlf;
                if (!read_exact(size, req.body) || !read_exact(2, crlf)) {
                    body_ok = false;
                    break;
                }
            }
        } else if (req.has_header("Content-Length")) {
            std::size_t length = std::strtoull(req.header("Content-Length").c_str(), nullptr, 10);
            body_ok = read_exact(length, req.body);
        }
        if (!body_ok) {
            ::shutdown(fd, SHUT_RDWR);
            return;
        }

        // The request is in the log before any delay or hang, so a test can see it arrive while
        // its client still waits.
        FakeReply reply = answer(req);

        if (reply.delay.count() > 0 && wait_or_stop(reply.delay)) break;
        if (reply.hang) {
            hang_until_closed(fd);
            break;
        }
        if (reply.close_without_reply) break;

        // A length set by the reply itself is kept, so a test can announce a false one.
        bool has_length = std::any_of(reply.headers.begin(), reply.headers.end(),
                                      [](const auto& h) { return iequals(h.first, "Content-Length"); });
        // Without a length only the close marks the end of the body, and after a cut body the
        // client would take the next reply for the missing bytes.
        bool close_after = reply.omit_content_length || reply.send_only.has_value() ||
                           iequals(req.header("Connection"), "close");
        std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + std::string(reason(reply.status)) + "\r\n";
        for (const auto& [n, v] : reply.headers) out += n + ": " + v + "\r\n";
        // The full size is announced even with send_only: a body of 10 cut to 4 says 10 and sends
        // 4.
        if (!has_length && !reply.omit_content_length) out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        if (close_after) out += "Connection: close\r\n";
        out += "\r\n";
        if (req.method != "HEAD") {
            if (reply.send_only) out += reply.body.substr(0, std::min(*reply.send_only, reply.body.size()));
            else out += reply.body;
        }
        if (!send_all(fd, out)) break;
        if (reply.send_only && reply.stall_after_partial) {
            hang_until_closed(fd);
            break;
        }
        // Otherwise the loop takes the next request on this connection. Leaving it only shuts the
        // socket down; stop() closes the descriptor.
        if (close_after) break;
    }
    ::shutdown(fd, SHUT_RDWR);
}

}  // namespace vantrel::test
