/*
 * Sends HTTP requests through libcurl, following redirects itself so that each hop meets the same
 * address rules, and adds helpers for base URLs, form bodies and message texts. HttpClient::shared
 * hands out one client per User-Agent, whose connections, DNS entries and TLS sessions are pooled.
 * Its send checks headers and method, then loops: it checks the address, runs one easy handle
 * whose callbacks fill a Transfer, and either rewrites its own copy of the request for the next
 * hop or returns the reply. A callback that breaks off a transfer leaves a flag in Transfer, which
 * send reads before libcurl's result code.
 */
#include "core/http/http_client.hpp"
#include "base/ascii.hpp"

#include "core/storage/config.hpp"
#include "base/shutdown.hpp"
#include "base/utf8.hpp"

#include <boost/url.hpp>
#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

#include <sys/socket.h>

namespace vantrel::core {

namespace urls = boost::urls;

namespace {

// Header names are tokens; values may hold tab and printable ASCII only, so no
// caller text can end a line early and smuggle in headers of its own.
bool header_name_ok(std::string_view name) {
    if (name.empty()) return false;
    // Bytes of 0x80 and above fail here whether char is signed or not: as negative numbers they
    // miss the lower bound, as positive ones the upper. send applies the same test to the request
    // method.
    return std::all_of(name.begin(), name.end(), [](char c) { return c > 0x20 && c < 0x7f && c != ':'; });
}
bool header_value_ok(std::string_view value) {
    return std::all_of(value.begin(), value.end(), [](char c) { return c == '\t' || (c >= 0x20 && c < 0x7f); });
}

// Judges the host as written and looks no name up, so a name other than localhost counts as remote
// even if it resolves to this computer.
bool host_is_loopback(const urls::url_view& u) {
    switch (u.host_type()) {
        case urls::host_type::ipv4: return u.host_ipv4_address().is_loopback();
        case urls::host_type::ipv6: return u.host_ipv6_address().is_loopback();
        case urls::host_type::name: return ascii_iequals(u.encoded_host(), "localhost");
        default: return false;
    }
}

// send asks this again for each hop, so an https address can't redirect to plain http on another
// machine.
bool scheme_allowed(const urls::url_view& u) {
    if (u.scheme_id() == urls::scheme::https) return u.has_authority() && !u.encoded_host().empty();
    if (u.scheme_id() == urls::scheme::http) return u.has_authority() && host_is_loopback(u);
    return false;
}

// Scheme, host and port together decide whether a redirect stays at home; a move from http to
// https on the same host already counts as leaving.
struct Origin {
    std::string scheme, host;
    std::uint16_t port = 0;
    bool operator==(const Origin&) const = default;
};

// Lower-cases scheme and host and fills in the default port, so an https address without a port
// equals the same one with port 443 written out.
Origin origin_of(const urls::url_view& u) {
    Origin o{ascii_lower(u.scheme()), ascii_lower(u.encoded_host()), 0};
    if (u.has_port()) {
        o.port = u.port_number();
    } else {
        o.port = u.scheme_id() == urls::scheme::https ? 443 : 80;
    }
    return o;
}

// 300 and 304 are not in the list, so such replies go back to the caller as they are, even with a
// Location header.
bool is_redirect_status(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Must succeed before any other libcurl call. The result is kept, so a failed global init is
// reported again to later callers and not retried.
Status curl_ready() {
    static std::once_flag once;
    static CURLcode rc = CURLE_OK;
    std::call_once(once, [] { rc = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (rc != CURLE_OK) return fail_curl(curl_easy_strerror(rc), rc);
    return ok();
}

// What one hop of a send collects while libcurl runs.
struct Transfer {
    // Undecided lasts until the first body bytes arrive; a reply without a body never leaves it.
    // Sink passes the bytes to the caller, Collect gathers them in body, Discard drops the page
    // that comes with a redirect.
    enum class Mode { Undecided, Sink, Collect, Discard };

    const HttpRequest* req = nullptr;
    CURL* easy = nullptr;
    // Taken anew for each hop, since send makes a Transfer per hop; on_progress polls it.
    std::stop_token stop = shutdown_token();
    HttpHeaders headers;
    std::string body;
    Mode mode = Mode::Undecided;
    bool stopped = false;
    bool shut_down = false;
    bool too_large = false;
    // Starts at -1, a value no byte count takes, so the first real count is seen as new.
    curl_off_t last_reported = -1;

    // Runs at the first body bytes, when the status and headers of the final reply are in. The
    // choice then stands for the rest of the hop.
    void decide() {
        if (mode != Mode::Undecided) return;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        // Must match the test send makes after the transfer. If the two differed, a redirect page
        // could reach the caller's sink, or a reply meant for the caller could lose its body. A
        // non-2xx reply goes to Collect even when there is a sink, so an error text ends up in the
        // response and not in, say, a download.
        if (req->redirects == Redirects::Follow && is_redirect_status(status) && headers.has("Location"))
            mode = Mode::Discard;
        else if (req->body_sink && status >= 200 && status < 300)
            mode = Mode::Sink;
        else
            mode = Mode::Collect;
    }
};

// libcurl hands over one header line per call and fails the transfer if the returned size differs
// from what it gave.
size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    // Each reply of the exchange (an interim 100, say) starts with its status line.
    if (line.starts_with("HTTP/")) {
        // Drops what an earlier reply left, so only the headers of the last one reach decide and
        // send.
        t->headers = {};
        return line.size();
    }
    std::string_view text = ascii_trim(line);
    auto colon = text.find(':');
    // The blank line that ends the headers and lines without a name or colon are skipped without
    // failing the transfer.
    if (!text.empty() && colon != std::string_view::npos && colon > 0)
        t->headers.add(std::string(ascii_trim(text.substr(0, colon))), std::string(ascii_trim(text.substr(colon + 1))));
    return line.size();
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    t->decide();
    switch (t->mode) {
        case Transfer::Mode::Discard: return n;
        case Transfer::Mode::Sink:
            // A false from the sink ends the transfer. The flag lets send report it as the
            // caller's stop, since libcurl itself would only call it a write error.
            if (!t->req->body_sink(std::string_view(data, n))) {
                t->stopped = true;
                return CURL_WRITEFUNC_ERROR;
            }
            return n;
        default:
            // A max_body of 0 means no limit. The check comes before the append, so body never
            // grows past it: with a limit of 10 and 8 bytes held, 2 more fit, while 3 more end the
            // transfer. Bytes that go to a sink are not counted.
            if (t->req->max_body && t->body.size() + n > t->req->max_body) {
                t->too_large = true;
                return CURL_WRITEFUNC_ERROR;
            }
            t->body.append(data, n);
            return n;
    }
}

// libcurl calls this often while bytes move and about once a second while none
// do, so a hung peer still lets the transfer see the program's stop.
int on_progress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (t->stop.stop_requested()) {
        t->shut_down = true;
        // Any value but 0 makes libcurl abort the transfer.
        return 1;
    }
    // The calls made while nothing moves repeat the same count, and these are not passed on.
    if (!t->req->on_progress || dlnow == t->last_reported || dlnow == 0) return 0;
    // Keeps the bytes of a redirect page out of the caller's progress.
    if (t->mode == Transfer::Mode::Discard || t->mode == Transfer::Mode::Undecided) return 0;
    t->last_reported = dlnow;
    std::optional<std::uint64_t> total;
    // libcurl gives 0 when it doesn't know the length; the caller then gets an empty total.
    if (dltotal > 0) total = static_cast<std::uint64_t>(dltotal);
    t->req->on_progress(static_cast<std::uint64_t>(dlnow), total);
    return 0;
}

// libcurl's own socket() leaves the descriptor inheritable; the program starts other
// programs (the browser), and those must not hold its pooled connections.
curl_socket_t open_socket(void*, curlsocktype, curl_sockaddr* address) {
    // Setting the flag within socket() leaves no moment in which another thread could start a
    // program that inherits the descriptor.
    const int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    return fd < 0 ? CURL_SOCKET_BAD : fd;
}

// Owns the header lines. libcurl doesn't copy the list, so it has to outlive curl_easy_perform.
struct CurlList {
    curl_slist* list = nullptr;
    ~CurlList() { curl_slist_free_all(list); }
    bool add(const std::string& line) {
        // On failure libcurl returns null and leaves the old list intact, so list is replaced only
        // on success and is still freed.
        curl_slist* next = curl_slist_append(list, line.c_str());
        if (!next) return false;
        list = next;
        return true;
    }
};

struct EasyHandle {
    CURL* h = curl_easy_init();
    ~EasyHandle() {
        if (h) curl_easy_cleanup(h);
    }
};

// Marks requests refused by the rules here, as against failures that libcurl reports.
Error invalid(std::string text) { return Error::ours(std::move(text), kHttpInvalidRequest); }

}  // namespace

// ---------------------------------------------------------------- headers

void HttpHeaders::set(std::string_view name, std::string value) {
    remove(name);
    items_.push_back({std::string(name), std::move(value)});
}

void HttpHeaders::remove(std::string_view name) {
    std::erase_if(items_, [&](const HttpHeader& h) { return ascii_iequals(h.name, name); });
}

// Gives the first match. The view points into the stored header and ends with it, so it must not
// be kept past a change to the headers.
std::optional<std::string_view> HttpHeaders::get(std::string_view name) const {
    for (const auto& h : items_)
        if (ascii_iequals(h.name, name)) return std::string_view(h.value);
    return std::nullopt;
}

std::vector<std::string_view> HttpHeaders::get_all(std::string_view name) const {
    std::vector<std::string_view> out;
    for (const auto& h : items_)
        if (ascii_iequals(h.name, name)) out.emplace_back(h.value);
    return out;
}

// Holds for send's own check of the deadline between hops as well as for libcurl's connect, total
// and low-speed limits, which share this code.
bool http_timed_out(const Error& e) { return e.is_curl(CURLE_OPERATION_TIMEDOUT); }

// ---------------------------------------------------------------- the pool

struct HttpClient::Pool {
    CURLSH* share = nullptr;
    std::mutex locks[CURL_LOCK_DATA_LAST];

    ~Pool() {
        // Runs before the mutexes are destroyed, which matters because libcurl takes its lock
        // during the cleanup too.
        if (share) curl_share_cleanup(share);
    }

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
        // The kind of access is ignored, so readers also exclude each other.
        static_cast<Pool*>(user)->locks[data].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* user) { static_cast<Pool*>(user)->locks[data].unlock(); }
};

HttpClient::HttpClient(std::string user_agent, std::shared_ptr<Pool> pool)
    : user_agent_(std::move(user_agent)), pool_(std::move(pool)) {}

// The same User-Agent text gives the same client, and so the same pool. The registry keeps a
// reference to each client, so a pool lives on after its callers let go.
Result<std::shared_ptr<HttpClient>> HttpClient::shared(std::string_view user_agent) {
    if (!header_value_ok(user_agent)) return std::unexpected(invalid("the User-Agent holds characters a header can't carry"));
    TRY_VOID(curl_ready());

    static std::mutex registry_mutex;
    static std::map<std::string, std::shared_ptr<HttpClient>, std::less<>> registry;
    // Held until the new client is stored, so two threads asking at once can't build two pools for
    // one User-Agent.
    std::lock_guard guard(registry_mutex);
    if (auto it = registry.find(user_agent); it != registry.end()) return it->second;

    auto pool = std::make_shared<Pool>();
    pool->share = curl_share_init();
    if (!pool->share) return fail("libcurl couldn't set up a connection pool");
    curl_share_setopt(pool->share, CURLSHOPT_LOCKFUNC, &Pool::lock);
    curl_share_setopt(pool->share, CURLSHOPT_UNLOCKFUNC, &Pool::unlock);
    // The raw pointer stays good when the shared_ptr is moved into the client below, since the
    // Pool itself doesn't move.
    curl_share_setopt(pool->share, CURLSHOPT_USERDATA, pool.get());
    for (auto data : {CURL_LOCK_DATA_CONNECT, CURL_LOCK_DATA_DNS, CURL_LOCK_DATA_SSL_SESSION}) {
        CURLSHcode rc = curl_share_setopt(pool->share, CURLSHOPT_SHARE, data);
        // Returning here drops the only reference to the pool, whose destructor frees the share;
        // nothing has been registered, so a later call tries again.
        if (rc != CURLSHE_OK) return fail(curl_share_strerror(rc));
    }
    auto client = std::make_shared<HttpClient>(std::string(user_agent), std::move(pool));
    registry.emplace(std::string(user_agent), client);
    return client;
}

// ---------------------------------------------------------------- sending

Result<HttpResponse> HttpClient::send(const HttpRequest& original) const {
    for (const auto& h : original.headers.items()) {
        if (!header_name_ok(h.name)) return std::unexpected(invalid(fmt::format("the header name \"{}\" is not allowed", h.name)));
        if (!header_value_ok(h.value))
            return std::unexpected(invalid(fmt::format("the value of the header {} holds characters a header can't carry", h.name)));
    }
    if (original.method.empty() || !header_name_ok(original.method))
        return std::unexpected(invalid("the request method is not allowed"));

    using Clock = std::chrono::steady_clock;
    // A total_timeout of 0 means no deadline, and the deadline computed below is then not used.
    const bool limited = original.total_timeout.count() > 0;
    const auto deadline = Clock::now() + original.total_timeout;

    HttpRequest req = original;   // hops may change method, body, headers and address
    urls::url first_url;
    {
        auto parsed = urls::parse_absolute_uri(req.url);
        if (!parsed) return std::unexpected(invalid(fmt::format("\"{}\" is not a web address", req.url)));
        first_url = *parsed;
    }
    // Taken once, from the address the caller gave, because req.url is overwritten at each
    // redirect.
    const Origin first_origin = origin_of(first_url);
    bool left_origin = false;

    for (int hop = 0;; ++hop) {
        // on_progress sees a stop only while a transfer runs; this catches one that came before
        // the first hop or between two.
        if (shutdown_requested()) return fail_ours(std::string(kHttpShuttingDownText), kHttpShuttingDown);
        auto parsed = urls::parse_absolute_uri(req.url);
        if (!parsed) return std::unexpected(invalid(fmt::format("\"{}\" is not a web address", req.url)));
        if (!scheme_allowed(*parsed))
            return std::unexpected(invalid(fmt::format("\"{}\" is refused: only https, or plain http to this computer", req.url)));

        EasyHandle easy;
        if (!easy.h) return fail("libcurl couldn't start a request");
        CURL* h = easy.h;
        char errbuf[CURL_ERROR_SIZE] = {};
        Transfer t;
        t.req = &req;
        t.easy = h;

        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
        curl_easy_setopt(h, CURLOPT_SHARE, pool_->share);
        // Keeps libcurl from using signals for its timeouts, which would disturb a program with
        // several threads.
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, &open_socket);
        curl_easy_setopt(h, CURLOPT_URL, req.url.c_str());
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);   // hops are followed below, under our rules
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(h, CURLOPT_USERAGENT, user_agent_.c_str());
        curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
        if (host_is_loopback(*parsed)) curl_easy_setopt(h, CURLOPT_PROXY, "");   // never send loopback traffic to a proxy

        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(req.connect_timeout.count()));
        if (limited) {
            // All hops share one deadline: with 30 seconds in total and 12 spent on the first hop,
            // the second gets 18,000 ms.
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            // Must not reach the option below, where libcurl takes 0 as no timeout at all.
            if (left <= 0) return fail_curl("the request timed out", CURLE_OPERATION_TIMEDOUT);
            curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(left));
        }
        // When this is 0 the option is left alone and libcurl's default age for reusing an idle
        // connection applies.
        if (req.idle_connection_limit.count() > 0)
            curl_easy_setopt(h, CURLOPT_MAXAGE_CONN, static_cast<long>(req.idle_connection_limit.count()));
        if (req.fresh_connection) curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
        // Needs both values: the transfer is given up when its speed stays below the limit for
        // stall_time seconds.
        if (req.stall_bytes_per_second > 0 && req.stall_time.count() > 0) {
            curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, req.stall_bytes_per_second);
            curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(req.stall_time.count()));
        }

        CurlList lines;
        bool ok_lines = true;
        for (const auto& hd : req.headers.items()) ok_lines = ok_lines && lines.add(hd.name + ": " + hd.value);
        // libcurl would otherwise hold a large body back waiting for "100 Continue".
        if (!req.headers.has("Expect")) ok_lines = ok_lines && lines.add("Expect:");
        if (!ok_lines) return fail("libcurl couldn't take the request headers");
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, lines.list);

        // A GET with a body takes the last branch, where the method is set by name and the body
        // sent along. A HEAD never sends its body.
        if (req.method == "GET" && req.body.empty()) {
            curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        } else if (req.method == "HEAD") {
            curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
        } else {
            if (req.method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, req.method.c_str());
            // An empty POST still goes through here, so that it is sent as a POST with length 0; a
            // DELETE without a body only gets its method name.
            if (!req.body.empty() || req.method == "POST") {
                // The explicit size lets a body hold zero bytes, which would otherwise end it
                // early.
                curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
                // libcurl keeps this pointer and makes no copy, so req.body must not change until
                // the transfer is over.
                curl_easy_setopt(h, CURLOPT_POSTFIELDS, req.body.data());
            }
        }

        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &on_progress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);

        CURLcode rc = curl_easy_perform(h);
        // These flags come before rc, because after a callback's abort rc only tells that some
        // callback ended the transfer.
        if (t.shut_down) return fail_ours(std::string(kHttpShuttingDownText), kHttpShuttingDown);
        if (t.stopped) return fail_ours(std::string(kHttpStoppedText), kHttpStopped);
        if (t.too_large)
            return fail_ours(fmt::format("the reply is larger than {} bytes", req.max_body), kHttpBodyTooLarge);
        if (rc != CURLE_OK) {
            // The buffer usually says more than the general text for the code, but libcurl may
            // leave it empty.
            std::string text = errbuf[0] ? std::string(ascii_trim(errbuf)) : std::string(curl_easy_strerror(rc));
            return fail_curl(std::move(text), rc);
        }

        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        // A view into t.headers, so it is used up before the headers are moved into the response.
        auto location = t.headers.get("Location");
        if (req.redirects == Redirects::Follow && is_redirect_status(status) && location) {
            // hop counts the redirects already followed. With max_redirects 2, hops 0 and 1 may
            // redirect and a redirect at hop 2 fails, so at most three requests go out; with 0 the
            // first redirect fails.
            if (hop >= req.max_redirects)
                return fail_ours(fmt::format("more than {} redirects", req.max_redirects), kHttpTooManyRedirects);
            auto ref = urls::parse_uri_reference(*location);
            if (!ref) return std::unexpected(invalid(fmt::format("the redirect to \"{}\" is not a web address", *location)));
            urls::url next;
            if (!urls::resolve(*parsed, *ref, next))
                return std::unexpected(invalid(fmt::format("the redirect to \"{}\" is not a web address", *location)));
            // The next round parses the address as an absolute URI, whose grammar has no fragment,
            // so one left in place would be refused.
            next.remove_fragment();
            // Once a hop has left the first origin, later hops never regain its credentials.
            if (!(origin_of(next) == first_origin)) left_origin = true;
            if (left_origin) {
                // Host goes as well as the credentials, because a value set for the first server
                // would name the wrong one at the next.
                for (auto name : {"Authorization", "Cookie", "Proxy-Authorization", "Host"}) req.headers.remove(name);
            }
            // After 303 any method but HEAD becomes GET, and after 301 or 302 only POST does: a
            // PUT answered with 302 is sent again as PUT with its body, one answered with 303
            // becomes a GET without it. 307 and 308 change nothing.
            if (status == 303 || ((status == 301 || status == 302) && req.method == "POST")) {
                if (req.method != "HEAD") req.method = "GET";
                req.body.clear();
                req.headers.remove("Content-Type");
                req.headers.remove("Content-Length");
            }
            // Comes last because parsed views the text of req.url, which this replaces.
            req.url = std::string(next.buffer());
            continue;
        }

        HttpResponse rsp;
        rsp.status = static_cast<int>(status);
        rsp.headers = std::move(t.headers);
        // Empty when the bytes went to the sink.
        rsp.body = std::move(t.body);
        // The address of the last hop, which differs from the one asked for after a redirect.
        rsp.url = req.url;
        return rsp;
    }
}

// ---------------------------------------------------------------- small texts

std::string service_user_agent(std::string_view contact) {
    return fmt::format("vantrel/{} ({})", kVersion, contact);
}

bool url_scheme_allowed(std::string_view url) {
    auto parsed = urls::parse_absolute_uri(url);
    return parsed && scheme_allowed(*parsed);
}

// Gives the address in a form that paths can be added to. The scheme is tested apart from
// scheme_allowed, so that a wrong scheme and plain http to a remote host get different messages.
Result<std::string> check_base_url(std::string_view url) {
    auto parsed = urls::parse_absolute_uri(url);
    if (!parsed || !parsed->has_authority() || parsed->encoded_host().empty())
        return fail(fmt::format("\"{}\" is not a web address", url));
    const auto& u = *parsed;
    if (u.scheme_id() != urls::scheme::https && u.scheme_id() != urls::scheme::http)
        return fail(fmt::format("\"{}\" is not an http or https address", url));
    if (u.has_userinfo()) return fail(fmt::format("\"{}\" must not hold a user name or password", url));
    if (u.has_query() || u.has_fragment()) return fail(fmt::format("\"{}\" must not hold a query or fragment", url));
    if (!scheme_allowed(u))
        return fail(fmt::format("\"{}\" must use https (plain http only for localhost, 127.0.0.1 or ::1)", url));
    // Every slash at the end goes, so a path of "/api//" becomes "/api" and a route starting with
    // a slash doesn't double it.
    std::string out(u.buffer());
    while (out.ends_with('/')) out.pop_back();
    return out;
}

// An unset or empty variable gives the fallback, which is returned unchecked. A bad value is an
// error and doesn't fall back, so a mistyped setting can't quietly send requests to the default
// service.
Result<std::string> service_base_url(std::string_view env_var, std::string_view fallback) {
    const char* value = std::getenv(std::string(env_var).c_str());
    if (!value || !*value) return std::string(fallback);
    auto checked = check_base_url(value);
    if (!checked) return fail(fmt::format("{} is not usable: {}", env_var, checked.error().text));
    return checked;
}

// Host and port as written: a user name or password is left out, and no default port is added.
Result<std::string> url_authority(std::string_view url) {
    auto parsed = urls::parse_absolute_uri(url);
    if (!parsed || !parsed->has_authority()) return fail(fmt::format("\"{}\" is not a web address", url));
    return std::string(parsed->encoded_host_and_port());
}

namespace {

struct Reason {
    int status;
    std::string_view phrase;
};

// The reason phrases of the HTTP status registry for what a service or a proxy
// in front of it may answer.
constexpr Reason kReasons[] = {
    {300, "Multiple Choices"},   {301, "Moved Permanently"},
    {302, "Found"},              {303, "See Other"},
    {304, "Not Modified"},       {307, "Temporary Redirect"},
    {308, "Permanent Redirect"}, {400, "Bad Request"},
    {401, "Unauthorized"},       {402, "Payment Required"},
    {403, "Forbidden"},          {404, "Not Found"},
    {405, "Method Not Allowed"}, {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},    {409, "Conflict"},
    {410, "Gone"},               {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Content Too Large"},  {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"}, {421, "Misdirected Request"},
    {422, "Unprocessable Content"},
    {425, "Too Early"},          {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},  {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},    {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected"},      {510, "Not Extended"},
    {511, "Network Authentication Required"},
};

}  // namespace

std::string_view http_reason_phrase(int status) {
    for (const auto& r : kReasons)
        if (r.status == status) return r.phrase;
    // An empty view marks a status outside the table, 200 among them; http_status_text then gives
    // just "HTTP status 200".
    return {};
}

std::string http_status_text(int status) {
    const std::string_view phrase = http_reason_phrase(status);
    if (phrase.empty()) return fmt::format("HTTP status {}", status);
    return fmt::format("HTTP status {} ({})", status, phrase);
}

// Writes pairs in the given order and keeps duplicates. A space becomes a plus and other bytes
// outside the unreserved set become %XX, so the value "a b&c" gives "a+b%26c".
std::string form_urlencode_plus(const std::vector<std::pair<std::string, std::string>>& pairs) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    auto encode = [](std::string& out, std::string_view s) {
        for (char ch : s) {
            // Without the cast a byte above 0x7F could be negative, and c >> 4 would index before
            // kHex. As unsigned, 0xC3 gives 0xC and 0x3, so "%C3".
            auto c = static_cast<unsigned char>(ch);
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
                c == '.' || c == '_') {
                out += ch;
            } else if (c == ' ') {
                out += '+';
            } else {
                out += '%';
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
            }
        }
    };
    std::string out;
    for (const auto& [name, value] : pairs) {
        // After the first pair out holds at least its "=", so this is right even when name and
        // value are both empty.
        if (!out.empty()) out += '&';
        encode(out, name);
        out += '=';
        encode(out, value);
    }
    return out;
}

// Counts code points, not bytes, so the result can be longer than max_chars bytes but never ends
// inside a character. Dropped controls don't count; "a", a newline and "b" give "ab".
std::string reply_text_for_message(std::string_view body, std::size_t max_chars) {
    const std::string text = utf8_lossy(body);
    std::string out;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size() && chars < max_chars;) {
        auto b = static_cast<unsigned char>(text[i]);
        // The first byte alone gives the length, and the loop below reads that many bytes
        // unchecked, so this relies on utf8_lossy returning well-formed UTF-8.
        std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        // Each further byte adds six bits: C2 85 starts as 0x02, becomes 0x80 | 0x05 = 0x85, and
        // is then dropped as a C1 control, which a test of single bytes would not recognise.
        for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        // C0, DEL and C1 controls would break a message or a log line apart.
        bool control = cp < 0x20 || (cp >= 0x7f && cp < 0xa0);
        if (!control) {
            out.append(text, i, len);
            ++chars;
        }
        i += len;
    }
    return out;
}

}  // namespace vantrel::core
