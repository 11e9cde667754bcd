/*
 * Answers GET reads of ESI from remembered replies where it can and over HTTP otherwise, and
 * supplies the pieces such a read is made of. A client is built once from the configured contact
 * and base address and shares one process-wide transport behind a mutex. A read derives a pilot
 * key, looks up the stored reply, then loops over attempts that respect shutdown and this thread's
 * deadline. The outcome is a confirmed old body, a new one, or a failure that the stored copy may
 * cover. HTTP dates are parsed here too, since expiry and reply age rest on them.
 */
#include "core/esi/esi_client.hpp"

#include "base/redact.hpp"

#include "core/storage/config.hpp"
#include "base/encoding.hpp"
#include "base/ascii.hpp"
#include "base/shutdown.hpp"
#include "core/esi/esi_clock.hpp"
#include "core/esi/esi_store.hpp"
#include "core/storage/logger.hpp"
#include "core/esi/request_tracker.hpp"
#include "base/siphash.hpp"
#include "core/storage/token_refresh.hpp"
#include "base/utf8.hpp"

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parse.hpp>

#include <array>
#include <cmath>
#include <mutex>

namespace vantrel::core {

namespace {

constexpr auto kRequestTimeout = std::chrono::seconds(30);
constexpr auto kIdleConnectionLimit = std::chrono::seconds(60);
constexpr int kMaxRedirects = 10;
// A larger body is still returned to the caller, but goes neither to memory nor to disk. A body of
// exactly this size is kept.
constexpr size_t kMaxKeptBody = 4'194'304;   // 4 MiB
constexpr double kNoExpiresLifetime = 60;
// Less time left than this before the deadline carries no request: the attempt
// would time out before its first byte, so it is refused as if the time were up.
constexpr double kShortestAttempt = 0.01;

// Guards g_transport. Clients copy the shared_ptr under the lock and then use the transport
// without it, which works because a published transport is const.
std::mutex g_transport_mutex;
std::shared_ptr<const EsiTransport> g_transport;

// Takes the digits after the last colon of the "sub" claim, so "CHARACTER:EVE:12345" gives 12345;
// a subject without a colon is parsed whole. Nothing comes back for a token that isn't a readable
// JWT, so callers need another way to name such a pilot.
std::optional<int64_t> token_character_id(std::string_view token) {
    auto claims = decode_jwt_payload(token);
    if (!claims || !claims->is_object()) return std::nullopt;
    const auto* sub = claims->as_object().if_contains("sub");
    if (!sub || !sub->is_string()) return std::nullopt;
    std::string_view text = sub->as_string();
    if (auto colon = text.rfind(':'); colon != std::string_view::npos) text.remove_prefix(colon + 1);
    return parse_decimal_i64(text);
}

// Characters a request path may carry as they are; the rest are percent-encoded.
bool path_byte_ok(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    // "%" is let through, so a path that already holds "%20" is not encoded twice. "?" and "#" are
    // not in the set: a raw one would end the path and start a query or fragment.
    return std::string_view("-._~!$&'()*+,;=:@/%").find(char(c)) != std::string_view::npos;
}

std::string encode_path(std::string_view path) {
    std::string out;
    append_percent_encoded(out, path, path_byte_ok);
    return out;
}

// The time is in Unix seconds on our clock. When usable is false, the time is only the 60-second
// default, and a reply without an entity tag is then not kept at all.
struct Expiry {
    double at = 0;
    bool usable = false;   // from a readable Expires header
};

// With Date 12:00:00, Expires 12:05:00 and our clock at 12:00:30, the lifetime is 300 seconds and
// the result 12:05:30. Without a readable Date, Expires is taken as it stands.
Expiry reply_expiry(const HttpHeaders& headers, double now) {
    if (auto expires = esi_header_time(headers, "expires")) {
        double at = *expires;
        // ESI's clock and ours may differ: keep the lifetime ESI meant, not its wall time.
        if (auto date = esi_header_time(headers, "date")) at = *expires - *date + now;
        if (at > 0) return {at, true};
    }
    return {now + kNoExpiresLifetime, false};
}

// A body of {"error":"Not found"} yields just Not found. Any other body is given whole, made valid
// UTF-8 so that it can be shown and logged.
std::string refusal_detail(std::string_view body) {
    boost::system::error_code ec;
    auto v = boost::json::parse(body, ec);
    if (!ec && v.is_object())
        if (const auto* e = v.as_object().if_contains("error"); e && e->is_string()) return std::string(e->as_string());
    return utf8_lossy(body);
}

// Parses the stored text anew on each call, so a reply handed out shares no JSON tree with the
// stored copy or with other readers.
EsiReply reply_of(const StoredReply& stored) {
    return EsiReply{esi_parse_body(stored.body), stored.headers, stored.received_at};
}

// ---------------------------------------------------------------- HTTP-date

constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 7> kDays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<std::string_view, 7> kLongDays = {"Monday", "Tuesday", "Wednesday", "Thursday",
                                                       "Friday", "Saturday", "Sunday"};

// Days since 1970-01-01 in the Gregorian calendar. Years are counted from March, which puts the
// leap day last, and grouped in 400-year eras of 146097 days. For 1970-01-01 the year becomes
// 1969, era 4, year of era 369, day of year 306 and day of era 135080; 4 * 146097 + 135080 -
// 719468 is 0.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool leap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Accepts ASCII digits only, with no sign or space. There is no overflow check: callers pass at
// most four characters, and longer text would need one.
std::optional<int> digits(std::string_view s) {
    if (s.empty()) return std::nullopt;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// The match is case-sensitive, so "nov" is refused. Months count from 1, as civil_seconds expects.
std::optional<int> month_of(std::string_view s) {
    for (size_t i = 0; i < kMonths.size(); ++i)
        if (kMonths[i] == s) return int(i) + 1;
    return std::nullopt;
}

// "HH:MM:SS" as seconds of the day.
std::optional<int> time_of_day(std::string_view s) {
    if (s.size() != 8 || s[2] != ':' || s[5] != ':') return std::nullopt;
    auto h = digits(s.substr(0, 2)), m = digits(s.substr(3, 2)), sec = digits(s.substr(6, 2));
    // A leap second such as "23:59:60" is refused, which makes the whole date unreadable.
    if (!h || !m || !sec || *h > 23 || *m > 59 || *sec > 59) return std::nullopt;
    return *h * 3600 + *m * 60 + *sec;
}

// Joins a date and the seconds of its day into Unix seconds, refusing impossible days, years
// before 1970 and a weekday that contradicts the date. The month must be 1 to 12, since it indexes
// the table unchecked; month_of guarantees that. Sunday 6 November 1994 is day 9075: 9075 % 7 is
// 3, and (3 + 7 + 3) % 7 is 6, Sunday's index.
std::optional<double> civil_seconds(int64_t year, int month, int day, int tod, int weekday) {
    static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int last = kMonthDays[month - 1] + (month == 2 && leap(year) ? 1 : 0);
    if (day < 1 || day > last || year < 1970) return std::nullopt;
    const int64_t days = days_from_civil(year, unsigned(month), unsigned(day));
    // 1970-01-01 was a Thursday (index 3 from Monday).
    if (((days % 7) + 7 + 3) % 7 != weekday) return std::nullopt;
    return double(days * 86400 + tod);
}

template <size_t N>
std::optional<int> index_in(const std::array<std::string_view, N>& names, std::string_view s) {
    for (size_t i = 0; i < N; ++i)
        if (names[i] == s) return int(i);
    return std::nullopt;
}

// Tells the three forms apart by length and separator positions before reading any field, so the
// fixed offsets below stay inside the text. Once a form matches, a bad field fails the parse
// without trying the others.
std::optional<double> parse_http_date(std::string_view s) {
    // IMF-fixdate: "Sun, 06 Nov 1994 08:49:37 GMT"
    if (s.size() == 29 && s[3] == ',' && s[4] == ' ' && s[7] == ' ' && s[11] == ' ' && s[16] == ' ' &&
        s[25] == ' ' && s.substr(26) == "GMT") {
        auto wd = index_in(kDays, s.substr(0, 3));
        auto day = digits(s.substr(5, 2));
        auto month = month_of(s.substr(8, 3));
        auto year = digits(s.substr(12, 4));
        auto tod = time_of_day(s.substr(17, 8));
        if (!wd || !day || !month || !year || !tod) return std::nullopt;
        return civil_seconds(*year, *month, *day, *tod, *wd);
    }
    // asctime: "Sun Nov  6 08:49:37 1994"
    if (s.size() == 24 && s[3] == ' ' && s[7] == ' ' && s[10] == ' ' && s[19] == ' ') {
        auto wd = index_in(kDays, s.substr(0, 3));
        auto month = month_of(s.substr(4, 3));
        std::string_view day_text = s.substr(8, 2);
        // asctime pads a one-digit day with a space, which digits would refuse.
        if (day_text[0] == ' ') day_text.remove_prefix(1);
        auto day = digits(day_text);
        auto tod = time_of_day(s.substr(11, 8));
        auto year = digits(s.substr(20, 4));
        if (!wd || !day || !month || !year || !tod) return std::nullopt;
        return civil_seconds(*year, *month, *day, *tod, *wd);
    }
    // RFC 850: "Sunday, 06-Nov-94 08:49:37 GMT"
    if (auto comma = s.find(", "); comma != std::string_view::npos && s.size() == comma + 24) {
        // The size check above leaves exactly 22 characters after the comma and space, which is
        // what the indexes up to 19 rely on.
        auto wd = index_in(kLongDays, s.substr(0, comma));
        std::string_view rest = s.substr(comma + 2);
        if (rest[2] != '-' || rest[6] != '-' || rest[9] != ' ' || rest[18] != ' ' || rest.substr(19) != "GMT")
            return std::nullopt;
        auto day = digits(rest.substr(0, 2));
        auto month = month_of(rest.substr(3, 3));
        auto yy = digits(rest.substr(7, 2));
        auto tod = time_of_day(rest.substr(10, 8));
        if (!wd || !day || !month || !yy || !tod) return std::nullopt;
        // Two-digit years: 70 to 99 are the 1900s, the rest this century.
        return civil_seconds(*yy >= 70 ? 1900 + *yy : 2000 + *yy, *month, *day, *tod, *wd);
    }
    return std::nullopt;
}

}  // namespace

// ---------------------------------------------------------------- building

EsiResult<EsiClient> esi_client_build(std::shared_ptr<const TokenSource> pilot) {
    std::string contact = config()->contact;
    if (auto problem = contact_problem(contact)) return std::unexpected(esi_failure_message("", *problem));
    // Refused before any header is built: a line break here would end the header early.
    if (!is_header_value_text(contact)) return std::unexpected(esi_failure_message("", std::string(kContactUnsendableText)));
    std::string user_agent = service_user_agent(contact);

    auto base = service_base_url(kEsiBaseVar, kEsiBase);
    if (!base) return std::unexpected(esi_failure_message("", base.error().text));

    std::shared_ptr<const EsiTransport> transport;
    {
        // Held while the HTTP client is obtained too, so threads arriving together end up with one
        // transport. A changed contact or base address replaces the shared transport, while
        // clients built earlier keep theirs through their own shared_ptr.
        std::lock_guard lock(g_transport_mutex);
        if (g_transport && g_transport->user_agent == user_agent && g_transport->base == *base) {
            transport = g_transport;
        } else {
            auto http = HttpClient::shared(user_agent);
            if (!http) return std::unexpected(esi_failure_message("", http.error().text));
            auto fresh = std::make_shared<EsiTransport>();
            fresh->http = std::move(*http);
            fresh->user_agent = std::move(user_agent);
            fresh->base = std::move(*base);
            fresh->defaults.add("X-Compatibility-Date", std::string(kEsiCompatibilityDate));
            fresh->defaults.add("Accept-Language", "en");
            g_transport = fresh;
            transport = std::move(fresh);
        }
    }
    return EsiClient{std::nullopt, std::move(transport), std::move(pilot), 3};
}

// A character id set on the client wins and spares asking for a token. Otherwise the token is
// read, so this can fail before any reply is looked up.
EsiResult<std::optional<std::string>> esi_pilot_key(const EsiClient& client) {
    if (client.character_id) return fmt::format("char:{}", *client.character_id);
    if (!client.pilot) return std::nullopt;
    auto token = client.pilot->token();
    if (!token) return std::unexpected(esi_failure_message("", token.error()));
    if (auto id = token_character_id(*token)) return fmt::format("char:{}", *id);
    // Not a character login we can read: name it by the token itself. The hash has
    // fixed keys, since these keys must mean the same thing in every run.
    std::string framed = *token;
    // The extra byte is part of the hashed input; without it the same token would get a different
    // key.
    framed.push_back('\xFF');
    return fmt::format("token:{:016x}", siphash13(0, 0, framed));
}

std::optional<int64_t> esi_client_character(const EsiClient& client) {
    if (client.character_id) return client.character_id;
    if (!client.pilot) return std::nullopt;
    auto token = client.pilot->token();
    return token ? token_character_id(*token) : std::nullopt;
}

EsiResult<HttpHeaders> esi_request_headers(const EsiClient& client) {
    HttpHeaders headers;
    if (!client.pilot) return headers;
    auto token = client.pilot->token();
    // A login that can't be used fails here, before a request spends ESI's error limit.
    if (!token) return std::unexpected(esi_failure_message("", token.error()));
    if (is_header_value_text(*token)) headers.add("Authorization", "Bearer " + *token);
    return headers;
}

// The secrets are views into the headers in `sent`, so those must stay alive and unchanged until
// the detail has been rewritten. Without a bearer token the detail is left as it was.
EsiError esi_redact_failure(EsiError e, const HttpHeaders& sent) {
    std::vector<std::string_view> secrets;
    for (std::string_view auth : sent.get_all("Authorization"))
        if (auth.starts_with("Bearer ")) secrets.push_back(auth.substr(7));
    if (!secrets.empty()) e.detail = redact_secrets(e.detail, secrets);
    return e;
}

std::optional<double> esi_header_time(const HttpHeaders& headers, std::string_view name) {
    auto v = headers.get(name);
    if (!v || !is_header_value_text(*v)) return std::nullopt;
    return parse_http_date(*v);
}

// With Date 12:00:00, Last-Modified 11:58:00 and receipt at 1000, the result is 880. If either
// header is unreadable, or Last-Modified is not earlier than Date, the receipt time stands.
double esi_reply_made_at(const EsiReply& reply) {
    // Both times are ESI's clock, so their difference holds whatever ours reads.
    const auto date = esi_header_time(reply.headers, "date");
    const auto modified = esi_header_time(reply.headers, "last-modified");
    if (date && modified && *modified < *date) return reply.received_at - (*date - *modified);
    return reply.received_at;
}

std::string esi_normalize_path(std::string_view path) {
    if (!path.empty() && path.front() == '/') return std::string(path);
    return "/" + std::string(path);
}

HttpRequest esi_http_request(const EsiClient& client, std::string_view method, std::string_view path,
                             const QueryPairs& query) {
    HttpRequest req;
    req.method = std::string(method);
    req.url = client.transport->base + encode_path(path);
    if (!query.empty()) req.url += "?" + form_urlencode_plus(query);
    req.headers = client.transport->defaults;
    req.total_timeout = kRequestTimeout;
    // Rounded up to whole milliseconds: 0.0004 seconds left gives 1, and 2.5 gives 2500. The
    // deadline can only shorten the usual 30 seconds.
    if (auto left = esi_time_left()) {
        // Never 0, which would mean no limit at all.
        const auto ms = std::chrono::milliseconds(std::max<int64_t>(1, int64_t(std::ceil(*left * 1000))));
        req.total_timeout = std::min<std::chrono::milliseconds>(req.total_timeout, ms);
    }
    req.idle_connection_limit = kIdleConnectionLimit;
    // Followed like any web client would; the HTTP layer drops the Authorization
    // header as soon as a hop leaves ESI's own scheme, host and port.
    req.redirects = Redirects::Follow;
    req.max_redirects = kMaxRedirects;
    return req;
}

// Without Retry-After, attempts 0, 1 and 2 give 1, 2 and 4 seconds. The exponent stops at 20 to
// keep the result bounded, and a Retry-After of 0 is raised to 1 so that a repeat never follows at
// once.
double esi_retry_wait(const HttpHeaders& headers, uint32_t attempt) {
    double wait = esi_header_seconds(headers, "retry-after").value_or(std::ldexp(1.0, int(std::min(attempt, 20u))));
    return std::max(wait, 1.0);
}

std::optional<EsiError> esi_attempt_refused(std::string_view path) {
    if (shutdown_requested()) return esi_failure_new(0, std::string(path), std::string(kHttpShuttingDownText));
    if (auto left = esi_time_left(); left && *left < kShortestAttempt)
        return esi_failure_new(0, std::string(path), std::string(kEsiOutOfTimeText));
    return std::nullopt;
}

// Without a deadline any wait fits. The comparison is strict: a 5-second wait with exactly 5
// seconds left does not fit, as no time would remain for the attempt.
bool esi_wait_fits(double seconds) {
    auto left = esi_time_left();
    return !left || std::min(seconds, kEsiLongestWait) < *left;
}

boost::json::value esi_parse_body(std::string_view body) {
    boost::system::error_code ec;
    // One arena per reply: a large order book is thousands of small allocations,
    // all freed together when the reply goes.
    auto v = boost::json::parse(body, ec, boost::json::make_shared_resource<boost::json::monotonic_resource>());
    if (ec) return nullptr;
    return v;
}

// ---------------------------------------------------------------- the GET engine

EsiResult<EsiReply> esi_keep_last_reply(const SharedReply& stored, std::string_view key, EsiResult<EsiReply> result) {
    // Passes the result through when it succeeded, when there is no copy to fall back on, or when
    // the thread isn't tracked.
    if (result || !stored || !track_is_active()) return result;
    const uint16_t status = result.error().status;
    // Other refusals, such as 404, are answers about the request itself, and old data must not
    // hide them.
    if (!(status == 0 || status == 420 || status == 429 || status >= 500)) return result;
    log_info(kEsiLogTarget, "{}; keeping the last reply", esi_error_text(result.error()));
    const double now = esi_now();
    // The tracker is told the copy holds for another 60 seconds, but the stored reply keeps its
    // own expiry, so a later fetch still sees it as stale.
    track_note_reply(key, stored->fingerprint, now + kNoExpiresLifetime, now);
    track_note_fell_back();
    return reply_of(*stored);
}

// Looks only in memory and sends nothing. A pilot key that can't be had counts as not held,
// leaving esi_fetch to report the reason. A missing X-Pages header means a single page.
bool esi_reply_held(const EsiClient& client, std::string_view path, const QueryPairs& query) {
    auto pilot_key = esi_pilot_key(client);
    if (!pilot_key) return false;
    const SharedReply hit = reply_memory().find(esi_reply_key(esi_normalize_path(path), query, *pilot_key));
    if (!hit || !(hit->expires > esi_now())) return false;
    const auto pages = hit->headers.get("X-Pages");
    return !pages || ascii_trim(*pages) == "1";
}

EsiResult<EsiReply> esi_fetch(const EsiClient& client, std::string_view path_in, const QueryPairs& query) {
    const std::string path = esi_normalize_path(path_in);
    auto pilot_key = TRY(esi_pilot_key(client));
    // The pilot key is part of the reply key, so one pilot's replies don't answer another's reads.
    const std::string key = esi_reply_key(path, query, pilot_key);
    const bool kept = esi_route_is_kept(path);
    const bool on_disk = kept && reply_key_may_be_stored(key);

    const SharedReply stored = esi_reply_lookup(key, on_disk);
    if (stored) {
        const double now = esi_now();
        // A stale copy is used only where tracking allows it. Otherwise it stays at hand below,
        // for its entity tag and as the fallback.
        if (stored->expires > now || track_allows_stale()) {
            track_note_reply(key, stored->fingerprint, stored->expires, now);
            return reply_of(*stored);
        }
    }
    track_note_failure();

    // Sends a failure through the fallback, so a tracked page may get the stored copy instead of
    // the error.
    auto failed = [&](EsiError e) { return esi_keep_last_reply(stored, key, std::unexpected(std::move(e))); };

    std::optional<HttpResponse> final_reply;
    HttpHeaders sent;   // of the attempt that gave the final outcome
    auto failed_redacted = [&](EsiError e) { return failed(esi_redact_failure(std::move(e), sent)); };
    // Counts the first attempt as well: 3 retries mean at most four requests.
    for (uint32_t i = 0; i <= client.retries; ++i) {
        if (auto refused = esi_attempt_refused(path)) return failed(std::move(*refused));
        const bool last = i == client.retries;
        HttpRequest req = esi_http_request(client, "GET", path, query);
        auto auth = esi_request_headers(client);
        // Returned directly and not through `failed`, so an unusable login is reported even when a
        // stored copy exists.
        if (!auth) return std::unexpected(std::move(auth.error()));
        for (const auto& h : auth->items()) req.headers.add(h.name, h.value);
        if (stored && stored->etag && is_header_value_text(*stored->etag)) req.headers.add("If-None-Match", *stored->etag);

        auto rsp = client.transport->http->send(req);
        // Taken only after the send, which needs the headers in place. failed_redacted reads them
        // to find the token, so they must belong to the attempt being reported.
        sent = std::move(req.headers);
        if (rsp) {
            // Read from each reply, including those about to be retried, before any pause is
            // decided.
            esi_rate_headers(rsp->headers);
            const int status = rsp->status;
            const double wait = esi_retry_wait(rsp->headers, i);
            // Only these four statuses are repeated; 420 and 500 end the loop at once. On the last
            // attempt, or when the wait would outlast the deadline, the refusal itself becomes the
            // final reply.
            if (!last && (status == 429 || status == 502 || status == 503 || status == 504) && esi_wait_fits(wait)) {
                esi_pause(wait, "Retry-After");
                continue;
            }
            final_reply = std::move(*rsp);
            break;
        }
        // A request refused before sending (a bad address) would only be refused
        // again, and a stopping program sends nothing more.
        const double wait = std::ldexp(1.0, int(i));
        const Error& e = rsp.error();
        if (last || e.is_ours(kHttpInvalidRequest) || e.is_ours(kHttpShuttingDown) || !esi_wait_fits(wait))
            return failed_redacted(esi_failure_new(0, path, rsp.error().text));
        esi_sleep(wait);
    }
    if (!final_reply) return failed(esi_failure_message(path, "retries exhausted"));

    HttpResponse& rsp = *final_reply;
    const double now = esi_now();

    // The stored body is confirmed, so only headers and times change. Headers in the 304 replace
    // stored ones of the same name, and the rest, such as X-Pages, remain. The expiry comes from
    // the 304 alone, 60 seconds from now if it names none.
    if (rsp.status == 304 && stored) {
        StoredReply updated = *stored;
        for (const auto& h : rsp.headers.items()) updated.headers.set(h.name, h.value);
        updated.expires = reply_expiry(rsp.headers, now).at;
        updated.received_at = now;
        track_note_reply(key, updated.fingerprint, updated.expires, now);
        // Built before the copy is moved into memory on the next line.
        EsiReply out = reply_of(updated);
        reply_memory_put(key, std::move(updated));
        return out;
    }

    if (rsp.status >= 400)
        return failed_redacted(esi_failure_new(uint16_t(std::min(rsp.status, 65535)), path, refusal_detail(rsp.body)));

    std::optional<std::string> etag;
    if (auto tag = rsp.headers.get("etag"); tag && is_header_value_text(*tag)) etag = std::string(*tag);
    const Expiry expiry = reply_expiry(rsp.headers, now);
    // Hashes the body text, so an unchanged body gives the same fingerprint even when its headers
    // differ.
    const uint64_t fingerprint = sip_hash_str(rsp.body);
    track_note_reply(key, fingerprint, expiry.at, now);

    // Copies the headers and parses the body before both are moved into the reply memory below.
    EsiReply out{esi_parse_body(rsp.body), rsp.headers, now};
    // With neither an entity tag nor a readable expiry, a copy could not be revalidated or known
    // to be fresh, so it isn't kept.
    if (rsp.body.size() <= kMaxKeptBody && (etag || expiry.usable)) {
        // Skips the disk write when the body equals the stored one. The row is filled before the
        // memory copy, which moves the body away.
        if (on_disk && (!stored || stored->fingerprint != fingerprint)) {
            std::optional<std::string> pages;
            if (auto p = rsp.headers.get("x-pages"); p && is_header_value_text(*p)) pages = std::string(*p);
            reply_put(key, ReplyRow{etag, rsp.body, pages});
        }
        reply_memory_put(key, StoredReply{std::move(rsp.body), std::move(rsp.headers), etag, fingerprint, expiry.at, now});
    }
    return out;
}

}  // namespace vantrel::core
