// The rules of sending an EVE mail that need no ESI: the To text cut into names,
// the plain-text body escaped into EVE mail markup, the names matched against
// ESI's "/universe/ids" reply, the CSPA charge read from a refusal and the JSON
// mail ESI takes. Sending mail (app/mail/mail_send) calls these.
#pragma once
#include "domain/mail/mail_records.hpp"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::domain {

// EVE's limit on a mail body, in characters after escaping.
inline constexpr size_t kMailBodyLimit = 10'000;
// The compose form's limit on a subject, in characters after trimming.
inline constexpr size_t kMailSubjectLimit = 1'000;

// Cut at every newline, comma and semicolon, trimmed, empty pieces dropped and
// a piece equal to an earlier one ignoring ASCII case dropped (the first
// spelling stays); in the order typed.
std::vector<std::string> split_mail_recipients(std::string_view to);

// CR LF becomes LF (a lone CR stays); then & < > become &amp; &lt; &gt; and
// every LF "<br>". Quotes and apostrophes stay as they are.
std::string escape_mail_body(std::string_view text);

struct ResolvedRecipient {
    int64_t id = 0;
    RecipientKind kind = RecipientKind::Character;
    std::string name;   // as ESI spells it
    bool operator==(const ResolvedRecipient&) const = default;
};

struct UniverseIdsMatch {
    std::vector<ResolvedRecipient> resolved;   // in the order of the names
    std::vector<std::string> not_found;        // as the user typed them, in order
};

// Per name, the first element of "characters", then "corporations", then
// "alliances" whose "name" equals it ignoring ASCII case and whose "id" is an
// integer that fits. Other arrays, and a reply that is no object, match nothing.
UniverseIdsMatch match_universe_ids(const boost::json::value& reply, std::span<const std::string> names);

// From the first ASCII digit of the text: its run of digits, commas and points,
// the commas dropped ("12,500.00." gives "12500.00.").
std::string take_cost_digits(std::string_view text);
// The ISK a CSPA refusal asks for: in a text (lower-cased) that mentions "cspa",
// "costnotapproved" or "cost", the number after the first "cost" (or from the
// start when there is none), trailing points dropped; nothing unless it reads
// and is above 0.
std::optional<double> parse_cspa_cost(std::string_view error_text);

// The approved charge as ESI takes it: whole ISK, halves away from zero; NaN
// gives 0 and values beyond the 64-bit range are held at its ends.
int64_t approved_cost_isk(double approved_cost);

// The mail ESI takes: "recipients" (mail_recipient_objects), "subject", "body"
// and "approved_cost", in that order.
boost::json::object mail_send_body(std::span<const MailRecipient> recipients, std::string_view subject,
                                   std::string_view escaped_body, double approved_cost);

}  // namespace vantrel::domain
