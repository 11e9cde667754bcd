// The two layers every dashboard request passes: the session layer (same-origin
// check, session token check, first load by `k`, security headers) and, inside it,
// the timing layer (page time log line, pages-changed stamp after a POST).
// The server calls session_gate / timing_done / security_headers around the router;
// the pieces are public so tests and the desktop's own callers can use them alone.
#pragma once
#include "app/server/http.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kSessionCookie = "vantrel_token";
inline constexpr std::string_view kTokenHeader = "x-vantrel-token";
inline constexpr std::string_view kHealthPath = "/health";

// The game's image server; the page kit builds type icon addresses on it, and the
// content-security-policy admits pictures from it.
inline constexpr std::string_view kImageServerOrigin = "https://images.evetech.net";

inline constexpr std::string_view kCrossOriginBlocked = "Cross-origin request blocked";
inline constexpr std::string_view kSessionNotAuthorised = "This app session isn't authorised. Reopen the app.";

// "default-src 'self'; script-src ...; frame-ancestors 'none'"
const std::string& content_security_policy();

// Exactly "127.0.0.1:{port}" or "localhost:{port}", byte for byte.
bool is_own_host(std::string_view host, std::uint16_t port);

struct OriginHeaders {
    std::optional<std::string_view> host, origin, referer, sec_fetch_site, sec_fetch_dest;
};
bool same_origin_check(std::string_view method, const OriginHeaders& h, std::uint16_t port);

enum class SessionOutcome { Authorised, FirstLoad, NotAuthorised };
// Cookie, then header, then `k` in the query; comparisons are constant-time.
SessionOutcome session_check(const Request& request, std::string_view token);

// The address of a first load with every "k=" part of the query taken out. The
// path always begins with exactly one "/": a leading run of "/" and "\" (which a
// browser reads as another site's address) becomes one "/".
std::string url_without_k(std::string_view path, const std::optional<std::string>& query);

// The session layer's own answer for a request it does not pass on, or nothing when
// the request goes on to the timing layer and its handler. Writes the WARN lines.
// A request with more than one Host header is answered 400 with an empty body, and
// one with more than one Origin header is refused as cross-origin: either could
// otherwise pass on the first value while something downstream reads another.

std::optional<Response> session_gate(const Request& request, std::string_view token, std::uint16_t port);

// Sets the five security headers (cache-control kept only for static content types).
void security_headers(Response& response);

// The key of the timing line: digit segments shown as "{id}", then "?tab=" and the
// first `tab` value when it is made of letters, digits, '-' and '_' only.
std::string timing_key(std::string_view path, const std::optional<std::string>& query);
std::string timing_path(std::string_view path);

// True when a POST to this timing key changes data that stored pages show.
bool post_changes_pages(std::string_view timing_key);

// After the handler answered: stamps pages_changed_at for a data-changing POST and
// writes "page {key} {status} {ms} ms" for a GET answered with HTML.
void timing_done(std::string_view method, std::string_view key, const Response& response, std::uint64_t elapsed_ms);

}  // namespace vantrel::app
