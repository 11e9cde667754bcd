// The one layer for every outgoing HTTP(S) call (EVE SSO, ESI, the static-data
// site): requests and replies as values, one shared libcurl connection pool per
// User-Agent, TLS always verified against the system store, plain http only to
// loopback hosts, redirects that never carry credentials to another host,
// streaming of large bodies, and transfers that end when the program stops.
// Also the base-address checks for the services' override variables and the
// small texts every service client needs (form encoding, redaction).
//
// Typical use:
//     auto client = TRY(HttpClient::shared(service_user_agent(contact)));
//     HttpRequest req{.method = "GET", .url = base + "/status/"};
//     req.total_timeout = std::chrono::seconds(20);
//     HttpResponse rsp = TRY(client->send(req));   // a 404 is a reply, not an error
#pragma once
#include "base/result.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::core {

struct HttpHeader {
    std::string name;
    std::string value;
};

// Header lines in the order sent or received; names compare without ASCII case.
class HttpHeaders {
public:
    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<HttpHeader> items) : items_(items) {}

    void add(std::string name, std::string value) { items_.push_back({std::move(name), std::move(value)}); }
    // Replaces every line of that name with one line (added at the end when there was none).
    void set(std::string_view name, std::string value);
    void remove(std::string_view name);

    // The first line of that name.
    std::optional<std::string_view> get(std::string_view name) const;
    std::vector<std::string_view> get_all(std::string_view name) const;
    bool has(std::string_view name) const { return get(name).has_value(); }

    const std::vector<HttpHeader>& items() const { return items_; }
    bool empty() const { return items_.empty(); }

private:
    std::vector<HttpHeader> items_;
};

enum class Redirects {
    // A 3xx reply is returned to the caller as it is.
    Refuse,
    // Up to max_redirects hops are followed. 303 (and 301/302 after a POST) turns
    // into a GET without body, 307/308 repeat the request. When a hop leaves the
    // original scheme, host and port, the Authorization, Cookie and
    // Proxy-Authorization headers and a caller's own Host header are dropped, so
    // credentials never reach another host. Every hop must pass the same address
    // rule as the first request (https, or http to a loopback host).
    Follow,
};

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    // The caller's own lines. A User-Agent line here wins over the client's.
    // Names and values may hold only tab and printable ASCII; anything else
    // (a line break above all) fails the request before a byte is sent.
    HttpHeaders headers;
    std::string body;

    std::chrono::milliseconds connect_timeout{std::chrono::seconds(10)};
    // The whole exchange, redirects and body included; zero means no limit.
    std::chrono::milliseconds total_timeout{0};
    // A transfer that moves fewer than stall_bytes_per_second for stall_time ends
    // with a time-out; zero for either turns the check off.
    long stall_bytes_per_second = 0;
    std::chrono::seconds stall_time{0};

    // A pooled connection idle for longer than this is closed rather than reused;
    // zero keeps libcurl's own limit.
    std::chrono::seconds idle_connection_limit{0};
    // A new connection instead of a pooled one. libcurl sends a request again by
    // itself when a reused connection turns out to be dead before any reply
    // byte; a change that must happen at most once (sending mail) must not be.
    bool fresh_connection = false;

    Redirects redirects = Redirects::Refuse;
    int max_redirects = 5;

    // Streaming: when set, the body of a 2xx reply is handed over in chunks as it
    // arrives and HttpResponse::body stays empty; returning false stops the
    // transfer (the send then fails with kHttpStoppedText). The body of any other
    // reply is still collected in HttpResponse::body, so errors can be reported.
    std::function<bool(std::string_view chunk)> body_sink;
    // Called as body bytes arrive: received so far and the announced total, if any.
    std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)> on_progress;
    // Largest body collected in memory; a longer one fails the send. Zero: no limit.
    std::size_t max_body = 0;
};

struct HttpResponse {
    int status = 0;
    HttpHeaders headers;   // of the final reply, after any redirects followed
    std::string body;      // decoded (gzip and deflate are asked for and undone)
    std::string url;       // the address that gave the final reply
};

// Our codes of a failed send (ErrorKind::ours); transport failures carry libcurl's
// code (ErrorKind::curl) and its message as the text.
inline constexpr int kHttpInvalidRequest = -1;   // refused before sending (address, header)
inline constexpr int kHttpTooManyRedirects = -2;
inline constexpr int kHttpBodyTooLarge = -3;
inline constexpr int kHttpStopped = -4;          // body_sink returned false
inline constexpr std::string_view kHttpStoppedText = "the transfer was stopped by its receiver";
// The program was asked to stop (base/shutdown.hpp): a send refuses to start, and
// a transfer under way ends within about a second.
inline constexpr int kHttpShuttingDown = -5;
inline constexpr std::string_view kHttpShuttingDownText = "the program is stopping";

bool http_timed_out(const Error& e);

// A client is cheap to share: every thread may call send() at once. The clients
// for one User-Agent share one pool of connections, DNS answers and TLS sessions.
class HttpClient {
public:
    // The process's client for this User-Agent, made on first use and kept.
    static Result<std::shared_ptr<HttpClient>> shared(std::string_view user_agent);

    // Blocks until the final reply (any status), a transport failure or the
    // program's stop.
    Result<HttpResponse> send(const HttpRequest& req) const;

    const std::string& user_agent() const { return user_agent_; }

    struct Pool;   // the libcurl share handle and its locks
    HttpClient(std::string user_agent, std::shared_ptr<Pool> pool);

private:
    std::string user_agent_;
    std::shared_ptr<Pool> pool_;
};

// "vantrel/0.7.23 (" + contact + ")": what ESI, EVE SSO and the static-data site are sent.
std::string service_user_agent(std::string_view contact);

// Checks a service's base address: an absolute http or https address with a host
// and without user name, password, query or fragment; plain http only when the host
// is loopback (localhost, 127.0.0.0/8, ::1). Returns it without a trailing "/".
Result<std::string> check_base_url(std::string_view url);

// The base address of a service: the override variable when it is set and not
// empty (checked with check_base_url; a failure names the variable), else `fallback`.
Result<std::string> service_base_url(std::string_view env_var, std::string_view fallback);

// Whether a URL may be fetched at all: https anywhere, http only to loopback.
bool url_scheme_allowed(std::string_view url);

// "host" or "host:port" as the address names it (the value of a Host header).
Result<std::string> url_authority(std::string_view url);

// The standard reason phrase of a status ("Not Found"); empty for one without.
std::string_view http_reason_phrase(int status);
// A reply's status as a failure's description: "HTTP status 500 (Internal Server
// Error)", or "HTTP status 599" for a status without a phrase.
std::string http_status_text(int status);

// application/x-www-form-urlencoded as HTML forms write it: pairs in their order,
// "+" for space, "*" kept, "~" encoded (the token refresh and ESI queries).
std::string form_urlencode_plus(const std::vector<std::pair<std::string, std::string>>& pairs);

// A reply body made fit for a message or a log line: invalid UTF-8 replaced,
// control characters removed, at most `max_chars` characters kept.
inline constexpr std::size_t kReplyTextLimit = 1000;
std::string reply_text_for_message(std::string_view body, std::size_t max_chars = kReplyTextLimit);

}  // namespace vantrel::core
