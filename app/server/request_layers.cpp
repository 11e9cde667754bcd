/*
 * Decides whether a request may go on, sets the response's browser-facing headers, and names and
 * logs page times. session_gate checks the origin first through same_origin_check and then the
 * token through session_check; an empty result lets the request pass. A first load with the token
 * in k is answered with a redirect that moves the token into a cookie. After the response,
 * timing_done logs HTML pages fetched with GET and stamps the pages-changed time for POSTs that
 * may change data.
 */
#include "app/server/request_layers.hpp"
#include "base/ascii.hpp"

#include "app/server/pages_changed.hpp"
#include "core/storage/logger.hpp"

#include <fmt/format.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <array>

namespace vantrel::app {

namespace {

constexpr std::string_view kLogTarget = "vantrel";
constexpr std::string_view kTimingTarget = "vantrel::timing";

// POSTs under these keys store nothing that a page snapshot shows.
constexpr std::array<std::string_view, 9> kNoChangePrefixes = {
    "/fittings/", "/copy", "/orders/open", "/support/donate", "/localwatch/",
    "/launch", "/previews/focus", "/bookmarks/go", "/hotkey",
};

// A value with other bytes counts as missing, so a Host holding such bytes is refused by
// same_origin_check, which requires one.
std::optional<std::string_view> visible(std::optional<std::string_view> v) {
    if (v && !is_visible_ascii(*v)) return std::nullopt;
    return v;
}


// Constant-time for candidates of the token's length; only the length test comes first.
bool token_equals(std::string_view candidate, std::string_view token) {
    // An empty token matches nothing, not even an empty candidate.
    if (token.empty() || candidate.size() != token.size()) return false;
    return CRYPTO_memcmp(candidate.data(), token.data(), token.size()) == 0;
}

// Parts may be empty: "a&&b" gives "a", "" and "b", and empty text gives one empty part. f returns
// false to stop early.
template <class F>
void for_each_part(std::string_view text, char sep, F&& f) {
    size_t start = 0;
    while (true) {
        size_t end = text.find(sep, start);
        if (!f(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start))) return;
        if (end == std::string_view::npos) return;
        start = end + 1;
    }
}

bool is_foreign_site(std::optional<std::string_view> site) {
    return site && (*site == "same-site" || *site == "cross-site");
}

// The source must be "http://" and an own host up to the first '/'.
bool source_is_own(std::string_view source, std::uint16_t port) {
    constexpr std::string_view scheme = "http://";
    if (!source.starts_with(scheme)) return false;
    auto rest = source.substr(scheme.size());
    return is_own_host(rest.substr(0, rest.find('/')), port);
}

std::string_view or_dash(std::optional<std::string_view> v) { return v ? *v : std::string_view("-"); }

}  // namespace

const std::string& content_security_policy() {
    static const std::string csp = fmt::format(
        "default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self' 'unsafe-inline'; "
        "img-src 'self' {}; font-src 'self'; connect-src 'self'; object-src 'none'; base-uri 'none'; "
        "form-action 'self'; frame-ancestors 'none'",
        kImageServerOrigin);
    return csp;
}

bool is_own_host(std::string_view host, std::uint16_t port) {
    auto check = [&](std::string_view name) {
        // The port is required and compared as text: for port 8080, "localhost:8080" passes, while
        // "localhost", "localhost:08080" and "localhost.example:8080" fail.
        if (!host.starts_with(name) || host.size() <= name.size() || host[name.size()] != ':') return false;
        auto digits = host.substr(name.size() + 1);
        return digits == fmt::format("{}", port);
    };
    return check("127.0.0.1") || check("localhost");
}

bool same_origin_check(std::string_view method, const OriginHeaders& raw, std::uint16_t port) {
    const auto host = visible(raw.host), origin = visible(raw.origin), referer = visible(raw.referer),
               site = visible(raw.sec_fetch_site);
    const bool bad_host = !host || !is_own_host(*host, port);
    const bool cross_site = is_foreign_site(site);
    const auto source = origin ? origin : referer;

    if (method == "GET" || method == "HEAD") {
        // A GET or HEAD may come without Origin and Referer, as a typed address does, but a source
        // that is present must be an own host.
        if (source && !source_is_own(*source, port)) return false;
        return !bad_host && !cross_site;
    }
    // With this value from the browser only the Host is still checked. Without it, any method
    // other than GET and HEAD needs an Origin or Referer that names an own host.
    if (site && *site == "same-origin") return !bad_host;
    if (!source || !source_is_own(*source, port)) return false;
    return !bad_host && !cross_site;
}

// Cookie, header and query are tried in that order, and a wrong value in one falls through to the
// next. A request with both a good cookie and a good k is therefore Authorised and isn't
// redirected.
SessionOutcome session_check(const Request& request, std::string_view token) {
    if (auto cookie = request.headers.get("cookie"); cookie && is_visible_ascii(*cookie)) {
        bool found = false;
        for_each_part(*cookie, ';', [&](std::string_view piece) {
            piece = ascii_trim(piece);
            constexpr std::string_view name = "vantrel_token=";
            if (piece.starts_with(name) && token_equals(piece.substr(name.size()), token)) found = true;
            return !found;
        });
        if (found) return SessionOutcome::Authorised;
    }
    if (auto header = request.headers.get(kTokenHeader); header && is_visible_ascii(*header)) {
        if (token_equals(*header, token)) return SessionOutcome::Authorised;
    }
    if (request.query) {
        bool found = false;
        for_each_part(*request.query, '&', [&](std::string_view part) {
            if (part.size() >= 2 && part.starts_with("k=") && token_equals(part.substr(2), token)) found = true;
            return !found;
        });
        if (found) return SessionOutcome::FirstLoad;
    }
    return SessionOutcome::NotAuthorised;
}

std::string url_without_k(std::string_view path, const std::optional<std::string>& query) {
    // Leading slashes and backslashes shrink to one '/', because a browser reads a location such
    // as "//a/b" as path "/b" on host "a"; here it becomes "/a/b".
    const size_t leading = path.find_first_not_of("/\\");
    std::string out = "/";
    if (leading != std::string_view::npos) out += path.substr(leading);
    if (!query) return out;
    std::string kept;
    // Tells whether a part was kept even when that part is empty, which kept alone can't show.
    // "k=T&tab=x" gives "?tab=x", and "k=T" alone leaves no '?'.
    bool any = false;
    for_each_part(*query, '&', [&](std::string_view part) {
        if (part.starts_with("k=")) return true;
        if (any) kept += '&';
        kept += part;
        any = true;
        return true;
    });
    if (any) {
        out += '?';
        out += kept;
    }
    return out;
}

std::optional<Response> session_gate(const Request& request, std::string_view token, std::uint16_t port) {
    // The log lines carry only the path, since the query may hold the token in k.
    const std::string_view log_path = request.path.empty() ? std::string_view("/") : std::string_view(request.path);
    const auto& h = request.headers;
    // Headers::get answers with the first field only, so a second Host or Origin would go unread;
    // counting them refuses such requests.
    if (h.count("host") > 1) return empty_response(400);
    OriginHeaders origin{h.get("host"), h.get("origin"), h.get("referer"), h.get("sec-fetch-site"), h.get("sec-fetch-dest")};
    if (h.count("origin") > 1 || !same_origin_check(request.method, origin, port)) {
        core::log_warn(kLogTarget, "blocked {} {} (sec-fetch-site {}, dest {}, mode {})", request.method, log_path,
                       or_dash(visible(origin.sec_fetch_site)), or_dash(visible(origin.sec_fetch_dest)),
                       or_dash(visible(h.get("sec-fetch-mode"))));
        return plain_text(403, std::string(kCrossOriginBlocked));
    }
    // Placed between the two checks: this path needs an own host like any other, but no token.
    if (request.path == kHealthPath) return std::nullopt;

    switch (session_check(request, token)) {
        case SessionOutcome::Authorised:
            return std::nullopt;
        case SessionOutcome::NotAuthorised:
            core::log_warn(kLogTarget, "blocked {} {} (no session token)", request.method, log_path);
            return plain_text(403, std::string(kSessionNotAuthorised));
        case SessionOutcome::FirstLoad: {
            Response r = plain_text(302, "");
            r.headers.set("location", url_without_k(request.path, request.query));
            r.headers.set("set-cookie", fmt::format("{}={}; HttpOnly; SameSite=Strict; Path=/", kSessionCookie, token));
            return r;
        }
    }
    return plain_text(403, std::string(kSessionNotAuthorised));
}

void security_headers(Response& response) {
    auto& h = response.headers;
    h.set("x-frame-options", "DENY");
    h.set("content-security-policy", content_security_policy());
    auto type = h.get("content-type");
    // Worked out before the next set, which may reallocate the fields that type points into. A
    // response without a content type counts as not static and gets no-store; a static one keeps
    // the cache-control it already had.
    bool static_content = type && is_visible_ascii(*type) &&
                          (type->find("text/css") != std::string_view::npos || type->find("font/") != std::string_view::npos ||
                           type->find("image/") != std::string_view::npos ||
                           type->find("javascript") != std::string_view::npos);
    if (!static_content) h.set("cache-control", "no-store");
    h.set("x-content-type-options", "nosniff");
    h.set("referrer-policy", "same-origin");
}

std::string timing_path(std::string_view path) {
    if (path.empty()) return "/";
    std::string out;
    out.reserve(path.size() + 8);
    bool first = true;
    for_each_part(path, '/', [&](std::string_view seg) {
        if (!first) out += '/';
        first = false;
        // "/a/12/b" becomes "/a/{id}/b", while "12b" and empty segments stay, so paths that differ
        // only in a number share one key.
        bool digits = !seg.empty() && seg.find_first_not_of("0123456789") == std::string_view::npos;
        out += digits ? std::string_view("{id}") : seg;
        return true;
    });
    return out;
}

std::string timing_key(std::string_view path, const std::optional<std::string>& query) {
    std::string key = timing_path(path);
    if (!query) return key;
    std::optional<std::string_view> tab;
    for_each_part(*query, '&', [&](std::string_view part) {
        auto eq = part.find('=');
        if (eq == std::string_view::npos) return true;
        if (part.substr(0, eq) != "tab") return true;
        tab = part.substr(eq + 1);
        return false;
    });
    if (!tab) return key;
    // Path "/a/7" with query "x=1&tab=b" gives "/a/{id}?tab=b". Only the first tab counts: one
    // with other characters is left out of the key and no later one is tried.
    bool clean = std::all_of(tab->begin(), tab->end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
    if (clean) {
        key += "?tab=";
        key += *tab;
    }
    return key;
}

// Matches by prefix: "/fittings/" covers "/fittings/{id}" but not "/fittings", and "/copy" covers
// every longer key that starts with it.
bool post_changes_pages(std::string_view key) {
    for (auto prefix : kNoChangePrefixes)
        if (key.starts_with(prefix)) return false;
    return true;
}

void timing_done(std::string_view method, std::string_view key, const Response& response, std::uint64_t elapsed_ms) {
    // The response status plays no part, so a POST that failed also makes the stored snapshots
    // stale.
    if (method == "POST" && post_changes_pages(key)) stamp_pages_changed();
    if (method != "GET") return;
    auto type = response.content_type();
    if (type && is_visible_ascii(*type) && type->starts_with("text/html"))
        core::log_info(kTimingTarget, "page {} {} {} ms", key, response.status, elapsed_ms);
}

}  // namespace vantrel::app
