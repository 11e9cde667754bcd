// Sends one EVE mail from one of the user's pilots: checks the form, turns the
// typed names into recipients (the pilot's own mailing lists first, then ESI's
// name look-up), escapes the body into EVE mail markup and posts it once with
// the pilot's token. A recipient's CSPA charge comes back as NeedsCost, for the
// page to ask the user and send again with that amount approved. The /mail/send
// route runs send_eve_mail as a blocking task and answers with its outcome.
#pragma once
#include "core/esi/esi_error.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kPickSenderText = "Pick who sends it.";
inline constexpr std::string_view kNeedsMailPermissionText = " needs the EVE mail permission: EVE access, Update on EVE.";
inline constexpr std::string_view kWriteSubjectText = "Write a subject.";
inline constexpr std::string_view kSubjectTooLongText = "The subject is too long.";
inline constexpr std::string_view kAddRecipientText = "Add at least one recipient.";
inline constexpr std::string_view kMailNotAnsweredText = "EVE didn't answer. Check Sent before sending again.";

struct MailSendOutcome {
    enum class Kind { Accepted, Refused, NeedsCost };
    Kind kind = Kind::Refused;
    std::string message;   // Accepted and Refused: the sentence for the user
    double cost = 0;       // NeedsCost: the ISK a recipient charges, above 0

    static MailSendOutcome accepted(std::string message) { return {Kind::Accepted, std::move(message), 0}; }
    static MailSendOutcome refused(std::string message) { return {Kind::Refused, std::move(message), 0}; }
    static MailSendOutcome needs_cost(double cost) { return {Kind::NeedsCost, {}, cost}; }
    bool operator==(const MailSendOutcome&) const = default;
};

// "Couldn't look up the names: " and the ESI error's text.
std::string lookup_failed_error(const core::EsiError& error);

// Blocks on ESI: run it on a worker thread. `approved_cost` is 0 until the user
// approves a charge. A failure after the mail may have gone out is never
// repeated: the user is told to check Sent.
MailSendOutcome send_eve_mail(int64_t from, std::string_view to, std::string_view subject, std::string_view body,
                              double approved_cost);

}  // namespace vantrel::app
