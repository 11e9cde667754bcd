// The ESI client and its GET engine. Every read of ESI goes through esi_fetch:
// stored replies first, then the network with entity-tag revalidation, retries
// and ESI's limit pauses, keeping what may be kept, and the last good copy when
// a tracked page's request fails. Paging, the senders and the caches build on it.
#pragma once
#include "core/esi/esi_error.hpp"
#include "core/http/http_client.hpp"
#include "core/esi/reply_memory.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::core {

// ESI's public API; VANTREL_ESI_BASE replaces it (tests, mirrors).
inline constexpr std::string_view kEsiBase = "https://esi.evetech.net";
inline constexpr std::string_view kEsiBaseVar = "VANTREL_ESI_BASE";
inline constexpr std::string_view kEsiCompatibilityDate = "2026-08-18";

inline constexpr std::string_view kContactUnsendableText =
    "The contact on EVE access has characters that can't be sent. Save a plain email or web address there.";

// The detail of a request refused because this thread's ESI deadline passed.
inline constexpr std::string_view kEsiOutOfTimeText = "the time allowed for reading from EVE ran out";

// A pilot whose access token a client sends. Asked once before every attempt;
// a failure carries the text the user is shown (why the login can't be used).
class TokenSource {
public:
    virtual ~TokenSource() = default;
    virtual std::expected<std::string, std::string> token() const = 0;
};

// The process's HTTP setup for ESI: one pooled libcurl client per User-Agent,
// the base address and the default headers every request carries.
struct EsiTransport {
    std::shared_ptr<HttpClient> http;
    std::string user_agent;
    std::string base;
    HttpHeaders defaults;   // X-Compatibility-Date and Accept-Language (User-Agent goes with `http`)
};

struct EsiClient {
    std::optional<int64_t> character_id;           // names the pilot in keys without asking for a token
    std::shared_ptr<const EsiTransport> transport;
    std::shared_ptr<const TokenSource> pilot;      // none for an anonymous client
    uint32_t retries = 3;                          // repeats after the first attempt
};

struct EsiReply {
    boost::json::value json;   // null when the body is empty or not JSON
    HttpHeaders headers;       // for a stored reply, the stored headers
    double received_at = 0;    // esi_now() when ESI gave or confirmed the body; 0 for a body read back from disk
};

EsiResult<EsiClient> esi_client_build(std::shared_ptr<const TokenSource> pilot);
inline EsiResult<EsiClient> esi_client() { return esi_client_build(nullptr); }

// "char:<id>", "token:<16 hex>" or nothing for an anonymous client. Fails only
// when the pilot's token can't be had.
EsiResult<std::optional<std::string>> esi_pilot_key(const EsiClient& client);

// The character the client acts for: the one it names, else the one its
// login's token names (a client built from a token in hand names none itself);
// nothing for an anonymous client or a token that can't be had or names none.
std::optional<int64_t> esi_client_character(const EsiClient& client);

EsiResult<EsiReply> esi_fetch(const EsiClient& client, std::string_view path, const QueryPairs& query = {});

// Whether esi_fetch would answer this read from memory now, with no request: a
// fresh reply of it is remembered, and it announces no further page. For readers
// that start a thread per read only when a read may have to wait for ESI.
bool esi_reply_held(const EsiClient& client, std::string_view path, const QueryPairs& query = {});

// Authorization "Bearer <token>" when the client has a pilot and the token may
// travel in a header; otherwise nothing. A token that can't be had fails the call
// with its own text (status 0, no path), before anything is sent.
EsiResult<HttpHeaders> esi_request_headers(const EsiClient& client);

// A failure fit to be shown and logged: the access token the request carried in
// `sent` (its headers) becomes "[redacted]" in the detail, as a peer may echo it.
EsiError esi_redact_failure(EsiError e, const HttpHeaders& sent);

// An HTTP-date header (any of the three forms HTTP allows) as Unix seconds.
std::optional<double> esi_header_time(const HttpHeaders& headers, std::string_view name);

// When ESI made the reply's content, on our clock: its receipt, less the age
// ESI gives it (Date minus Last-Modified) when it answered from its own cache.
// A reader that changed something at a known time can tell by this whether a
// reply already shows the change, whether it came from the reply memory or not.
double esi_reply_made_at(const EsiReply& reply);

// The last step of esi_fetch: on a tracked thread, a failure that may pass
// (no reply, 420, 429, 5xx) is covered by the stored copy when there is one.
EsiResult<EsiReply> esi_keep_last_reply(const SharedReply& stored, std::string_view key, EsiResult<EsiReply> result);

// Pieces the senders and paged readers share with esi_fetch.

// A path with one leading "/" ("" becomes "/").
std::string esi_normalize_path(std::string_view path);
// A request to base + path + "?" + URL-encoded query, with the default headers,
// the 30-second limit (ending at this thread's deadline when that comes first),
// the redirect rule and the 60-second idle limit.
HttpRequest esi_http_request(const EsiClient& client, std::string_view method, std::string_view path,
                             const QueryPairs& query);
// The wait before attempt `attempt` + 1 after a 429 or 5xx: Retry-After seconds
// when readable, else 2^attempt, never below 1 second.
double esi_retry_wait(const HttpHeaders& headers, uint32_t attempt);
// Why no attempt may start now: the program is stopping, or this thread's
// deadline has passed. A status-0 failure of the path; nothing when one may start.
std::optional<EsiError> esi_attempt_refused(std::string_view path);
// Whether a wait before the next attempt (bounded as esi_pause bounds it) ends
// before this thread's deadline. When it does not, the attempt made counts as
// the last: waiting only to be refused would hold the thread for nothing.
bool esi_wait_fits(double seconds);
// A reply body as JSON; null when it is empty or not JSON.
boost::json::value esi_parse_body(std::string_view body);

}  // namespace vantrel::core
