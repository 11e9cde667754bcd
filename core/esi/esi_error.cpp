/*
 * Builds ESI failures, words them for the user and turns reply headers into pauses. Status 0
 * covers both a request without a reply and a failure before any request, so the path decides
 * which is meant. Header numbers pass through esi_header_seconds, and the waits derived from them
 * through esi_pause, which caps each one separately.
 */
#include "core/esi/esi_error.hpp"

#include "base/ascii.hpp"
#include "core/esi/esi_clock.hpp"
#include "core/storage/logger.hpp"

namespace vantrel::core {

EsiError esi_failure_new(uint16_t status, std::string path, std::string detail) {
    return EsiError{std::move(path), std::move(detail), {}, status};
}

EsiError esi_failure_message(std::string path, std::string message) {
    // With a non-empty path, this status 0 is worded and classed as unreachable, whatever the
    // message says.
    return EsiError{std::move(path), std::move(message), {}, 0};
}

std::string_view esi_status_text(uint16_t status) {
    switch (status) {
        case 0: return kEsiUnreachableText;
        case 401: return kEsiLoginRefusedText;
        case 403: return kEsiForbiddenText;
        case 404: return kEsiNotFoundText;
        case 420:
        case 429: return kEsiSlowDownText;
        default: break;
    }
    if (status >= 500 && status <= 599) return kEsiServerProblemText;
    return kEsiRefusedText;
}

std::string esi_error_text(const EsiError& e) {
    if (e.status == 0 && e.path.empty()) return e.detail;
    return fmt::format("{} [{} {}: {}]", esi_status_text(e.status), e.status, e.path, e.detail);
}

bool esi_error_is_unreachable(const EsiError& e) {
    if (e.status == 0) return !e.path.empty();
    // A 500 does not count, although it shares the server-problem sentence with these three.
    return e.status == 502 || e.status == 503 || e.status == 504;
}

bool is_header_value_text(std::string_view text) {
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c != '\t' && (c < 0x20 || c > 0x7E)) return false;
    }
    return true;
}

std::optional<double> esi_header_seconds(const HttpHeaders& headers, std::string_view name) {
    auto v = headers.get(name);
    if (!v || !is_header_value_text(*v)) return std::nullopt;
    return parse_decimal_f64(*v);
}

void esi_pause(double seconds, std::string_view cause) {
    // Written as a negation so that NaN returns here too.
    if (!(seconds > 0)) return;
    if (seconds > kEsiLongestWait) {
        log_warn(kEsiLogTarget, "ESI's {} header asked for a wait of {} seconds; waiting 15 minutes instead", cause,
                 seconds);
        seconds = kEsiLongestWait;
    }
    esi_sleep(seconds);
}

void esi_rate_headers(const HttpHeaders& headers) {
    // A reset of 20 sleeps 21 seconds; zero or a negative one still sleeps 1. Without a readable
    // reset there is no pause.
    if (auto remain = esi_header_seconds(headers, "x-esi-error-limit-remain"); remain && *remain < 10) {
        if (auto reset = esi_header_seconds(headers, "x-esi-error-limit-reset"))
            esi_pause(std::max(*reset, 0.0) + 1, "x-esi-error-limit-reset");
    }
    auto remaining = esi_header_seconds(headers, "x-ratelimit-remaining");
    if (!remaining || *remaining >= 5) return;
    // A Retry-After given as a date is no decimal number, so it gets the 15 seconds below.
    if (auto after = esi_header_seconds(headers, "retry-after"))
        esi_pause(std::max(*after, 1.0), "retry-after");
    else
        esi_pause(15, "x-ratelimit-remaining");
}

}  // namespace vantrel::core
