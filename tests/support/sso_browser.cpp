/*
 * Plays the browser's side of a login over plain sockets. The fake authorize page reads the
 * redirect address and state from the query and answers with a redirect carrying both back.
 * follow_authorize fetches that page through visit_callback and picks out the Location, which a
 * test can then visit on the login's own listener. RecordingBrowser replaces the platform's
 * opener, so the address a login opens is kept in a list.
 */
#include "tests/support/sso_browser.hpp"

#include "tests/support/test_jwt.hpp"

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include <fmt/format.h>

#include <cerrno>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantrel::test {

namespace {

using Clock = std::chrono::steady_clock;

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// One send may take only part of the bytes, so the loop drops what went out and goes on.
// MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end the
// test program.
bool send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

// Content-Length is written by hand and must follow the body: the sentence here is 49 bytes, and
// the page in the next reply is 210. A change to either text needs its number changed too.
const std::string kStrayCallbackReply =
    "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain\r\nContent-Length: 49\r\nConnection: close\r\n\r\n"
    "That login didn't match the one this app started.";
const std::string kLoggedInCallbackReply =
    "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
    "Referrer-Policy: no-referrer\r\nContent-Security-Policy: default-src 'none'; style-src 'unsafe-inline'\r\n"
    "Content-Length: 210\r\nConnection: close\r\n\r\n"
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Vantrel</title></head>"
    "<body style=\"font-family:sans-serif;margin:3em\"><h2>Logged in</h2>"
    "<p>You can close this tab and return to Vantrel.</p></body></html>";

std::vector<std::pair<std::string, std::string>> url_query_pairs(std::string_view url) {
    std::vector<std::pair<std::string, std::string>> out;
    // A reference may lack scheme and host, which lets serve_sso_authorize pass in just "/?" and a
    // query. An address that doesn't parse gives no pairs.
    auto u = boost::urls::parse_uri_reference(url);
    if (!u) return out;
    for (auto p : u->params()) out.emplace_back(p.key, p.value);
    return out;
}

std::optional<std::string> url_query_value(std::string_view url, std::string_view key) {
    for (auto& [k, v] : url_query_pairs(url))
        if (k == key) return v;
    return std::nullopt;
}

std::uint16_t url_port(std::string_view url) {
    auto u = boost::urls::parse_uri(url);
    // An address that doesn't parse also gives 80, not only one without a port.
    if (!u || !u->has_port()) return 80;
    return u->port_number();
}

void serve_sso_login_of_ana(HttpFake& sso) {
    serve_sso_authorize(sso);
    sso.reply("POST", "/v2/oauth/token",
              FakeReply::json(200, sso_token_reply({.character_id = 90000001,
                                                    .name = "Ana Ravel",
                                                    .owner = "owner-ana",
                                                    .expires_at = 2'000'000'000,
                                                    .scopes = {"esi-skills.read_skills.v1"},
                                                    .refresh_token = "rt-1"})));
}

void serve_sso_authorize(HttpFake& sso, AuthorizeReturn back) {
    sso.on("GET", "/v2/oauth/authorize", [back](const FakeRequest& req) {
        const std::string target = "/?" + req.query;
        const std::string redirect = url_query_value(target, "redirect_uri").value_or("");
        const std::string state = url_query_value(target, "state").value_or("");
        // A missing redirect_uri arrives here as empty text, which is no absolute address, so it
        // gets the 400 too.
        auto location = boost::urls::parse_uri(redirect);
        if (!location) return FakeReply::text(400, "bad redirect_uri");
        boost::urls::url to(*location);
        if (back.error) to.params().append({"error", *back.error});
        else to.params().append({"code", back.code});
        to.params().append({"state", state});
        FakeReply reply = FakeReply::text(302, "");
        reply.with_header("Location", std::string(to.buffer()));
        return reply;
    });
}

std::string get_request_for(std::string_view url) {
    auto u = boost::urls::parse_uri(url);
    if (!u) return {};
    std::string target(u->encoded_resource());
    if (target.empty()) target = "/";
    return fmt::format("GET {} HTTP/1.1\r\nHost: {}\r\nUser-Agent: test-browser\r\nConnection: close\r\n\r\n", target,
                       std::string(u->encoded_host_and_port()));
}

std::optional<std::string> visit_callback(std::uint16_t port, const std::vector<std::string>& parts,
                                          std::chrono::milliseconds limit) {
    // One deadline covers connecting, sending pauses and reading, so time spent waiting for the
    // listener shortens the time left for its answer.
    const auto deadline = Clock::now() + limit;
    Fd fd;
    for (;;) {
        // Each attempt takes a new socket, since the state of one whose connect failed is not
        // specified by POSIX.
        fd.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd.fd < 0) return std::nullopt;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) break;
        ::close(fd.fd);
        // Without this, a return at the deadline would have Fd close the same number a second
        // time.
        fd.fd = -1;
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        // The pause gives the listener a chance to read each part separately, so a request can
        // reach it in pieces. Three parts take at least 200 ms.
        if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!send_all(fd.fd, parts[i])) return std::nullopt;
    }
    std::string raw;
    char buf[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd p{fd.fd, POLLIN, 0};
        int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        ssize_t n = ::recv(fd.fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        // The listener closing the connection is the one successful end. If it sent nothing, the
        // result is an empty string, not nullopt; a timeout or a receive error drops what was read
        // so far.
        if (n == 0) return raw;
        raw.append(buf, static_cast<size_t>(n));
    }
}

std::optional<std::string> follow_authorize(std::string_view url) {
    auto raw = visit_callback(url_port(url), {get_request_for(url)});
    if (!raw) return std::nullopt;
    const size_t head_end = raw->find("\r\n\r\n");
    std::string_view head(raw->data(), head_end == std::string::npos ? raw->size() : head_end);
    // Starting at the first line break skips the status line. The last header has no break after
    // it, so the length runs past the end and substr cuts it there.
    for (size_t at = head.find("\r\n"); at != std::string_view::npos; at = head.find("\r\n", at + 2)) {
        std::string_view line = head.substr(at + 2, head.find("\r\n", at + 2) - (at + 2));
        // Either prefix is 10 characters long, so a line must be longer than that to hold an
        // address.
        if (line.size() > 10 && (line.starts_with("Location: ") || line.starts_with("location: ")))
            return std::string(line.substr(10));
    }
    return std::nullopt;
}

RecordingBrowser::RecordingBrowser() {
    // The opener holds this, so the destructor must put the previous one back before the members
    // go. The address is recorded before the failure code is looked at, so a test of a failed
    // opening can still read it.
    previous_ = platform::set_browser_opener([this](std::string_view url) -> Status {
        std::lock_guard lock(mutex_);
        addresses_.emplace_back(url);
        if (fail_code_ != 0) return fail_os(platform::browser_failed_text(fail_code_), fail_code_);
        return ok();
    });
}

RecordingBrowser::~RecordingBrowser() { platform::set_browser_opener(std::move(previous_)); }

std::vector<std::string> RecordingBrowser::addresses() const {
    std::lock_guard lock(mutex_);
    return addresses_;
}

// Holds for every later opening until changed; 0 makes them succeed again.
void RecordingBrowser::fail_with(int code) {
    std::lock_guard lock(mutex_);
    fail_code_ = code;
}

}  // namespace vantrel::test
