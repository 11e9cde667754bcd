// Every failure of an ESI call is one EsiError, shown to the user as the one
// sentence its status calls for. Also the pauses that ESI's error-limit and
// rate-limit headers ask of the thread that received them.
#pragma once
#include "core/http/http_client.hpp"

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::core {

inline constexpr std::string_view kEsiLogTarget = "vantrel_core::esi";

struct EsiError {
    std::string path;                        // empty when the failure came before any request
    std::string detail;                      // transport error, ESI's own words, or ours
    std::map<int64_t, std::string> extra;    // names found before a failing name batch
    uint16_t status = 0;                     // 0 when there was no reply or no request
};

template <class T>
using EsiResult = std::expected<T, EsiError>;

inline constexpr std::string_view kEsiUnreachableText = "EVE's servers can't be reached";
inline constexpr std::string_view kEsiLoginRefusedText =
    "EVE didn't accept this pilot's login (Update on EVE, on EVE access, renews it)";
inline constexpr std::string_view kEsiForbiddenText = "EVE doesn't allow this pilot to see that";
inline constexpr std::string_view kEsiNotFoundText = "EVE has no such record";
inline constexpr std::string_view kEsiSlowDownText = "EVE asked the app to slow down; it tries again by itself";
inline constexpr std::string_view kEsiServerProblemText = "EVE's servers have a problem; try again in a few minutes";
inline constexpr std::string_view kEsiRefusedText = "EVE refused the request";

EsiError esi_failure_new(uint16_t status, std::string path, std::string detail);
EsiError esi_failure_message(std::string path, std::string message);

// The user sentence for a status.
std::string_view esi_status_text(uint16_t status);

// How an EsiError is shown and logged: the detail alone for a status-0 failure
// with no path (a client that could not be built), otherwise the user sentence
// followed by " [status path: detail]".
std::string esi_error_text(const EsiError& e);

// True when no reply came to a request, or ESI's front said it is unreachable.
bool esi_error_is_unreachable(const EsiError& e);

// A header read as a decimal number of seconds: present, a valid header value,
// parses and is finite.
std::optional<double> esi_header_seconds(const HttpHeaders& headers, std::string_view name);

// Pauses the calling thread as the error-limit and rate-limit headers of one
// reply ask, the error-limit pause first. Called for every reply that arrives.
void esi_rate_headers(const HttpHeaders& headers);

// True when every byte is a tab or in 0x20 to 0x7E: a text that may travel in
// an HTTP header, and the only kind of header value ESI's replies are read from.
bool is_header_value_text(std::string_view text);

// The longest wait a header may ask of a thread: a broken value must not park it for days.
inline constexpr double kEsiLongestWait = 15 * 60;

// Sleeps the calling thread for a wait that a reply asked for, bounded by
// kEsiLongestWait (a longer ask is logged) and, through esi_sleep, by the
// thread's deadline and the program's stop; `cause` names the header in that log line.
void esi_pause(double seconds, std::string_view cause);

}  // namespace vantrel::core
