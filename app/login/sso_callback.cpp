#include "app/login/sso_callback.hpp"

#include "app/login/code_exchange.hpp"
#include "app/pagekit/forms.hpp"
#include "app/server/server_state.hpp"
#include "base/shutdown.hpp"
#include "base/utf8.hpp"
#include "core/storage/config.hpp"
#include "core/storage/file_io.hpp"
#include "core/storage/logger.hpp"

#include <fmt/format.h>

#include <openssl/crypto.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace vantrel::app {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A newer login may still find the older listener on the port for up to one poll;
// 21 binds 150 ms apart give it about three seconds to let go.
constexpr int kBindAttempts = 21;
constexpr auto kBindPause = 150ms;
constexpr auto kPollPause = 200ms;
constexpr auto kWaitLimit = 300s;
constexpr size_t kRequestLimit = 4096;

std::atomic<std::uint64_t> login_generation{0};

std::mutex timing_mutex;
CallbackTiming timing;

CallbackTiming current_timing() {
    std::lock_guard lock(timing_mutex);
    return timing;
}

Clock::time_point now(const CallbackTiming& t) { return t.now ? t.now() : Clock::now(); }

bool pause(const CallbackTiming& t, std::chrono::milliseconds d) {
    return t.sleep ? t.sleep(d) : sleep_unless_shutdown(d);
}

class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

std::string system_text(int err) { return core::errno_error(err).text; }

std::unexpected<Error> silent_end(std::string_view text) { return fail_ours(std::string(text), kSilentLoginEnd); }

// Linux hands a connection's own network errors to accept; the listener itself is fine.
bool no_connection_yet(int err) {
    switch (err) {
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK:
#endif
        case EINTR:
        case ECONNABORTED:
        case EPROTO:
        case ENETDOWN:
        case ENOPROTOOPT:
        case EHOSTDOWN:
        case ENONET:
        case EHOSTUNREACH:
        case ENETUNREACH:
            return true;
        default:
            return false;
    }
}

// The listener. SO_REUSEADDR lets it bind while the last login's closed
// connections still sit in TIME_WAIT; a second live listener is refused all the
// same. Close-on-exec keeps the port from the browser started beside it.
Result<int> bind_listener(std::uint16_t port, const CallbackTiming& t) {
    for (int attempt = 1;; ++attempt) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) return fail_os(system_text(errno), errno);
        const int on = 1;
        (void)::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 16) == 0)
            return fd;
        const int err = errno;
        ::close(fd);
        // No other program holds a port below 1024: waiting can't help.
        if (err == EACCES) return fail_os(port_needs_rights_text(port, system_text(err)), err);
        if (attempt >= kBindAttempts) return fail_os(port_busy_text(port, system_text(err)), err);
        if (!pause(t, kBindPause)) return silent_end(kLoginClosingText);
    }
}

// Up to `room` bytes that arrive before the deadline; 0 when none came in time
// or the peer closed, which the callers treat alike.
size_t receive_before(int fd, char* buf, size_t room, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= 0ms) return 0;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return 0;
        const ssize_t n = ::recv(fd, buf, room, 0);
        if (n < 0 && errno == EINTR) continue;
        return n > 0 ? static_cast<size_t>(n) : 0;
    }
}

// Reads until the blank line that ends the headers: a browser may send the
// request line in one segment and the rest in another, and the query must not be
// lost to a single short read.
std::string read_request(int fd, std::chrono::milliseconds limit) {
    std::string bytes;
    const auto deadline = Clock::now() + limit;
    char buf[kRequestLimit];
    while (bytes.size() < kRequestLimit) {
        if (bytes.find("\r\n\r\n") != std::string::npos || bytes.find("\n\n") != std::string::npos) break;
        const size_t n = receive_before(fd, buf, kRequestLimit - bytes.size(), deadline);
        if (n == 0) break;
        bytes.append(buf, n);
    }
    return bytes;
}

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;   // the browser went away; nothing to tell it
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

// Closing with request bytes still unread makes the kernel reset the connection,
// and the reset may reach the browser before it has read the answer (a request
// past 4096 bytes, or big cookies for localhost). So the rest is read and
// dropped first, until the browser closes, 64 KiB or half a second.
void finish_reply(int fd) {
    (void)::shutdown(fd, SHUT_WR);
    const auto deadline = Clock::now() + 500ms;
    char buf[4096];
    size_t dropped = 0;
    while (dropped < 65536) {
        const size_t n = receive_before(fd, buf, sizeof buf, deadline);
        if (n == 0) return;
        dropped += n;
    }
}

void send_plain_reply(int fd, std::string_view status, std::string_view body) {
    write_all(fd, plain_reply(status, body));
    finish_reply(fd);
}

void send_logged_in_page(int fd) {
    write_all(fd, logged_in_reply());
    finish_reply(fd);
}

// The state is the one secret the callback checks; compared in constant time so
// the answer's timing tells a guesser nothing about how much of it was right.
bool same_state(const std::map<std::string, std::string>& query, std::string_view state) {
    auto it = query.find("state");
    if (it == query.end() || it->second.size() != state.size()) return false;
    return CRYPTO_memcmp(it->second.data(), state.data(), state.size()) == 0;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

}  // namespace

std::string bad_callback_url_text(std::string_view url) { return fmt::format("Bad callback URL {}", url); }
std::string bad_callback_port_text(std::string_view url) { return fmt::format("Bad callback port in {}", url); }

std::string port_busy_text(std::uint16_t port, std::string_view system_text) {
    return fmt::format(
        "another program is using port {}, which the EVE login comes back on. Close it and try again ({}).", port,
        system_text);
}

std::string port_needs_rights_text(std::uint16_t port, std::string_view system_text) {
    return fmt::format(
        "port {}, which the EVE login comes back on, needs rights this program doesn't have. Pick a port above 1023 "
        "for the callback URL on EVE access ({}).",
        port, system_text);
}

std::string logged_in_status_text(std::string_view name) { return fmt::format("Logged in {}.", name); }

Result<std::uint16_t> callback_port(std::string_view url) {
    const size_t scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return fail(bad_callback_url_text(url));
    std::string_view authority = url.substr(scheme_end + 3);
    authority = authority.substr(0, authority.find('/'));
    const size_t colon = authority.find(':');
    if (colon == std::string_view::npos) return 80;
    std::string_view text = authority.substr(colon + 1);
    text = text.substr(0, text.find(':'));
    if (text.starts_with('+')) text.remove_prefix(1);
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || value > 65535)
        return fail(bad_callback_port_text(url));
    return static_cast<std::uint16_t>(value);
}

std::string query_decode(std::string_view bytes) { return form_value_decode(bytes); }

std::map<std::string, std::string> callback_query(std::string_view request_text) {
    std::map<std::string, std::string> query;
    std::string_view rest = request_text;
    auto next_word = [&]() -> std::string_view {
        size_t b = 0;
        while (b < rest.size() && is_blank(rest[b])) ++b;
        size_t e = b;
        while (e < rest.size() && !is_blank(rest[e])) ++e;
        std::string_view word = rest.substr(b, e - b);
        rest.remove_prefix(e);
        return word;
    };
    (void)next_word();
    const std::string_view target = next_word();
    const size_t mark = target.find('?');
    if (mark == std::string_view::npos) return query;
    std::string_view q = target.substr(mark + 1);
    while (true) {
        const size_t amp = q.find('&');
        const std::string_view piece = q.substr(0, amp);
        if (const size_t eq = piece.find('='); eq != std::string_view::npos)
            query.insert_or_assign(query_decode(piece.substr(0, eq)), query_decode(piece.substr(eq + 1)));
        if (amp == std::string_view::npos) break;
        q.remove_prefix(amp + 1);
    }
    return query;
}

std::string plain_reply(std::string_view status, std::string_view body) {
    return fmt::format("HTTP/1.1 {}\r\nContent-Type: text/plain\r\nContent-Length: {}\r\nConnection: close\r\n\r\n{}",
                       status, body.size(), body);
}

std::string logged_in_reply() {
    return fmt::format(
        "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
        "Referrer-Policy: no-referrer\r\nContent-Security-Policy: default-src 'none'; style-src 'unsafe-inline'\r\n"
        "Content-Length: {}\r\nConnection: close\r\n\r\n{}",
        kLoggedInPage.size(), kLoggedInPage);
}

Result<std::string> handle_sso_callback(const SsoLogin& login, bool report) {
    const std::uint16_t port = TRY(callback_port(login.callback_url));
    const std::uint64_t generation = login_generation.fetch_add(1) + 1;
    const CallbackTiming t = current_timing();

    const Socket listener(TRY(bind_listener(port, t)));
    const auto start = now(t);

    for (;;) {
        const int fd = ::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            const int err = errno;
            if (!no_connection_yet(err)) return fail_os(system_text(err), err);
            if (login_generation.load() != generation) return silent_end(kNewerLoginText);
            if (shutdown_requested()) return silent_end(kLoginClosingText);
            if (now(t) - start > kWaitLimit) return fail(std::string(kNoAnswerText));
            (void)pause(t, kPollPause);   // a cut-short sleep is seen as the shutdown on the next round
            continue;
        }
        const Socket connection(fd);
        // A browser that stops reading must not hold the login thread forever.
        timeval send_limit{10, 0};
        (void)::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send_limit, sizeof send_limit);

        const auto query = callback_query(utf8_lossy(read_request(fd, t.read_limit)));
        if (!same_state(query, login.state)) {
            send_plain_reply(fd, "400 Bad Request", kStrayRequestBody);
            continue;
        }
        if (query.contains("error")) {
            send_plain_reply(fd, "200 OK", kNothingApprovedBody);
            return fail(std::string(kCancelledText));
        }
        auto code = query.find("code");
        if (code == query.end()) {
            send_plain_reply(fd, "400 Bad Request", kStrayRequestBody);
            continue;
        }
        auto name = exchange_sso_code(code->second, login.code_verifier, login.account_label);
        if (!name) {
            send_plain_reply(fd, "400 Bad Request", name.error().text);
            return std::unexpected(std::move(name.error()));
        }
        send_logged_in_page(fd);
        if (report) {
            set_status_string(logged_in_status_text(*name));
            post_desktop_event("/");
        }
        return name;
    }
}

void login_thread_main() {
    std::optional<SsoLogin> login = take_pending_login();
    if (!login) return;
    Result<std::string> name = fail("");
    try {
        name = handle_sso_callback(*login, true);
    } catch (const std::exception& e) {
        name = fail(e.what());
    } catch (...) {
        name = fail("unexpected failure");
    }
    if (name) {
        core::log_info(kLoginLogTarget, "logged in {}", *name);
        return;
    }
    if (name.error().is_ours(kSilentLoginEnd)) return;
    core::log_warn(kLoginLogTarget, "login: {}", name.error().text);
    set_status_string(std::string(kLoginFailedPrefix) + name.error().text);
}

void set_callback_timing_for_tests(CallbackTiming t) {
    std::lock_guard lock(timing_mutex);
    timing = std::move(t);
}

}  // namespace vantrel::app
