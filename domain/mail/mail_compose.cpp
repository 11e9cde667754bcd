/*
 * Turns what a user typed into the JSON mail ESI takes, and reads ESI's answers along the way.
 * Recipient text is cut into names, the names are matched against an id reply, and the resolved
 * ids go into the send body with the escaped text and the approved charge. A refusal's text can be
 * parsed for a charge, which then goes through the rounding that the send body applies. The
 * functions share no state, so the caller carries each result to the next step.
 */
#include "domain/mail/mail_compose.hpp"

#include "base/ascii.hpp"
#include "base/json_util.hpp"
#include "base/utf8.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace vantrel::domain {

namespace json = boost::json;

std::vector<std::string> split_mail_recipients(std::string_view to) {
    std::vector<std::string> names;
    size_t at = 0;
    // Reaching size() still gives one last, empty piece, which is dropped below; the final piece
    // sets `at` to size() + 1, which ends the loop. "Ann, bob;ANN" gives Ann and bob.
    while (at <= to.size()) {
        size_t end = to.find_first_of("\n,;", at);
        if (end == std::string_view::npos) end = to.size();
        const std::string_view piece = trim_white_space(to.substr(at, end - at));
        const bool repeat = std::any_of(names.begin(), names.end(),
                                        [&](const std::string& n) { return ascii_iequals(n, piece); });
        if (!piece.empty() && !repeat) names.emplace_back(piece);
        at = end + 1;
    }
    return names;
}

// One pass over the input, so the & of an entity just written isn't escaped again. Running it
// twice on a text would turn "&lt;" into "&amp;lt;".
std::string escape_mail_body(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '\r':
                if (i + 1 < text.size() && text[i + 1] == '\n') break;   // the LF that follows writes the break
                out += c;
                break;
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '\n': out += "<br>"; break;
            default: out += c;
        }
    }
    return out;
}

UniverseIdsMatch match_universe_ids(const json::value& reply, std::span<const std::string> names) {
    constexpr std::array<std::pair<std::string_view, RecipientKind>, 3> kArrays = {{
        {"characters", RecipientKind::Character},
        {"corporations", RecipientKind::Corporation},
        {"alliances", RecipientKind::Alliance},
    }};
    UniverseIdsMatch out;
    for (const std::string& name : names) {
        std::optional<ResolvedRecipient> found;
        // The array order settles a name held by several kinds: one that is both a character and a
        // corporation resolves to the character.
        for (const auto& [key, kind] : kArrays) {
            const json::value* list = json_member(reply, key);
            if (!list || !list->is_array()) continue;
            for (const json::value& element : list->get_array()) {
                const json::value* spelled = json_member(element, "name");
                if (!spelled || !spelled->is_string() || !ascii_iequals(spelled->get_string(), name)) continue;
                auto id = json_member_i64(element, "id");
                // An element without a usable id is passed over and the search goes on, so a later
                // match can still be found.
                if (!id) continue;
                found = ResolvedRecipient{*id, kind, std::string(spelled->get_string())};
                break;
            }
            if (found) break;
        }
        if (found) out.resolved.push_back(std::move(*found));
        else out.not_found.push_back(name);
    }
    return out;
}

std::string take_cost_digits(std::string_view text) {
    std::string out;
    size_t at = 0;
    while (at < text.size() && !(text[at] >= '0' && text[at] <= '9')) ++at;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == ',') continue;
        if ((c >= '0' && c <= '9') || c == '.') out += c;
        else break;
    }
    return out;
}

std::optional<double> parse_cspa_cost(std::string_view error_text) {
    // A-Z folding finds these words as full lower-casing would: no other
    // upper-case letter lower-cases into one of their letters.
    const std::string lower = ascii_lower(error_text);
    const size_t cost = lower.find("cost");
    if (lower.find("cspa") == std::string::npos && cost == std::string::npos) return std::nullopt;
    // "CSPA cost: 2,950.00 ISK" is read from ": 2,950.00 isk" on and gives "2950.00"; the space
    // ends the run. Starting after "cost" skips numbers that stand before it.
    std::string digits = take_cost_digits(std::string_view(lower).substr(cost == std::string::npos ? 0 : cost + 4));
    while (!digits.empty() && digits.back() == '.') digits.pop_back();
    auto amount = parse_decimal_f64(digits);
    // Written as !(x > 0) so that a NaN is refused along with zero and negatives.
    if (!amount || !(*amount > 0)) return std::nullopt;
    return amount;
}

int64_t approved_cost_isk(double approved_cost) {
    if (std::isnan(approved_cost)) return 0;
    // The largest int64 has no exact double, but 2^63 has, so the bounds are tested against it.
    // They must come before llround, whose result is unspecified outside the range.
    constexpr double kTop = 9'223'372'036'854'775'808.0;   // 2^63
    if (approved_cost >= kTop) return std::numeric_limits<int64_t>::max();
    if (approved_cost <= -kTop) return std::numeric_limits<int64_t>::min();
    return std::llround(approved_cost);
}

// Takes the body already escaped and copies it as it is; the charge is rounded here, so 2950.5 is
// sent as 2951.
json::object mail_send_body(std::span<const MailRecipient> recipients, std::string_view subject,
                            std::string_view escaped_body, double approved_cost) {
    json::object mail;
    mail["recipients"] = mail_recipient_objects(recipients);
    mail["subject"] = subject;
    mail["body"] = escaped_body;
    mail["approved_cost"] = approved_cost_isk(approved_cost);
    return mail;
}

}  // namespace vantrel::domain
